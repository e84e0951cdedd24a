// The operations that play matches and open kept ones: run (many seeded matches headless, with
// a table by seat), record (one match kept as the lab's match file) and open (a kept match read
// and checked as the lab reads one, then played again). The match recorded or opened last is
// the one the viewer's operations (frame, trace) look at.
#pragma once

#include "tools/playground/playground_state.hpp"

namespace k2::playground {

// The largest match file the page opens, and the most matches one run plays.
inline constexpr size_t kPageMatchLimit = 16u << 20;
inline constexpr int kRunLimit = 1000;

// {left, right, seed, count, options?} -> progress {done, total} after each match, then
// {results: [{seed, outcome, left_goals, right_goals, rounds, summary}], table: {left, right}}
Reply run_operation(ServiceState& state, const Request& request);
// {left, right, seed, options?} -> {k2m, match}
Reply record_operation(ServiceState& state, const Request& request);
// {k2m} -> {match}
Reply open_operation(ServiceState& state, const Request& request);

// What the page shows of a match: its sides, its rounds as `korvel2_lab show` lists them, and
// how it ended.
json match_description(const MatchRecord& m);

}  // namespace k2::playground
