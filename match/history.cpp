/*
 * Records each body's screen position per tick and a clock reading per six ticks, and picks the
 * slot a replay moves to next. A drawn tick goes through record_positions, which also fills the
 * two slots ahead; an undrawn one goes through record_tick_positions, which leaves them for
 * finish_recording at the end. last_tick links the two paths: it names the newest recorded slot,
 * or is -1 when nothing is pending. Recording quietly does nothing until allocate_history has run.
 */
#include "match/history.hpp"

#include <cstdio>
#include <new>

#include "match/display.hpp"
#include "match/replay_viewer.hpp"
#include "platform/dos/host_memory.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

// Resizes a buffer, ending the program when memory runs out.
void allocate(std::vector<int16_t>& buffer, int entries, const char* name) {
    try {
        buffer.assign(static_cast<size_t>(entries), 0);
    } catch (const std::bad_alloc&) {
        fatal_error({fatal_text(FatalText::no_memory), name});
    }
}

// Stores the sprite's top-left pixel, not the world position: x = 400 becomes column 400 / 4 + 304
// = 404, so the remainder of the division by 4 is lost.
void write_slot(HistoryState& h, int body, int slot, const BodyState& b) {
    h.px[body][slot] = screen_column(b.x);
    h.py[body][slot] = screen_row(b.y);
}

// The bodies' positions into slot tick alone; false when no history is allocated or the slots
// tick..tick + 2 lie outside it.
bool record_slot(Context& ctx) {
    HistoryState& h = ctx.history;
    const int tick = ctx.match.tick;
    // The highest tick accepted is kHistorySlots - 3, so fill_ahead can write tick + 2 without a
    // check of its own. A refused tick leaves last_tick at the last one stored.
    if (!h.allocated() || tick < 0 || tick + 2 >= kHistorySlots) return false;
    h.last_tick = tick;
    for (int i = 0; i < kBodies; ++i) write_slot(h, i, tick, ctx.physics.bodies[i]);
    return true;
}

// The two slots after `tick` take its positions.
void fill_ahead(HistoryState& h, int tick) {
    // After tick 10, slots 11 and 12 repeat it; recording tick 11 then replaces slot 11 and
    // extends the copies to 13.
    for (int i = 0; i < kBodies; ++i) {
        h.px[i][tick + 1] = h.px[i][tick + 2] = h.px[i][tick];
        h.py[i][tick + 1] = h.py[i][tick + 2] = h.py[i][tick];
    }
}

}  // namespace

void allocate_history(Context& ctx) {
    HistoryState& h = ctx.history;
    allocate(h.timer, kTimerSlots, "(hist_timer)");
    for (int i = 0; i < kBodies; ++i) {
        allocate(h.py[i], kHistorySlots, "(hist_p*)");
        allocate(h.px[i], kHistorySlots, "(hist_p*)");
    }
    h.last_tick = -1;
    if (ctx.settings.show_memory) write_free_memory("\n");
}

void free_history(Context& ctx) {
    HistoryState& h = ctx.history;
    // Swapped with empty vectors so that the memory itself is returned.
    std::vector<int16_t>().swap(h.timer);
    for (int i = 0; i < kBodies; ++i) {
        std::vector<int16_t>().swap(h.px[i]);
        std::vector<int16_t>().swap(h.py[i]);
    }
}

void record_positions(Context& ctx) {
    if (record_slot(ctx)) fill_ahead(ctx.history, ctx.match.tick);
}

void record_tick_positions(Context& ctx) { record_slot(ctx); }

void finish_recording(Context& ctx) {
    HistoryState& h = ctx.history;
    const int last = h.last_tick;
    if (!h.allocated() || last < 0) return;  // record_* checked that last + 2 is inside
    fill_ahead(h, last);
    h.last_tick = -1;
}

void prefill_history(Context& ctx) {
    HistoryState& h = ctx.history;
    if (!h.allocated()) return;
    for (int i = 0; i < kBodies; ++i) {
        for (int slot = 0; slot < kPrefillSlots; ++slot) write_slot(h, i, slot, ctx.physics.bodies[i]);
    }
    for (int slot = 0; slot < kPrefillTimerSlots; ++slot) h.timer[slot] = 100;
    // Forgets the tick of an earlier recording, which finish_recording would otherwise copy over
    // the prefilled slots.
    h.last_tick = -1;
}

void record_clock(Context& ctx, int16_t reading) {
    HistoryState& h = ctx.history;
    // Ticks 12 to 17 share slot 2, where the latest reading wins; slot 3 holds a copy until tick
    // 18 brings its own.
    const int slot = ctx.match.tick / 6;
    if (!h.allocated() || slot < 0 || slot + 1 >= kTimerSlots) return;
    h.timer[slot] = reading;
    h.timer[slot + 1] = reading;
}

// A round that ended by time or suspension is replayed only under case 1; an unknown setting
// counts as off.
bool replay_wanted(const Context& ctx) {
    const int8_t result = ctx.match.round_result;
    switch (ctx.settings.replay_case) {
        case 1: return true;                                  // always
        case 2: return false;                                 // off
        case 3: return result == round_left_scored;           // left_win
        case 4: return result == round_right_scored;          // right_win
        case 5: return result == round_left_scored || result == round_right_scored;  // not_even
        default: return false;
    }
}

int16_t next_count(Context& ctx, int16_t t, int16_t mode) {
    ReplayState& r = ctx.replay;
    // The slow modes move on the calls where the phase comes round to 0; the phase advances on
    // every call, whatever the mode.
    r.slow_phase = static_cast<int16_t>((r.slow_phase + 1) % 4);
    const bool slow_step = r.slow_phase == 0;
    int slot = t;
    switch (mode) {
        case replay_jump_start: slot = 1; break;
        case replay_fast_rewind: slot = t - 4; break;
        case replay_reverse: slot = t - 1; break;
        case replay_slow_reverse: slot = slow_step ? t - 1 : t; break;
        case replay_still: break;
        case replay_slow_play: slot = slow_step ? t + 1 : t; break;
        case replay_play: slot = t + 1; break;
        case replay_fast_forward: slot = t + 4; break;
        case replay_jump_memo: slot = r.memo_slot; break;
        case replay_memorise: r.memo_slot = t; break;
        default: internal_fault("next_count");
    }
    // Slots wrap round between 1 and the current tick, without carrying the excess over: with last
    // = 100, fast rewind from 3 gives -1 and lands on 100, and fast forward from 98 gives 102 and
    // lands on 1.
    const int last = ctx.match.tick;
    if (slot < 1) slot = last;
    if (slot > last) slot = 1;
    return static_cast<int16_t>(slot);
}

}  // namespace k2
