// A league's results as one table, built from match records alone, so that a run, a resumed
// run and the merge of its shards' journals give the same table: entries in one canonical
// order (by name, then hash), the tally, the failed matches, and which entries were the
// challengers of a gauntlet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/league/league_journal.hpp"
#include "tools/league/league_stats.hpp"

namespace k2::league {

struct TableEntry {
    std::string name, player;
    uint64_t hash = 0;
    bool challenger = false;   // in a gauntlet: met every other entry while the rest did not meet each other
};

struct LeagueTable {
    std::string rules;                   // rules_text of every match
    std::vector<uint32_t> base_seeds;    // ascending
    std::vector<TableEntry> entries;
    Tally tally{0};
    size_t played = 0;                   // matches with a result
    std::vector<MatchRecord> failures;   // in key order
    bool gauntlet = false;

    int index_of(const std::string& name) const;   // -1 when absent
};

// The table of a set of records. The same match twice counts once; throws LeagueError when
// two records of one match disagree, when the rules differ, or when there are no records.
LeagueTable build_table(const std::vector<MatchRecord>& records);

}  // namespace k2::league
