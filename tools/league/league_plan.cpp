/*
 * Turns a set of entries into a numbered list of matches that can be worked out again from the
 * same inputs. league_of puts the entries in hash order, and a Plan lists the ordered pairs of
 * that order, shuffles them and keeps a reverse table. After that, job and job_of translate
 * between a job number and a seated match without searching. The indices a Plan hands out are
 * positions in the League it was built from and mean nothing against another.
 */
#include "tools/league/league_plan.hpp"

#include <algorithm>
#include <cstdlib>

namespace k2::league {

namespace {

// The generator of the pairs' shuffle (splitmix64): the same on every machine.
uint64_t next_mix(uint64_t& state) {
    // Any change to these constants reorders the pairs, and a job number or shard would then name
    // other matches.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Digits alone pass, so signs and spaces fail, and 12 of them at most, which keeps atoll well
// inside long long.
bool whole_number(const std::string& s, long long& out) {
    if (s.empty() || s.size() > 12) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::atoll(s.c_str());
    return true;
}

}  // namespace

bool League::gauntlet() const {
    return std::any_of(entries.begin(), entries.end(), [](const LeagueEntry& e) { return e.challenger; });
}

// Compares position by position, which relies on both lists being in hash order.
bool League::same_league(const League& o) const {
    if (rules != o.rules || base_seed != o.base_seed || entries.size() != o.entries.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].hash != o.entries[i].hash || entries[i].challenger != o.entries[i].challenger) return false;
    return true;
}

// A binary search, so the entries must be sorted by hash. Among hashes 3, 7 and 9, asking for 7
// gives 1, while 8 lands on 9 and gives -1.
int League::index_of(uint64_t hash) const {
    const auto it = std::lower_bound(entries.begin(), entries.end(), hash, [](const LeagueEntry& e, uint64_t h) { return e.hash < h; });
    return it != entries.end() && it->hash == hash ? static_cast<int>(it - entries.begin()) : -1;
}

League league_of(const std::vector<Entry>& entries, const std::vector<bool>& challengers, const MatchRules& rules, uint32_t base_seed) {
    League l{rules_text(rules), base_seed, {}};
    // A challengers list shorter than the entries leaves the rest as ordinary entries.
    for (size_t i = 0; i < entries.size(); ++i)
        l.entries.push_back({entries[i].hash, i < challengers.size() && challengers[i], entries[i].name, entries[i].player});
    std::sort(l.entries.begin(), l.entries.end(), [](const LeagueEntry& a, const LeagueEntry& b) { return a.hash < b.hash; });
    return l;
}

uint32_t match_seed(uint32_t base, uint64_t right_hash, uint64_t left_hash, int number) {
    // FNV-1a over the little-endian bytes of the four values.
    uint32_t h = 2166136261u;
    auto mix = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i, v >>= 8) h = (h ^ static_cast<uint32_t>(v & 0xFF)) * 16777619u;
    };
    mix(base, 4);
    // Right goes in before left, so the same two entries with their seats swapped feed the hash
    // differently.
    mix(right_hash, 8);
    mix(left_hash, 8);
    mix(static_cast<uint32_t>(number), 4);
    return h;
}

Plan::Plan(const League& league, int matches) : base_seed_(league.base_seed), matches_(matches) {
    const int n = static_cast<int>(league.entries.size());
    for (const LeagueEntry& e : league.entries) hashes_.push_back(e.hash);
    const bool gauntlet = league.gauntlet();
    // Three entries give 6 ordered pairs; with one of them a challenger, the 4 that include it.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (a != b && (!gauntlet || league.entries[static_cast<size_t>(a)].challenger || league.entries[static_cast<size_t>(b)].challenger))
                pairs_.emplace_back(a, b);
    // Fisher-Yates with a generator seeded by the base seed: shards draw pairs evenly from the
    // whole league, not the pairs of one entry (which neighbour each other in the order above).
    uint64_t state = 0x6B32'6C65'6167'7565ull ^ league.base_seed;
    for (size_t i = pairs_.size(); i > 1; --i) std::swap(pairs_[i - 1], pairs_[next_mix(state) % i]);
    // The diagonal and the pairs a gauntlet leaves out keep -1.
    pair_at_.assign(static_cast<size_t>(n) * static_cast<size_t>(n), -1);
    for (size_t i = 0; i < pairs_.size(); ++i)
        pair_at_[static_cast<size_t>(pairs_[i].first) * static_cast<size_t>(n) + static_cast<size_t>(pairs_[i].second)] = static_cast<int32_t>(i);
}

// Needs j below size(). With 10 matches a pair, job 37 is number 7 of pairs_[3].
PlannedMatch Plan::job(uint64_t j) const {
    const auto [a, b] = pairs_[j / static_cast<uint64_t>(matches_)];
    const int number = static_cast<int>(j % static_cast<uint64_t>(matches_));
    return {a, b, number, match_seed(base_seed_, hashes_[static_cast<size_t>(a)], hashes_[static_cast<size_t>(b)], number)};
}

int64_t Plan::job_of(int right, int left, int number) const {
    const size_t n = hashes_.size();
    if (right < 0 || left < 0 || static_cast<size_t>(right) >= n || static_cast<size_t>(left) >= n || number < 0 || number >= matches_)
        return -1;
    const int32_t pair = pair_at_[static_cast<size_t>(right) * n + static_cast<size_t>(left)];
    // Widened to 64 bits before multiplying, as pair times matches can pass the 32-bit range.
    return pair < 0 ? -1 : static_cast<int64_t>(pair) * matches_ + number;
}

bool parse_shard(const std::string& text, int& k, int& n, std::string& error) {
    const size_t slash = text.find('/');
    long long a = 0, b = 0;
    if (slash == std::string::npos || !whole_number(text.substr(0, slash), a) || !whole_number(text.substr(slash + 1), b)) {
        error = "--shard wants K/N, two whole numbers (such as 2/16), not " + text;
        return false;
    }
    // N is checked before K because K's message quotes it; the upper bound lets both values fit
    // the casts to int below.
    if (b < 1 || b > 2147483647) {
        error = "--shard " + text + ": N, the number of shards, must be at least 1 (and at most the league's matches)";
        return false;
    }
    if (a < 1 || a > b) {
        error = "--shard " + text + ": K, the shard to play, counts from 1 to N = " + std::to_string(b);
        return false;
    }
    k = static_cast<int>(a);
    n = static_cast<int>(b);
    return true;
}

}  // namespace k2::league
