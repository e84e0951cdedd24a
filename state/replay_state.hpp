// What the replay viewer remembers: its modes, the keys it reads and its state across replays.
#pragma once

#include <cstdint>
#include <array>
#include <functional>

namespace k2 {

struct Context;   // shell/context.hpp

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
    std::function<void(Context& ctx, int16_t slot)> on_slot;
};

}  // namespace k2
