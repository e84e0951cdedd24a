// The replay viewer: plays a round again from its recorded history, with pause, steps, reverse,
// slow motion, jumps and a memorised slot on the function keys f1..f10, speed changes on
// ROLL UP and ROLL DOWN and the position log on @.
#pragma once

#include <array>
#include <cstdint>

namespace k2 {

struct Context;

// Replay modes: how the next slot follows from the slot shown on the other page.
inline constexpr int16_t replay_jump_start = 0;  // slot 1
inline constexpr int16_t replay_fast_rewind = 1;  // t - 4
inline constexpr int16_t replay_reverse = 2;  // t - 1
inline constexpr int16_t replay_slow_reverse = 3;  // t - 1 on every 4th step
inline constexpr int16_t replay_still = 4;  // t
inline constexpr int16_t replay_slow_play = 5;  // t + 1 on every 4th step
inline constexpr int16_t replay_play = 6;  // t + 1
inline constexpr int16_t replay_fast_forward = 7;  // t + 4
inline constexpr int16_t replay_jump_memo = 8;  // the memorised slot
inline constexpr int16_t replay_memorise = 9;  // t, which becomes the memorised slot
inline constexpr int16_t replay_leave = 15;  // end the viewer

// Key codes of read_replay_keys: f1..f10 are 0..9.
inline constexpr int16_t replay_key_ins = 10;
inline constexpr int16_t replay_key_del = 11;
inline constexpr int16_t replay_key_roll_up = 12;
inline constexpr int16_t replay_key_roll_down = 13;
inline constexpr int16_t replay_key_at = 14;
inline constexpr int16_t replay_key_leave = 15;
inline constexpr int16_t replay_key_other = 16;  // a key is held, none of the viewer's
inline constexpr int16_t replay_key_none = 17;  // no key held at all

// A press is long once its reported hold exceeds this.
inline constexpr int kLongPress = 300;

struct ReplayState {
    std::array<int16_t, 2> shown_slot{};  // the slot last drawn on each page
    int16_t mode = replay_play;
    int16_t memo_slot = 10;               // what f10 stored
    int16_t saved_mode = replay_play;     // resumed after a pause
    int16_t mode_before_key = replay_play;// in force when f5, f9 or f10 was pressed
    int16_t key_code = replay_key_none;
    int16_t hold = 0;                     // unscaled; reported as 4 x hold
    int16_t prev_key_code = replay_key_none;
    int32_t prev_hold = 0;                // reported hold of the previous read (up to 40000)
    int16_t slow_phase = 0;               // 0..3; kept across replays
    // Called after each slot is drawn (on the page being drawn), for a tool that shows more of
    // the moment (the lab's watch: the round and tick in the window title). Null in the game.
    void (*on_slot)(Context& ctx, int16_t slot) = nullptr;
};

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
