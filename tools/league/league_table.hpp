// A league's results as one table, built from match records alone, so that a run, a resumed
// run and the merge of its shards' journals give the same table: entries in one canonical
// order (by name, then hash), the tally, each entry's goals and results by seat, the failed
// matches, and how much of its league the table holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/league/league_journal.hpp"
#include "tools/league/league_stats.hpp"

namespace k2::league {

struct TableEntry {
    std::string name, player;
    uint64_t hash = 0;
    bool challenger = false;   // in a gauntlet: plays every other entry, while the rest do not meet each other
};

// An entry's goals and its results in each seat ([0] as the right player, [1] as the left).
struct EntryTotals {
    int goals_for = 0, goals_against = 0;
    int won[2] = {0, 0}, drawn[2] = {0, 0}, lost[2] = {0, 0};
};

// Whether an entry's results as the right player and as the left differ beyond the 95% interval
// of their difference: its score share in each seat (a draw half a win), the difference less a
// continuity correction (so that a handful of matches flags nothing) against 1.96 times the
// difference's standard error under one share for both seats. False unless it played in both.
bool seats_differ(const EntryTotals& t);

// A failed match, as the table lists it.
struct Failure {
    std::string right_name, left_name;
    int number = 0;
    uint32_t seed = 0;
    int exit_code = 0;
};

struct LeagueTable {
    std::string rules;                   // rules_text of every match
    std::vector<uint32_t> base_seeds;    // ascending
    std::vector<TableEntry> entries;
    Tally tally{0};
    std::vector<EntryTotals> totals;     // per entry
    size_t played = 0;                   // matches with a result
    std::vector<Failure> failures;       // by right and left name, then number
    bool gauntlet = false;
    // How much of the league the table holds: its `held` matches (failed ones too) of
    // `league_matches`. A table of a part of a league says which part (`part`, such as
    // "shard 2/4"); else the matches missing are league_matches - held.
    uint64_t held = 0, league_matches = 0;
    std::string part;

    bool complete() const { return part.empty() && held == league_matches; }
    int index_of(const std::string& name) const;   // -1 when absent
};

// Gathers records into a table. Every record given is counted: the caller gives each match once.
class TableBuilder {
public:
    // Names the entries of a league and takes its rules and base seed; throws LeagueError when
    // the rules differ from an earlier league's.
    void add_league(const League& league);
    void add(const MatchRecord& r);
    // The table; throws LeagueError when no record was added.
    LeagueTable build() const;

private:
    struct PairCounts {
        int right_won = 0, left_won = 0, drawn = 0;
        int right_goals = 0, left_goals = 0;
    };
    struct Named {
        std::string name, player;
        bool challenger = false;
    };
    std::string rules_;
    std::vector<uint32_t> bases_;
    std::map<uint64_t, Named> names_;
    std::map<std::pair<uint64_t, uint64_t>, PairCounts> pairs_;   // by right and left hash
    std::vector<MatchRecord> failures_;
    uint64_t held_ = 0;
};

}  // namespace k2::league
