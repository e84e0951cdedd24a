// Playing a league's job list (or one shard of it): the matches its journal already holds are
// taken from it, the rest are played on the worker pool and appended to the journal as they
// finish, with a progress line on a terminal and every failed match reported as it happens.
// Results go straight into the table and the journal: nothing is kept per match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/league/league_entries.hpp"
#include "tools/league/league_journal.hpp"
#include "tools/league/league_plan.hpp"
#include "tools/league/league_pool.hpp"
#include "tools/league/league_table.hpp"

namespace k2::league {

struct RunSettings {
    MatchRules rules;
    uint32_t base_seed = 1;
    int matches = 1;            // per pair and seat
    int shard_k = 1, shard_n = 1;
    int workers = 1;
    std::string journal;        // "" for none
    bool progress = false;      // draw the progress bar on stderr
};

struct RunOutcome {
    LeagueTable table;          // of the run's matches (of its shard: a part of the league)
    uint64_t played = 0;        // matches played now (the rest came from the journal)
    uint64_t from_journal = 0;
    double seconds = 0.0;       // spent playing
    PoolTiming timing;          // of the worker pool (empty when nothing was played)
};

// Plays the league of `entries` (its challengers marked) under `s`. Throws LeagueError before
// anything is played or appended when the journal is not of this league and shard, and when the
// shard count is more than the league's matches.
RunOutcome run_league(const std::vector<Entry>& entries, const std::vector<bool>& challengers, const RunSettings& s);

// How busy the workers were: "workers busy 98.7% of 4 x 3.310 s, CPU 13.068 s, 3.630 ms a match"
// (the busy share is the workers' CPU time over workers x wall time).
std::string timing_text(const PoolTiming& timing, size_t matches);

// The progress line: a bar, the count and the estimated time left, for `width` columns.
std::string progress_line(size_t done, size_t total, double seconds, int width);

}  // namespace k2::league
