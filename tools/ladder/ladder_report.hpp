// The ladder's printed forms: the table of opponents (plain text or Markdown), the pair matrix.
#pragma once

#include <string>
#include <vector>

#include "tools/ladder/ladder_stats.hpp"

namespace k2::ladder {

// One program in the ladder.
struct Entrant {
    std::string name;     // easy_1 .. hard_a, or "@" for the mirror program
    std::string player;   // the player name of its header line
    std::string path;     // its program file
};

// The 30 campaign opponents in their intended order, weakest first: easy_1 .. hard_a, the
// stage as one lower-case hexadecimal digit.
std::vector<std::string> campaign_names();

// Everything a report shows.
struct Report {
    std::vector<Entrant> entrants;
    std::vector<int> order;          // the opponents, weakest intended first (indices into entrants)
    int mirror = -1;                 // index of the "@" program, -1 without it
    Tally tally{0};
    std::vector<double> ratings;
    std::vector<Check> checks;
    int matches_per_seat = 0;
    size_t matches = 0;
    int workers = 0;
    double seconds = 0.0;
};

// A line per opponent (stage, name, player, Elo, share of all matches won, against the stage
// two below, against "@"), the mirror's line, the inversions and the checks.
std::string text_report(const Report& r);

// The same table and checks in Markdown, for docs/opponents.md.
std::string markdown_report(const Report& r);

// Every pair's win rate in percent: row against column.
std::string matrix_report(const Report& r);

}  // namespace k2::ladder
