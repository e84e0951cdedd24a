// The match on screen: bodies by page flipping, score marks, names, messages, the count-down and
// the keys that act on the display during a round.
#include "match/display.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "match/history.hpp"
#include "match/player_stepping.hpp"
#include "match/replay_viewer.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/host/language.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

// PC-9801 scan codes of the keys read here: bit scan % 8 of key group scan / 8.
constexpr int kKeyEsc = 0x00;
constexpr int kKeyQ = 0x10;
constexpr int kKeyIns = 0x38;
constexpr int kKeyDel = 0x39;
constexpr int kKeyVf1 = 0x52;   // vf1..vf5 follow
constexpr int kKeyF5 = 0x66;
constexpr int kKeyCaps = 0x71;  // lock keys: held while locked
constexpr int kKeyKana = 0x72;

bool scan_held(const std::array<uint8_t, kKeyGroups>& keys, int scan) { return (keys[scan / 8] >> (scan % 8)) & 1; }

constexpr uint8_t scan_bit(int scan) { return static_cast<uint8_t>(1u << (scan % 8)); }

// Whether any key in_game_keys acts on is held: vf1..vf5 share a key group, INS and DEL share
// another, f5 has a third.
static_assert(kKeyVf1 / 8 == (kKeyVf1 + 4) / 8 && kKeyIns / 8 == kKeyDel / 8);
bool any_in_game_key(const std::array<uint8_t, kKeyGroups>& keys) {
    constexpr uint8_t vf_bits = static_cast<uint8_t>(0x1F << (kKeyVf1 % 8));
    constexpr uint8_t edit_bits = static_cast<uint8_t>(scan_bit(kKeyIns) | scan_bit(kKeyDel));
    return ((keys[kKeyVf1 / 8] & vf_bits) | (keys[kKeyIns / 8] & edit_bits) | (keys[kKeyF5 / 8] & scan_bit(kKeyF5))) != 0;
}

// A semigraphic cell's code holds 2 x 4 dots: bits 0..3 the left column top to bottom, bits
// 4..7 the right column.
constexpr uint16_t semigraphic_bit(int dot_column, int dot_row) { return static_cast<uint16_t>(1u << (dot_column * 4 + dot_row)); }

// Score mark colours for draw_box: bottom row, interior, top row.
using BoxColours = std::array<int, 3>;
constexpr BoxColours kRightWon{2, 9, 12};
constexpr BoxColours kLeftWon{3, 11, 14};
constexpr BoxColours kNotWon{0, 4, 8};

constexpr int kMarkTop = 55;      // graphics rows of the score marks
constexpr int kMarkBottom = 65;
constexpr int kWedgeTip = 53;     // the wedge's lowest row; it widens upwards
constexpr int kWedgeColour = 15;

bool is_never_end(const Context& ctx) { return ctx.settings.game_type == 0; }
bool is_campaign(const Context& ctx) { return ctx.settings.play_mode == PlayMode::campaign; }
bool any_human(const Context& ctx) { return ctx.players[0].is_human || ctx.players[1].is_human; }

// Both locks on: the bodies are drawn on both pages and never erased.
bool trailing(const Context& ctx) {
    return scan_held(ctx.machine.key_state, kKeyCaps) && scan_held(ctx.machine.key_state, kKeyKana);
}

// While a key other than the shift and lock keys is held. ESC held for good (the key script ran
// out, a signal, the window closed) ends the wait too, or it would never end.
void wait_while_key_down(Context& ctx) {
    while (any_key_down(ctx.machine) && !escape_held_for_good(ctx.machine)) wait_frames(ctx.machine, 1);
}

// A wedge over the gap after every fifth mark, centred on column x.
void draw_wedge(Context& ctx, int x) {
    for (int s = 0; s <= 5; ++s) hline(ctx.machine, x - s, x + s, kWedgeTip - s, kWedgeColour);
}

void draw_score_marks(Context& ctx) {
    const int max_score = ctx.settings.max_score;
    const auto& score = ctx.match.score;
    for (int i = 0; i < max_score; ++i) {
        const int x0 = i * 310 / max_score + 5;
        const int x1 = (i + 1) * 310 / max_score + 1;
        const bool wedge = max_score >= 10 && i % 5 == 4 && i < max_score - 1;
        draw_box(ctx.machine, x0, kMarkTop, x1, kMarkBottom, score[1] > i ? kLeftWon : kNotWon);
        if (wedge) draw_wedge(ctx, x1 + 1);
        draw_box(ctx.machine, 640 - x0, kMarkTop, 640 - x1, kMarkBottom, score[0] > i ? kRightWon : kNotWon);
        if (wedge) draw_wedge(ctx, 640 - x1 - 1);
    }
}

// One semigraphic dot of the 160 x 100 grid of the text layer (2 x 4 dots a cell), white.
void set_block_dot(Context& ctx, int dx, int dy) {
    if (dx < 0 || dx >= 2 * kTextColumns || dy < 0 || dy >= 4 * kTextRows) return;
    TextCell& cell = text_cell(ctx.machine, dx / 2, dy / 4);
    if ((cell.attr & kAttrSemigraphic) == 0) cell.code = 0;
    cell.attr = kAttrWhite | kAttrSemigraphic;
    cell.code = static_cast<uint16_t>(cell.code | semigraphic_bit(dx % 2, dy % 4));
}

// Text rows first..last (1-based) filled with code 0 in white.
void clear_text_rows(Context& ctx, int first, int last) {
    for (int row = first; row <= last; ++row)
        for (int col = 0; col < kTextColumns; ++col)
            text_cell(ctx.machine, col, row - 1) = TextCell{0, kAttrWhite};
}

// A disc of radius 9.5 dots around (cx, cy): the dots whose centres lie inside it.
void draw_disc(Context& ctx, int cx, int cy) {
    for (int j = -10; j <= 9; ++j)
        for (int i = -10; i <= 9; ++i)
            if ((2 * i + 1) * (2 * i + 1) + (2 * j + 1) * (2 * j + 1) < 324) set_block_dot(ctx, cx + i, cy + j);
}

// Centres of the discs for 1, 2 and 3, on dot row 36.
constexpr int kDiscRow = 36;
constexpr std::array<std::array<int, 3>, 3> kDiscColumns{{{80, 0, 0}, {60, 100, 0}, {40, 80, 120}}};

bool stop_key_held(Context& ctx) { return key_held(ctx.machine, kKeyEsc / 8, kKeyEsc % 8) || key_held(ctx.machine, kKeyQ / 8, kKeyQ % 8); }

const char* round_end_text(int8_t result) {
    switch (result) {
        case round_suspended: return "Suspended.";
        case round_right_scored: return "The Right player scored a goal!";
        case round_left_scored: return "The Left player scored a goal!";
        case round_time_up: return "Time is up.";
        default: return nullptr;
    }
}

// The lines of keys ("Keys, left: W E / ..."), one a human, in the normal-width characters and
// centred from kMessageRowKeys on; blanked again with `erase`.
void show_key_lines(Context& ctx, const std::vector<std::string>& keys, bool erase) {
    int row = kMessageRowKeys;
    for (const std::string& side : keys) {
        const std::string line = "Keys, " + side;
        set_cursor_position(ctx.machine, 1 + (kTextColumns - static_cast<int>(line.size())) / 2, row++);
        console_printf(ctx.machine, "%s", erase ? std::string(line.size(), ' ').c_str() : line.c_str());
    }
}

}  // namespace

void show_message(Context& ctx, int row, std::string_view text, bool wait) {
    const int n = static_cast<int>(text.size());
    set_cursor_position(ctx.machine, 41 - n, row);
    // What print_game_text(ctx.machine, "%.*s", n, text) would show: the text up to a NUL, if any.
    write_game_text(ctx.machine, text.substr(0, text.find('\0')));
    if (!wait) return;
    if (any_human(ctx)) {
        wait_release(ctx.machine, 10);
        wait_key_down(ctx.machine);
    } else {
        wait_frames_or_key(ctx.machine, 60);
    }
}

void draw_score(Context& ctx) {
    for (int page = 0; page < 2; ++page) {
        if (!is_campaign(ctx)) {
            set_draw_page(ctx.machine, page);
            if (page == 0) restore_vram(ctx.machine, 0);
            else copy_page(ctx.machine, 0);
        }
        set_draw_page(ctx.machine, page);
        if (!is_never_end(ctx)) {
            // Page 1, copied from page 0 as it stands with its marks, has them already: the
            // marks are solid boxes and wedges, so drawing them again would change nothing.
            if (page == 1 && !is_campaign(ctx)) continue;
            draw_score_marks(ctx);
        } else {
            const auto& m = ctx.match;
            char line[80];
            std::snprintf(line, sizeof line, "   %ld - %ld - %ld   ", static_cast<long>(m.goals[1] + m.even_rounds),
                          static_cast<long>(m.even_rounds), static_cast<long>(m.goals[0] + m.even_rounds));
            show_message(ctx, 2, line, false);
        }
    }
}

void draw_names(Context& ctx) {
    const int row = is_never_end(ctx) ? 3 : 2;
    PlayerInfo& right = ctx.players[0];
    PlayerInfo& left = ctx.players[1];
    if (left.player_name == right.player_name && left.file_name != right.file_name) {
        display_case(ctx.settings.use_capial_or_small, left.file_name);
        display_case(ctx.settings.use_capial_or_small, right.file_name);
        set_cursor_position(ctx.machine, 1, row);
        print_game_text(ctx.machine, "<%s>", left.file_name.c_str());
        set_cursor_position(ctx.machine, 77 - 2 * static_cast<int>(right.file_name.size()), row);
        print_game_text(ctx.machine, "<%s>", right.file_name.c_str());
    } else {
        set_cursor_position(ctx.machine, 1, row);
        print_game_text(ctx.machine, "%s", left.player_name.c_str());
        set_cursor_position(ctx.machine, 61, row);
        print_game_text(ctx.machine, "%10.10s", right.player_name.c_str());
    }
}

bool count_down(Context& ctx) {
    clear_text_rows(ctx, 5, 24);
    for (int n = 3; n >= 1; --n) {
        wait_frames(ctx.machine, 6);
        for (int d = 0; d < n; ++d) draw_disc(ctx, kDiscColumns[n - 1][d], kDiscRow);
        for (int k = 0; k < 9; ++k) {
            wait_frames(ctx.machine, 6);
            if (stop_key_held(ctx)) {
                clear_text_rows(ctx, 6, 25);
                return false;
            }
        }
        clear_text_rows(ctx, 6, 25);
    }
    return true;
}

void announce_round(Context& ctx) {
    std::string text = std::to_string(ctx.match.round_number);
    append_ordinal(ctx.match.round_number, text);
    // The English edition names each human's keys under the first round's message, until the
    // key that starts the round; the Japanese screens stay as they are.
    std::vector<std::string> keys;
    if (ctx.match.round_number == 1 && english_edition()) keys = steering_keys(ctx);
    show_key_lines(ctx, keys, false);
    show_message(ctx, kMessageRowRound, text, true);
    show_key_lines(ctx, keys, true);
    show_message(ctx, kMessageRowRound, std::string(15, ' '), false);
}

void show_round_end(Context& ctx) {
    const char* text = round_end_text(ctx.match.round_result);
    if (text == nullptr) return;
    show_message(ctx, kMessageRowRound, text, false);
    if (ctx.settings.fast_mode == 0) wait_ms(ctx.machine, 1000);
    wait_while_key_down(ctx);
    // 30 spaces, or more for a longer message, so that no character of it is left standing.
    show_message(ctx, kMessageRowRound, std::string(std::max<size_t>(30, std::strlen(text)), ' '), false);
}

void draw_bodies(Context& ctx) {
    const bool trails = trailing(ctx);
    const int current = ctx.machine.draw_page;
    for (int b = 0; b < kBodies; ++b) {
        const BodyState& body = ctx.physics.bodies[b];
        const ScreenPosition pos{screen_column(body.x), screen_row(body.y)};
        const Sprite& sprite = pattern(ctx.data, b);
        if (trails) {
            for (int page = 0; page < 2; ++page) {
                set_pages(ctx.machine, page, 0);
                ctx.display.drawn[page][b] = pos;
                draw_sprite(ctx.machine, pos.column, pos.row, sprite);
            }
        } else {
            ctx.display.drawn[current][b] = pos;
            draw_sprite(ctx.machine, pos.column, pos.row, sprite);
        }
    }
}

void erase_bodies(Context& ctx, int page) {
    if (trailing(ctx)) return;
    for (const ScreenPosition& pos : ctx.display.drawn[page]) restore_block(ctx.machine, pos.column, pos.row);
}

void erase_bodies_everywhere(Context& ctx) {
    set_pages(ctx.machine, 0, 0);
    erase_bodies(ctx, 0);
    erase_bodies(ctx, 1);
    set_pages(ctx.machine, 1, 1);
    erase_bodies(ctx, 0);
    erase_bodies(ctx, 1);
}

void draw_round_start(Context& ctx) {
    for (int page = 0; page < 2; ++page) {
        set_pages(ctx.machine, page, 1 - page);
        draw_bodies(ctx);
    }
    set_pages(ctx.machine, 0, 0);
}

void select_drawing_page(Context& ctx) { ctx.display.draw_page = 0; }

namespace {

// A drawn tick: erase and redraw the bodies on the hidden page, record the positions, flip. Kept
// out of line so that the fast-mode path of draw_step stays a test and a jump.
[[gnu::noinline]] void draw_tick(Context& ctx) {
    const int p = ctx.display.draw_page;
    set_pages(ctx.machine, p, 1 - p);
    erase_bodies(ctx, p);
    record_positions(ctx);
    draw_bodies(ctx);
    set_pages(ctx.machine, p, 1 - p);
    ctx.display.draw_page = 1 - p;
}

}  // namespace

void draw_step(Context& ctx) {
    const bool sample = scan_held(ctx.machine.key_state, kKeyCaps) && ctx.match.tick % 7 == 0;
    if (ctx.settings.fast_mode != 0 && !sample) {
        record_tick_positions(ctx);
        return;
    }
    draw_tick(ctx);
}

void show_drawn_page(Context& ctx) {
    const int p = ctx.display.draw_page;
    set_pages(ctx.machine, p, 1 - p);
}

void reset_text_attributes(Context& ctx) { console_write(ctx.machine, "\x1b[0m"); }

void in_game_keys(Context& ctx, bool allow_pause) {
    const auto& keys = ctx.machine.key_state;
    if (!any_in_game_key(keys)) return;  // the common case: one test a tick
    for (int i = 0; i < 5; ++i) {
        if (scan_held(keys, kKeyVf1 + i)) {
            change_replay_case(ctx, static_cast<int16_t>(i + 1));
            break;
        }
    }
    if (is_campaign(ctx)) return;
    if (scan_held(keys, kKeyIns)) set_fast_mode(ctx, true);
    else if (scan_held(keys, kKeyDel)) set_fast_mode(ctx, false);
    else if (allow_pause && scan_held(keys, kKeyF5)) pause_game(ctx);
}

void set_fast_mode(Context& ctx, bool on) {
    ctx.settings.fast_mode = on ? 1 : 0;
    const std::string steering = steering_title(ctx);  // nothing is drawn in fast mode: the title says it
    if (!steering.empty()) ctx.machine.window_title = steering;
    set_cursor_position(ctx.machine, 3, 1);
    console_printf(ctx.machine, "Fast mode : %-10s ", on ? "on" : "off");
}

void pause_game(Context& ctx) {
    show_message(ctx, kMessageRowRound, "Pause", false);
    wait_release(ctx.machine, 10);
    wait_key_down(ctx.machine);
    show_message(ctx, kMessageRowRound, std::string(7, ' '), false);
}

void show_speed(Context& ctx, int frames) {
    DisplayState& d = ctx.display;
    uint8_t mark;
    if (frames == 0) {
        const uint8_t index = d.speed_index;
        uint8_t& slot = d.speed_ring[index];
        const uint8_t taken = ctx.machine.tick_byte.load(std::memory_order_relaxed);
        d.speed_sum += taken - slot;
        slot = taken;
        d.speed_index = static_cast<uint8_t>((index + 1) % d.speed_ring.size());
        const int s = d.speed_sum;
        int level;
        if (s < 8) level = 0;
        else if (s < 10) level = 1;
        else if (s < 12) level = 2;
        else if (s < 16) level = 3;
        else level = s / 8 + 2;
        mark = static_cast<uint8_t>('0' + level);  // one byte of text memory
    } else {
        mark = ctx.machine.tick_byte.load() >= frames ? '!' : ' ';
    }
    ctx.machine.text[0].code = mark;  // column 1, row 1
}

}  // namespace k2
