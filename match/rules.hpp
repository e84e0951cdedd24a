// The rules of a match: rounds until one side reaches max_score (with deuce when it is on), the
// round limit is hit or the user suspends; the tick loop of a round with its pacing, the round
// clock, goal detection and scoring. The outcome is left in ctx.match.round_result (0 or 1 the
// winner, -2 suspended, -3 stopped by max_round) and the counters of ctx.match.
#pragma once

#include <cstdint>

namespace k2 {

struct Context;

// Runs one match with the players, their programs and the settings already in place.
void play_match(Context& ctx);

// Counters to 0, the history allocated, the names shown, the generator seeded (KORVEL2_SEED, or
// the time of day).
void start_match(Context& ctx);

// Bodies at their marks, the ball sent up or down at random, the history pre-filled, the clock
// set, the round announced.
void start_round(Context& ctx);

// The tick loop of one round; ends with round_result 0, 1 (a goal), 7 (time up) or -2 (ESC).
// A round that reaches the last tick the history can hold ends as time up.
void run_round(Context& ctx);

// The tick loop of run_round in its three parts, for a driver that runs a round tick by tick:
// the retrace counters reset and the drawing page chosen; one tick, false when the round ended
// with it (round_result then set); the round's end shown and the bodies erased.
void begin_round_ticks(Context& ctx);
bool run_tick(Context& ctx);
void end_round_ticks(Context& ctx);

// Whether another round is to be played (the higher score below max_score); a match that never
// ends starts every round from 0 to 0.
bool match_goes_on(Context& ctx);

// After a round's ticks: the position log when output_replay is on, then, unless the round was
// suspended, the round counted, the score updated and shown, the replay offered (when `offer`)
// and the deuce announced. False when the match ends here (suspended, or max_round reached:
// round_result -3).
bool count_round(Context& ctx, bool offer);

// 0 the right player scored, 1 the left player scored, -1 no goal: the ball's centre beyond
// x = +-960 with |y| <= 240.
int8_t goal_check(Context& ctx);

// The clock history and clock update of every 6th tick; `print` shows the reading at column 38.
void update_clock(Context& ctx, bool print);

// Frames the tick with setting w (0 in fast mode, else wait_time) waits; advances the shared
// alternation of w = 2 and w = 3.
int pace_frames(Context& ctx, int w);

// Waits out the tick: pace_frames frames counted from the previous tick, with the lateness mark
// or the speed digit; a late tick is caught up later, by at most two ticks' worth.
void pace_tick(Context& ctx, int w);

// Scores after a counted round: a goal for the scorer, or a point each for a time-out below
// match point; deuce brings two equal scores at s back by one.
void update_score(Context& ctx);

// "Deuce." / "Deuce %d." and the match-point messages on row 14.
void announce_deuce(Context& ctx);

}  // namespace k2
