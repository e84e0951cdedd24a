// The replay viewer: steps through the round's recorded slots on the two graphics pages, led by
// the function keys; a long press (reported hold above 300) acts while held, a short one latches.
#include "match/replay_viewer.hpp"

#include <algorithm>
#include <iterator>
#include <string>

#include "match/display.hpp"
#include "match/history.hpp"
#include "match/results.hpp"
#include "match/rules.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/host/backend.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

// Keys the viewer reads, in the order they are tested: the first held one gives the code.
struct ReplayKey {
    int scan;       // PC-9801 scan code
    int16_t code;
};
constexpr ReplayKey kReplayKeys[] = {
    {0x62, 0},                     // f1: jump to the round's start
    {0x63, 1},                     // f2: fast rewind
    {0x64, 2},                     // f3: reverse play
    {0x65, 3},                     // f4: step back / slow reverse
    {0x66, 4},                     // f5: pause
    {0x67, 5},                     // f6: step forward / slow play
    {0x68, 6},                     // f7: play
    {0x69, 7},                     // f8: fast forward
    {0x6A, 8},                     // f9: show the memorised slot
    {0x6B, 9},                     // f10: memorise
    {0x38, replay_key_ins},        // INS: fast mode on (in-game keys)
    {0x39, replay_key_del},        // DEL: fast mode off (in-game keys)
    {0x1A, replay_key_at},         // @: append the round's position log
    {0x36, replay_key_roll_up},    // ROLL UP: faster
    {0x37, replay_key_roll_down},  // ROLL DOWN: slower
    {0x3D, replay_key_leave},      // cursor down
    {0x2A, replay_key_leave},      // X
    {0x3B, replay_key_leave},      // cursor left
    {0x29, replay_key_leave},      // Z
    {0x43, replay_key_leave},      // keypad 8
    {0x4B, replay_key_leave},      // keypad 2
    {0x46, replay_key_leave},      // keypad 4
    {0x48, replay_key_leave},      // keypad 6
    {0x33, replay_key_leave},      // _
    {0x32, replay_key_leave},      // /
    {0x3A, replay_key_leave},      // cursor up
    {0x3C, replay_key_leave},      // cursor right
    {0x00, replay_key_leave},      // ESC
    {0x10, replay_key_leave},      // Q
    {0x34, replay_key_leave},      // SPACE
    {0x1C, replay_key_leave},      // RETURN
};

// Hold added per read of the same key, by wait_time 0..10: a long press takes about the same
// real time, 19 to 24 frames, at every replay speed.
constexpr int16_t kHoldIncrement[11] = {0, 4, 5, 6, 8, 12, 16, 20, 24, 28, 36};
constexpr int kHoldLimit = 10000;

constexpr int kLegendColumn = 26;
constexpr uint8_t kLegendGlyph = 0x83;   // game-font icon of f1; f2..f10 follow

// The sprites' top-left corner must stay on the screen.
constexpr int kMaxColumn = 608;
constexpr int kMaxRow = 368;

const char* const kReplayCaseNames[] = {"always", "off", "left_win", "right_win", "not_even"};

bool held(const Context& ctx, int scan) { return (ctx.machine.key_state[scan / 8] >> (scan % 8)) & 1; }

}  // namespace

void change_replay_case(Context& ctx, int16_t value) {
    if (value < 1 || value > 5)
        bad_value("replay_case", "change_replay_case");
    ctx.settings.replay_case = value;
    set_cursor_position(ctx.machine, 3, 1);
    console_printf(ctx.machine, "Replay : %-9s", kReplayCaseNames[value - 1]);
}

int16_t read_replay_keys(Context& ctx) {
    ReplayState& r = ctx.replay;
    int16_t code = replay_key_none;
    if (read_key_groups(ctx.machine)) {
        code = replay_key_other;
        for (const ReplayKey& k : kReplayKeys) {
            if (held(ctx, k.scan)) {
                code = k.code;
                break;
            }
        }
    }
    if (code == r.key_code) {
        const int w = std::clamp<int>(ctx.settings.wait_time, 0, 10);
        r.hold = static_cast<int16_t>(std::min(r.hold + kHoldIncrement[w], kHoldLimit));
    } else {
        r.hold = 0;
    }
    r.key_code = code;
    return code;
}

namespace {

// What a function key does while held.
enum class Press : uint8_t {
    set,    // runs `mode`
    step,   // a new press runs `mode` once, a short hold stays still, a long one runs `slow`
    pause,  // stands still, keeping the mode it stopped to resume on release
    memo,   // runs `mode`, keeping the mode it was pressed in to return to on release
};

// What a function key does once released (or another, not a function key, is read).
enum class Release : uint8_t {
    stop,       // stands still
    latch,      // keeps `mode` for a later resume; a short press keeps it running, a long one stops
    stop_slow,  // keeps `slow` for a later resume and stands still
    unpause,    // a long press resumes the mode it was pressed in; a short one toggles the pause
    back,       // returns to the mode it was pressed in
};

struct FunctionKeyRow {
    int16_t code;     // key code of read_replay_keys
    Press press;
    Release release;
    int16_t mode;     // the mode it runs
    int16_t slow;     // step keys: the slow mode of a long hold (and of a resume after it)
};

// The function keys f1..f10, one row per key code; a row is found by its code.
constexpr FunctionKeyRow kFunctionKeys[] = {
    {0, Press::set, Release::stop, replay_jump_start, replay_jump_start},         // f1: the round's start
    {1, Press::set, Release::latch, replay_fast_rewind, replay_fast_rewind},      // f2: fast rewind
    {2, Press::set, Release::latch, replay_reverse, replay_reverse},              // f3: reverse play
    {3, Press::step, Release::stop_slow, replay_reverse, replay_slow_reverse},    // f4: step back / slow reverse
    {4, Press::pause, Release::unpause, replay_still, replay_still},              // f5: pause
    {5, Press::step, Release::stop_slow, replay_play, replay_slow_play},          // f6: step forward / slow play
    {6, Press::set, Release::latch, replay_play, replay_play},                    // f7: play
    {7, Press::set, Release::latch, replay_fast_forward, replay_fast_forward},    // f8: fast forward
    {8, Press::memo, Release::back, replay_jump_memo, replay_jump_memo},          // f9: the memorised slot
    {9, Press::memo, Release::back, replay_memorise, replay_memorise},            // f10: memorise
};

constexpr bool function_keys_in_order() {
    for (size_t i = 0; i < std::size(kFunctionKeys); ++i) {
        if (kFunctionKeys[i].code != static_cast<int16_t>(i)) return false;
    }
    return true;
}
static_assert(function_keys_in_order(), "a function key's row is found by its code");
static_assert(std::size(kFunctionKeys) == replay_key_ins, "the other key codes follow f10");

// The row of a function key's code; null for any other code.
const FunctionKeyRow* function_key(int16_t code) {
    if (code < 0 || code >= static_cast<int16_t>(std::size(kFunctionKeys))) return nullptr;
    return &kFunctionKeys[code];
}

// The mode while `key` is held; `hold` is the reported hold, `new_press` true on its first read.
int16_t held_mode(ReplayState& r, const FunctionKeyRow& key, int16_t mode, int32_t hold, bool new_press) {
    switch (key.press) {
        case Press::set: return key.mode;
        case Press::step: return (hold > kLongPress && !new_press) ? key.slow : new_press ? key.mode : replay_still;
        case Press::pause:
            if (new_press) r.mode_before_key = mode;
            if (mode != replay_still) r.saved_mode = mode;
            return replay_still;
        case Press::memo:
            if (new_press) r.mode_before_key = mode;
            return key.mode;
    }
    return mode;
}

// The mode once `key` is released after a press whose last reported hold was long or not.
int16_t released_mode(ReplayState& r, const FunctionKeyRow& key, bool was_long) {
    switch (key.release) {
        case Release::stop: return replay_still;
        case Release::latch:
            r.saved_mode = key.mode;
            return was_long ? replay_still : key.mode;
        case Release::stop_slow:
            r.saved_mode = key.slow;
            return replay_still;
        case Release::unpause:
            return was_long ? r.mode_before_key : r.mode_before_key == replay_still ? r.saved_mode : replay_still;
        case Release::back: return r.mode_before_key;
    }
    return replay_still;
}

}  // namespace

ReplayDecision decide_replay_mode(ReplayState& r, int16_t mode, int16_t& wait_time) {
    const int16_t c = r.key_code;
    const int32_t h = 4 * int32_t{r.hold};
    const int16_t prev = r.prev_key_code;
    const int32_t prev_h = r.prev_hold;
    const bool new_press = prev != c;
    int16_t next = mode;
    bool append_log = false;
    if (const FunctionKeyRow* key = function_key(c)) {
        next = held_mode(r, *key, mode, h, new_press);
    } else {
        switch (c) {
            case replay_key_ins:
            case replay_key_del: break;
            case replay_key_roll_up:
                if (wait_time > 1) --wait_time;
                break;
            case replay_key_roll_down:
                if (wait_time < 10) ++wait_time;
                break;
            case replay_key_at: append_log = true; break;
            case replay_key_leave: next = replay_leave; break;
            default:  // a key released, or none of the viewer's held
                if (const FunctionKeyRow* released = function_key(prev))
                    next = released_mode(r, *released, prev_h > kLongPress);
                break;
        }
    }
    r.prev_key_code = c;
    r.prev_hold = h;
    return {next, append_log};
}

int16_t replay_control(Context& ctx, int16_t mode) {
    // The viewer waits on the user: when no key can come any more (the key script has run out,
    // or headless without one), ESC is held for good, as in every wait for a key.
    if (!ctx.machine.keys.escape_forced && nothing_more_to_come(ctx.machine)) force_escape(ctx.machine);
    read_replay_keys(ctx);
    in_game_keys(ctx, false);
    const ReplayDecision d = decide_replay_mode(ctx.replay, mode, ctx.settings.wait_time);
    if (d.append_log) append_replay_log(ctx);
    return d.mode;
}

void h_draw_balls(Context& ctx, int16_t t) {
    const HistoryState& h = ctx.history;
    for (int b = 0; b < kBodies; ++b) {
        const int16_t col = h.px[b][t];
        const int16_t row = h.py[b][t];
        if (row < 0 || row > kMaxRow || col < 0 || col > kMaxColumn) internal_fault("h_draw_balls");
        draw_sprite(ctx.machine, col, row, pattern(ctx.data, b));
    }
}

void erase_balls(Context& ctx, int16_t t) {
    const HistoryState& h = ctx.history;
    for (int b = 0; b < kBodies; ++b) restore_block(ctx.machine, h.px[b][t], h.py[b][t]);
}

namespace {

// The recording ends with 90 ticks of stillness: the final positions and clock reading are
// carried forward, so playing on from the last slot wraps to the start.
void extend_recording(Context& ctx) {
    HistoryState& h = ctx.history;
    const int tick = ctx.match.tick;
    const int last = std::min(tick + kReplayTail, static_cast<int>(h.px[0].size()) - 1);
    for (int s = tick + 1; s <= last; ++s) {
        for (int b = 0; b < kBodies; ++b) {
            h.px[b][s] = h.px[b][s - 1];
            h.py[b][s] = h.py[b][s - 1];
        }
        if (s / 6 >= 1) h.timer[s / 6] = h.timer[s / 6 - 1];
    }
    ctx.match.tick = static_cast<int16_t>(std::min(tick + 90, last));
}

void show_legend(Context& ctx, int16_t mode) {
    for (int i = 0; i < 10; ++i) {
        set_cursor_position(ctx.machine, kLegendColumn + 3 * i + (i > 4 ? 1 : 0), 1);
        set_text_colour(ctx.machine, i == mode ? 14 : 15);
        print_game_text(ctx.machine, "%c", static_cast<char>(kLegendGlyph + i));
    }
}

}  // namespace

void show_replay(Context& ctx) { show_replay(ctx, 0); }

void show_replay(Context& ctx, int16_t start_slot) {
    ReplayState& r = ctx.replay;
    const int16_t kept_wait = ctx.settings.wait_time;
    ctx.settings.wait_time = std::max<int16_t>(kept_wait, 1);

    replay_control(ctx, replay_play);
    replay_control(ctx, replay_play);
    int16_t mode = replay_play;

    int p = 0;
    ctx.machine.tick_byte = 0;
    for (int col = 0; col < kTextColumns; ++col) text_cell(ctx.machine, col, 0) = TextCell{};
    r.memo_slot = static_cast<int16_t>(std::max(ctx.match.tick - 200, 10));
    extend_recording(ctx);
    r.shown_slot = {ctx.match.tick, ctx.match.tick};
    if (start_slot > 0 && start_slot <= ctx.match.tick) {
        r.shown_slot = {start_slot, start_slot};
        r.memo_slot = start_slot;
        mode = replay_still;
    }

    const int clock_row = ctx.settings.game_type == 0 ? 4 : 3;
    for (;;) {
        show_legend(ctx, mode);
        const int page = p;          // drawn now; the other page shows the latest slot
        set_pages(ctx.machine, page, 1 - page);
        p = 1 - p;
        mode = replay_control(ctx, mode);
        if (mode == replay_leave) break;
        const int16_t slot = next_count(ctx, r.shown_slot[1 - page], mode);
        erase_balls(ctx, r.shown_slot[page]);
        h_draw_balls(ctx, slot);
        if (r.on_slot != nullptr) r.on_slot(ctx, slot);
        pace_tick(ctx, ctx.settings.wait_time);
        set_cursor_position(ctx.machine, 38, clock_row);
        print_game_text(ctx.machine, "%03d", ctx.history.timer[slot / 6]);
        r.shown_slot[page] = slot;
    }

    set_pages(ctx.machine, 0, 0);
    erase_balls(ctx, r.shown_slot[0]);
    erase_balls(ctx, r.shown_slot[1]);
    set_pages(ctx.machine, 1, 0);
    erase_balls(ctx, r.shown_slot[0]);
    erase_balls(ctx, r.shown_slot[1]);
    ctx.settings.wait_time = kept_wait;
    set_text_colour(ctx.machine, 15);
    set_cursor_position(ctx.machine, kLegendColumn, 1);
    console_write(ctx.machine, std::string(33, ' '));
}

}  // namespace k2
