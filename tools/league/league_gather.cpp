/*
 * Builds one picture of a league out of many journals and reports what is still unplayed. The
 * first header fixes the league; each journal's header is then checked before its records are
 * turned into slots, and a bit per slot decides whether a record is handed on or only noted as
 * repeated. Results are not stored, so comparing repeats takes a second pass over the files, which
 * has to wait until the journals are read. Missing matches are found by walking the plan at the
 * largest match count seen and asking which slots are unset.
 */
#include "tools/league/league_gather.hpp"

#include <algorithm>
#include <tuple>

#include "tools/league/league_entries.hpp"

namespace k2::league {

namespace {

// What makes `b` another league than `a`, in words.
std::string difference(const League& a, const League& b) {
    if (a.rules != b.rules) return "rules " + b.rules + ", not " + a.rules;
    if (a.base_seed != b.base_seed) return "base seed " + std::to_string(b.base_seed) + ", not " + std::to_string(a.base_seed);
    for (const LeagueEntry& e : b.entries) {
        const int i = a.index_of(e.hash);
        if (i < 0) return "entry " + e.name + " (" + hash_text(e.hash) + "), which this league has not";
        if (a.entries[static_cast<size_t>(i)].challenger != e.challenger)
            return std::string("entry ") + e.name + (e.challenger ? " as a challenger" : " as no challenger");
    }
    // Reached when every entry of `b` is in `a` with the same role, so what can still differ here
    // is an entry that `b` lacks.
    for (const LeagueEntry& e : a.entries)
        if (b.index_of(e.hash) < 0) return "no entry " + e.name + " (" + hash_text(e.hash) + ")";
    return "another league";
}

std::string shard_words(int k, int n) {
    return n == 1 ? std::string("the whole") : "shard " + std::to_string(k) + "/" + std::to_string(n);
}

}  // namespace

// `pairs_` plans the league with one match a pair, so its job index is a pair's index and its size
// is the number of slots one match number takes up.
LeagueGather::LeagueGather(const JournalHeader& header)
    : league_(header.league), matches_(header.matches), shard_n_(header.shard_n), pairs_(header.league, 1) {
    pair_count_ = pairs_.size();
}

// Both refusals come before any change, so a refused journal leaves the names and the match count
// as they were.
void LeagueGather::add_header(const std::string& path, const JournalHeader& h) {
    if (!league_.same_league(h.league))
        throw LeagueError("the journal " + path + " is of another league: " + difference(league_, h.league) +
                          (first_path_.empty() ? "" : " (as " + first_path_ + " has)"));
    // `want_n_` is 0 until require_shard is called, and until then journals of different shards
    // may be mixed.
    if (want_n_ > 0 && (h.shard_k != want_k_ || h.shard_n != want_n_))
        throw LeagueError("the journal " + path + " is of " + shard_words(h.shard_k, h.shard_n) + " of this league, and this run plays " +
                          shard_words(want_k_, want_n_) + ": give each shard a journal of its own");
    if (first_path_.empty()) first_path_ = path;
    matches_ = std::max(matches_, h.matches);
    // Two different shard counts set this to 0 for good: a parsed header has a count of at least
    // 1, so no later journal matches the 0.
    if (shard_n_ != h.shard_n) shard_n_ = 0;
    // Pairing by index rests on both lists having the same order, which parse_header enforces
    // through ascending hashes.
    for (size_t i = 0; i < league_.entries.size(); ++i) {
        LeagueEntry& mine = league_.entries[i];
        const LeagueEntry& theirs = h.league.entries[i];
        // Name and player are compared and taken together, so the order of the journals does not
        // matter: ("b", "x") and ("a", "z") end as ("a", "z") either way, not as a mix.
        if (std::tie(theirs.name, theirs.player) < std::tie(mine.name, mine.player)) {
            mine.name = theirs.name;
            mine.player = theirs.player;
        }
    }
}

uint64_t LeagueGather::slot(int right, int left, int number) const {
    // With 6 pairs, match number 2 of pair 4 has slot 2 * 6 + 4 = 16. A larger match count only
    // adds slots at the end, so the bits already set keep their meaning.
    return static_cast<uint64_t>(number) * pair_count_ + static_cast<uint64_t>(pairs_.job_of(right, left, 0));
}

bool LeagueGather::mark(int right, int left, int number) {
    const uint64_t s = slot(right, left, number);
    if (s >= held_.size()) {
        // Grows by a round of pairs more than needed, to resize less often: slot 16 with 6 pairs
        // gives 23 bits. `repeated_` has to keep the same size, as it is indexed by the same slot
        // without a check of its own.
        held_.resize(s + 1 + pair_count_, false);
        repeated_.resize(held_.size(), false);
    }
    if (held_[s]) {
        repeated_[s] = true;
        any_repeated_ = true;
        return false;
    }
    held_[s] = true;
    ++held_count_;
    return true;
}

bool LeagueGather::held(int right, int left, int number) const {
    const uint64_t s = slot(right, left, number);
    // A slot beyond the end has not been marked yet, which means not held.
    return s < held_.size() && held_[s];
}

std::optional<JournalHeader> LeagueGather::read(const std::string& path, bool may_be_missing,
                                                const std::function<void(const MatchRecord&)>& fresh) {
    // The header is checked before any record is taken; read_journal checks every record
    // against it.
    const std::optional<JournalHeader> h = read_journal(
        path, may_be_missing, [&](const JournalHeader& header) { add_header(path, header); },
        [&](const MatchRecord& r, size_t) {
            // Both lookups succeed: read_journal has checked the hashes against a header that
            // add_header accepted as this league's.
            if (mark(league_.index_of(r.right_hash), league_.index_of(r.left_hash), r.number)) fresh(r);
        });
    if (!h) {
        if (may_be_missing) return h;
        throw LeagueError("the journal " + path + " holds no league: it is empty");
    }
    paths_.push_back(path);
    // add_header saw only the count in the first line; the returned header also includes any later
    // matches line.
    matches_ = std::max(matches_, h->matches);
    return h;
}

void LeagueGather::hold(const MatchRecord& r) { mark(league_.index_of(r.right_hash), league_.index_of(r.left_hash), r.number); }

void LeagueGather::check_repeats() const {
    if (!any_repeated_) return;
    struct First {
        MatchResult result;
        std::string where;
    };
    // Holds repeated slots only, so its memory grows with the repeats and not with the size of the
    // journals.
    std::map<uint64_t, First> first;
    for (const std::string& path : paths_)
        read_journal(path, false, nullptr, [&](const MatchRecord& r, size_t line) {
            const int a = league_.index_of(r.right_hash), b = league_.index_of(r.left_hash);
            const uint64_t s = slot(a, b, r.number);
            if (!repeated_[s]) return;
            const std::string where = path + ":" + std::to_string(line);
            const auto [it, fresh] = first.emplace(s, First{r.result, where});
            // emplace keeps the first record met, and each later one is compared with it. Seeds
            // need no comparison, since the reader refuses a record whose seed is not its match's.
            if (!fresh && !(it->second.result == r.result))
                throw LeagueError(where + ": this record of match " + std::to_string(r.number) + " of " +
                                  league_.entries[static_cast<size_t>(a)].name + " (right) against " +
                                  league_.entries[static_cast<size_t>(b)].name + " (left) disagrees with " + it->second.where +
                                  ": seed " + std::to_string(r.seed));
        });
}

LeagueGather::Missing LeagueGather::missing() const {
    Missing m;
    const Plan plan(league_, matches_);
    m.of = plan.size();
    std::vector<uint64_t> per_shard(static_cast<size_t>(std::max(shard_n_, 1)), 0);
    for (uint64_t j = 0; j < plan.size(); ++j) {
        const PlannedMatch p = plan.job(j);
        if (held(p.right, p.left, p.number)) continue;
        if (m.count == 0)
            m.first = league_.entries[static_cast<size_t>(p.right)].name + " (right) against " + league_.entries[static_cast<size_t>(p.left)].name +
                      " (left), match " + std::to_string(p.number);
        ++m.count;
        // Job j belongs to shard j % n + 1: with 4 shards, job 6 is counted at index 2 and shown
        // below as shard 3/4.
        if (shard_n_ > 0) ++per_shard[j % static_cast<uint64_t>(shard_n_)];
    }
    if (shard_n_ > 1)
        for (int k = 1; k <= shard_n_; ++k)
            if (per_shard[static_cast<size_t>(k - 1)] > 0)
                m.shards.push_back("shard " + std::to_string(k) + "/" + std::to_string(shard_n_) + ": " +
                                   std::to_string(per_shard[static_cast<size_t>(k - 1)]) + " of " +
                                   std::to_string(Plan::shard_size(m.of, static_cast<uint64_t>(k), static_cast<uint64_t>(shard_n_))));
    return m;
}

}  // namespace k2::league
