// The replay viewer: plays a round again from its recorded history, with pause, steps, reverse,
// slow motion, jumps and a memorised slot on the function keys f1..f10, speed changes on
// ROLL UP and ROLL DOWN and the position log on @.
#pragma once

#include <array>
#include <cstdint>

#include "state/replay_state.hpp"

namespace k2 {

struct Context;

// Watches the current round again; returns when a leave key is pressed. wait_time changes
// made meanwhile are dropped.
void show_replay(Context& ctx);
// The same, opening still at `start_slot` (1..tick), which is also the memorised slot (f9).
void show_replay(Context& ctx, int16_t start_slot);

// Sets replay_case (1 always .. 5 not_even) and shows it at column 3, row 1. Any other value
// is an internal fault and ends the program.
void change_replay_case(Context& ctx, int16_t value);

// The slot after t in the given mode, wrapped into 1..tick.
int16_t next_count(Context& ctx, int16_t t, int16_t mode);

// Reads the key groups and updates the key code and hold of the replay state; returns the code.
int16_t read_replay_keys(Context& ctx);

// Reads the keys, runs the in-game keys without pausing and returns the new mode.
int16_t replay_control(Context& ctx, int16_t mode);

// The decision of replay_control once the keys are read: the new mode from the current and
// previous key codes and holds in `state`, which it also updates (saved mode, mode before key,
// previous code and hold). ROLL UP and ROLL DOWN change `wait_time`; `append_log` is set when
// @ asks for the round's position log.
struct ReplayDecision {
    int16_t mode;
    bool append_log;
};
ReplayDecision decide_replay_mode(ReplayState& state, int16_t mode, int16_t& wait_time);

// Draws the bodies at their recorded positions of slot t; a position off the screen is an
// internal fault.
void h_draw_balls(Context& ctx, int16_t t);
// Puts the field picture back at the bodies' recorded positions of slot t.
void erase_balls(Context& ctx, int16_t t);

}  // namespace k2
