// The recording of a round: the bodies' screen positions per tick and the clock per six ticks,
// for the replay viewer and the position log.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/match_state.hpp"

namespace k2 {

inline constexpr int kHistorySlots = 5000;      // position slots per body
inline constexpr int kTimerSlots = 1666;        // clock slots, one per 6 ticks
inline constexpr int kFirstRoundTick = 90;      // slot of a round's first tick
inline constexpr int kPrefillSlots = 102;       // slots 0..101 get the starting position
inline constexpr int kPrefillTimerSlots = 17;   // clock slots 0..16 get the starting reading 100
inline constexpr int kReplayTail = 99;          // slots the replay appends after the last tick
// The highest tick a round reaches: a round that got this far ends as if its clock ran out.
inline constexpr int kLastRoundTick = kHistorySlots - 1 - kReplayTail;
static_assert(kLastRoundTick + 2 < kHistorySlots, "recording writes two slots ahead");
static_assert((kLastRoundTick + kReplayTail) / 6 + 1 < kTimerSlots, "clock slots cover the replay");

// The buffers, allocated once per match; empty outside a match.
struct HistoryState {
    std::vector<int16_t> timer;                       // clock / 50, not below 0, per 6 ticks
    std::array<std::vector<int16_t>, kBodies> px;     // screen column x / 4 + 304 per tick
    std::array<std::vector<int16_t>, kBodies> py;     // screen row y / 4 + 216 per tick
    int last_tick = -1;  // the tick this round recorded last; -1 before the first
    bool allocated() const { return !timer.empty(); }
};

}  // namespace k2
