/*
 * Folds match records into one table. Records first enter a map ordered by match key, which drops
 * repeats and lets the later passes run in key order whatever the order of the input. Entries are
 * then gathered by hash, named and sorted, and only after that do indices exist for the tally and
 * for finding a gauntlet's challengers. The hash, not the name, ties a record to its entry.
 */
#include "tools/league/league_table.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "tools/league/league_entries.hpp"

namespace k2::league {

int LeagueTable::index_of(const std::string& name) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<int>(i);
    return -1;
}

LeagueTable build_table(const std::vector<MatchRecord>& records) {
    if (records.empty()) throw LeagueError("no matches to rate");
    std::map<MatchKey, MatchRecord> matches;
    for (const MatchRecord& r : records) {
        // emplace keeps the record already stored, so a repeat is compared with the first one and
        // then dropped. Seed, outcome and rounds must agree; other fields are not compared.
        const auto [it, fresh] = matches.emplace(key_of(r), r);
        const MatchRecord& o = it->second;
        if (!fresh && (o.seed != r.seed || o.result.outcome != r.result.outcome || o.result.rounds != r.result.rounds))
            throw LeagueError("two records of match " + std::to_string(r.number) + " of " + r.right_name + " (right) against " +
                              r.left_name + " (left) disagree: seed " + std::to_string(r.seed));
    }

    LeagueTable t;
    t.rules = matches.begin()->second.rules;
    // Names and players as the first record in key order gives them.
    std::map<uint64_t, TableEntry> by_hash;
    std::set<uint32_t> bases;
    for (const auto& [key, r] : matches) {
        if (r.rules != t.rules) throw LeagueError("the matches were played under different rules: " + t.rules + " and " + r.rules);
        bases.insert(r.base_seed);
        by_hash.emplace(r.right_hash, TableEntry{r.right_name, r.right_player, r.right_hash, false});
        by_hash.emplace(r.left_hash, TableEntry{r.left_name, r.left_player, r.left_hash, false});
    }
    t.base_seeds.assign(bases.begin(), bases.end());
    for (const auto& [hash, e] : by_hash) t.entries.push_back(e);
    // Two bots of one name (a file changed between runs) are told apart by their hashes.
    std::map<std::string, int> uses;
    // Counted before a name changes, so both of two equal names get a suffix.
    for (const TableEntry& e : t.entries) ++uses[e.name];
    for (TableEntry& e : t.entries)
        if (uses[e.name] > 1) e.name += "#" + hash_text(e.hash).substr(0, 6);
    std::sort(t.entries.begin(), t.entries.end(),
              [](const TableEntry& a, const TableEntry& b) { return a.name != b.name ? a.name < b.name : a.hash < b.hash; });

    // Built after the sort, because tally indices are positions in the sorted entries.
    std::map<uint64_t, int> index;
    for (size_t i = 0; i < t.entries.size(); ++i) index[t.entries[i].hash] = static_cast<int>(i);
    const int n = static_cast<int>(t.entries.size());
    t.tally = Tally(n);
    for (const auto& [key, r] : matches) {
        const int a = index[r.right_hash], b = index[r.left_hash];
        switch (r.result.outcome) {
            case Outcome::right_won: t.tally.add_win(a, b); break;
            case Outcome::left_won: t.tally.add_win(b, a); break;
            case Outcome::round_limit: t.tally.add_draw(a, b); break;
            // The continue acts on the loop, so a failed match is kept aside without counting in
            // played.
            case Outcome::failed: t.failures.push_back(r); continue;
        }
        ++t.played;
    }

    // A gauntlet: some pairs never met; the challengers are the entries that met every other.
    std::vector<std::vector<bool>> met(static_cast<size_t>(n), std::vector<bool>(static_cast<size_t>(n), false));
    // Failed matches count as meetings too, so a failure alone does not make a round robin look
    // like a gauntlet.
    for (const auto& [key, r] : matches) {
        const size_t a = static_cast<size_t>(index[r.right_hash]), b = static_cast<size_t>(index[r.left_hash]);
        met[a][b] = met[b][a] = true;
    }
    int challengers = 0;
    bool all_met = true;
    for (int a = 0; a < n; ++a) {
        bool every = true;
        for (int b = 0; b < n; ++b) every = every && (a == b || met[static_cast<size_t>(a)][static_cast<size_t>(b)]);
        t.entries[static_cast<size_t>(a)].challenger = every;
        challengers += every;
        all_met = all_met && every;
    }
    // If A met B and C but B and C never met, only A has met every other: a gauntlet with one
    // challenger. When all pairs met, or no entry met all the others, the flags are cleared again.
    t.gauntlet = !all_met && challengers > 0;
    if (!t.gauntlet)
        for (TableEntry& e : t.entries) e.challenger = false;
    return t;
}

}  // namespace k2::league
