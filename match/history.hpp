// The recording of a round: every tick the three bodies' screen positions, and every 6 ticks the
// clock reading. It feeds the replay viewer and the position log (k2replay.txt).
//
// Slots are ticks: 0..89 (and up to 101) hold the starting position, the round's first tick is
// slot 90. Recording writes slots tick, tick + 1 and tick + 2, so the final position also fills
// the two slots after the last tick; a replay later extends the recording by 99 slots of
// stillness. A fast-mode tick writes only its own slot and leaves the two ahead to the next
// tick, which overwrites them, or to finish_recording at the round's end: nothing reads the
// recording while the round runs. The round loop never lets tick pass kLastRoundTick, which keeps both inside the
// buffers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/history_state.hpp"
#include "state/match_state.hpp"

namespace k2 {

struct Context;

// Allocates the buffers for a match; running out of memory is fatal. With show_memory on, prints
// the free-memory figures on the standard output.
void allocate_history(Context& ctx);

// Releases the buffers at the end of a match.
void free_history(Context& ctx);

// Writes the bodies' screen positions into slots tick, tick + 1 and tick + 2. Does nothing when
// no history is allocated or the slots lie outside it.
void record_positions(Context& ctx);
// The same for slot tick alone; the two slots ahead are written by the next tick's recording or
// by finish_recording.
void record_tick_positions(Context& ctx);
// At a round's end: the two slots after the tick recorded last take its positions, so that the
// recording is as if every tick had written three slots.
void finish_recording(Context& ctx);

// Round start: the starting positions into slots 0..101, the reading 100 into clock slots 0..16;
// no tick recorded yet.
void prefill_history(Context& ctx);

// Stores a clock reading at clock slots tick / 6 and tick / 6 + 1 (from the clock update).
void record_clock(Context& ctx, int16_t reading);

// Whether the round just counted is to be replayed, by replay_case and round_result.
bool replay_wanted(const Context& ctx);

}  // namespace k2
