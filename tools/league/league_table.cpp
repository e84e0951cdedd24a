/*
 * Sums match records into one league table. Leagues supply the names, rules and seeds, while each
 * record is either added to the counts of its ordered pair of hashes or set aside as a failure.
 * build() then turns hashes into positions and fills the tally, the totals and the failure list by
 * position. Containers keyed by hash and the sorts in build() keep the order of arrival out of the
 * table. build() leaves the builder as it was, so more records may follow it.
 */
#include "tools/league/league_table.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "tools/league/league_entries.hpp"

namespace k2::league {

int LeagueTable::index_of(const std::string& name) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<int>(i);
    return -1;
}

bool seats_differ(const EntryTotals& t) {
    double share[2], games[2];
    for (int seat = 0; seat < 2; ++seat) {
        games[seat] = t.won[seat] + t.drawn[seat] + t.lost[seat];
        if (games[seat] == 0) return false;
        share[seat] = (t.won[seat] + 0.5 * t.drawn[seat]) / games[seat];
    }
    const double pooled = (share[0] * games[0] + share[1] * games[1]) / (games[0] + games[1]);
    const double spread = 1.0 / games[0] + 1.0 / games[1];
    return std::fabs(share[0] - share[1]) - 0.5 * spread > kZ95 * std::sqrt(pooled * (1.0 - pooled) * spread);
}

void TableBuilder::add_league(const League& league) {
    // Empty rules_ stands for "no league yet", so the first league sets the rules and later ones
    // must match them.
    if (!rules_.empty() && rules_ != league.rules)
        throw LeagueError("the matches were played under different rules: " + rules_ + " and " + league.rules);
    rules_ = league.rules;
    if (std::find(bases_.begin(), bases_.end(), league.base_seed) == bases_.end()) bases_.push_back(league.base_seed);
    for (const LeagueEntry& e : league.entries) {
        // emplace leaves an entry already there untouched; fresh is then false and the name is
        // settled below. Name and player are replaced together, so they come from the same
        // journal.
        const auto [it, fresh] = names_.emplace(e.hash, Named{e.name, e.player, e.challenger});
        // Names may differ between journals (a file renamed on another machine): the least
        // wins, so that the order the journals are given in changes nothing.
        if (!fresh && std::tie(e.name, e.player) < std::tie(it->second.name, it->second.player)) {
            it->second.name = e.name;
            it->second.player = e.player;
        }
        it->second.challenger = it->second.challenger || e.challenger;
    }
}

void TableBuilder::add(const MatchRecord& r) {
    ++held_;
    if (r.result.outcome == Outcome::failed) {
        failures_.push_back(r);
        return;
    }
    // The key is ordered by seat, so the same two entries with seats swapped have a row of their
    // own; build() adds both rows into one tally.
    PairCounts& c = pairs_[{r.right_hash, r.left_hash}];
    c.right_won += r.result.outcome == Outcome::right_won;
    c.left_won += r.result.outcome == Outcome::left_won;
    c.drawn += r.result.outcome == Outcome::round_limit;
    c.right_goals += r.result.right_goals;
    c.left_goals += r.result.left_goals;
}

LeagueTable TableBuilder::build() const {
    if (held_ == 0) throw LeagueError("no matches to rate");
    LeagueTable t;
    t.rules = rules_;
    t.base_seeds = bases_;
    std::sort(t.base_seeds.begin(), t.base_seeds.end());
    // Both counts start equal, so complete() holds for the table as built until its league_matches
    // or part is changed.
    t.held = t.league_matches = held_;
    // The entries that played (or failed) a match.
    std::set<uint64_t> present;
    for (const auto& [key, c] : pairs_) present.insert({key.first, key.second});
    for (const MatchRecord& f : failures_) present.insert({f.right_hash, f.left_hash});
    for (const uint64_t h : present) {
        const auto it = names_.find(h);
        // A hash that no league named is still listed, under its hash as text.
        const Named n = it != names_.end() ? it->second : Named{hash_text(h), "", false};
        t.entries.push_back({n.name, n.player, h, n.challenger});
    }
    // Two bots of one name (a file changed between runs) are told apart by their hashes.
    std::map<std::string, int> uses;
    // All names are counted before any is changed, so every one of the namesakes gets a suffix,
    // not just the later ones.
    for (const TableEntry& e : t.entries) ++uses[e.name];
    for (TableEntry& e : t.entries)
        if (uses[e.name] > 1) e.name += "#" + hash_text(e.hash).substr(0, 6);
    std::sort(t.entries.begin(), t.entries.end(),
              [](const TableEntry& a, const TableEntry& b) { return a.name != b.name ? a.name < b.name : a.hash < b.hash; });
    // Positions are taken only after the sort; they index entries, tally and totals alike, so
    // entries must not be reordered from here on.
    std::map<uint64_t, int> index;
    for (size_t i = 0; i < t.entries.size(); ++i) index[t.entries[i].hash] = static_cast<int>(i);

    const int n = static_cast<int>(t.entries.size());
    t.tally = Tally(n);
    t.totals.assign(static_cast<size_t>(n), {});
    // A row with 3 right wins and 1 left win gives a three wins over b and b one over a; a gets
    // won[0] 3 and lost[0] 1, b gets won[1] 1 and lost[1] 3.
    for (const auto& [key, c] : pairs_) {
        const int a = index[key.first], b = index[key.second];
        for (int k = 0; k < c.right_won; ++k) t.tally.add_win(a, b);
        for (int k = 0; k < c.left_won; ++k) t.tally.add_win(b, a);
        for (int k = 0; k < c.drawn; ++k) t.tally.add_draw(a, b);
        EntryTotals& right = t.totals[static_cast<size_t>(a)];
        EntryTotals& left = t.totals[static_cast<size_t>(b)];
        right.goals_for += c.right_goals;
        right.goals_against += c.left_goals;
        left.goals_for += c.left_goals;
        left.goals_against += c.right_goals;
        right.won[0] += c.right_won;
        right.drawn[0] += c.drawn;
        right.lost[0] += c.left_won;
        left.won[1] += c.left_won;
        left.drawn[1] += c.drawn;
        left.lost[1] += c.right_won;
        t.played += static_cast<size_t>(c.right_won + c.left_won + c.drawn);
    }
    for (const MatchRecord& f : failures_)
        t.failures.push_back({t.entries[static_cast<size_t>(index[f.right_hash])].name, t.entries[static_cast<size_t>(index[f.left_hash])].name,
                              f.number, f.seed, f.result.exit_code});
    std::sort(t.failures.begin(), t.failures.end(), [](const Failure& a, const Failure& b) {
        return std::tie(a.right_name, a.left_name, a.number) < std::tie(b.right_name, b.left_name, b.number);
    });
    for (const TableEntry& e : t.entries) t.gauntlet = t.gauntlet || e.challenger;
    return t;
}

}  // namespace k2::league
