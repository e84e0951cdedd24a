/*
 * Turns the keyboard bitmap into each side's controls for the next physics step, or runs the
 * side's program to decide them. Both human play and the keys offered to programs go through the
 * same key-set rows, which the control settings and the kind of opponent select. The window title
 * takes its key names from those rows too, so a changed binding needs its text changed with it.
 * The key state must be up to date before step_players runs, and the previous controls are
 * replaced only after both sides have decided.
 */
#include "match/player_stepping.hpp"

#include <array>
#include <bit>

#include "kordal/interpreter.hpp"
#include "platform/machine/keyboard.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

// PC-9801 scan codes of the keys the two sets use.
enum KeyCode : uint8_t {
    key_w = 0x11, key_e = 0x12, key_a = 0x1D, key_s = 0x1E, key_d = 0x1F, key_f = 0x20,
    key_z = 0x29, key_x = 0x2A, key_slash = 0x32, key_underscore = 0x33,
    key_up = 0x3A, key_left = 0x3B, key_right = 0x3C, key_down = 0x3D,
    key_pad8 = 0x43, key_pad4 = 0x46, key_pad5 = 0x47, key_pad6 = 0x48, key_pad2 = 0x4B,
    key_shift = 0x70, key_ctrl = 0x74,
    no_key = 0xFF,
};

using Keys = std::array<uint8_t, 2>;   // either key acts; no_key fills

struct KeySetRow {
    Keys up, down, left, right, brake, repulsion;
    const char* pc_keys;  // the same keys by the PC's names (docs/keys.md), for a player to read
};

// The key sets, one row each.
constexpr KeySetRow kLeftHand = {{key_w, key_e}, {key_x, no_key}, {key_a, key_s}, {key_d, key_f}, {key_shift, no_key}, {key_ctrl, no_key},
                                 "W E / A S D F / X, Shift brake, Ctrl repulsion"};
constexpr KeySetRow kRightKeypad = {{key_pad8, no_key}, {key_pad2, key_pad5}, {key_pad4, no_key}, {key_pad6, no_key}, {key_down, no_key}, {key_left, no_key},
                                    "keypad 8 / 4 6 / 2 5, Down brake, Left repulsion"};
// X and Z join this set only when the other side is no human, because X is also the down key of
// kLeftHand.
constexpr KeySetRow kRightKeypadAlone = {{key_pad8, no_key}, {key_pad2, key_pad5}, {key_pad4, no_key}, {key_pad6, no_key}, {key_down, key_x}, {key_left, key_z},
                                         "keypad 8 / 4 6 / 2 5, Down or X brake, Left or Z repulsion"};
constexpr KeySetRow kRightCursor = {{key_up, no_key}, {key_down, no_key}, {key_left, no_key}, {key_right, no_key}, {key_slash, no_key}, {key_underscore, no_key},
                                    "cursor keys, / brake, right Shift repulsion"};
// Besides adding X and Z, this row gives slash and underscore the opposite roles to those in
// kRightCursor.
constexpr KeySetRow kRightCursorAlone = {{key_up, no_key}, {key_down, no_key}, {key_left, no_key}, {key_right, no_key}, {key_underscore, key_x}, {key_slash, key_z},
                                         "cursor keys, right Shift or X brake, / or Z repulsion"};

// key_direction by up + 2 down + 4 left + 8 right.
constexpr std::array<int16_t, 16> kKeyDirections = {0, 3, 7, 0, 5, 4, 6, 5, 1, 2, 8, 1, 0, 3, 7, 0};

// The bitmap holds eight codes per byte: key_w, 0x11, is bit 1 of byte 2. The filler is rejected
// first, as it would otherwise be looked up as bit 7 of byte 31.
bool held(const Context& ctx, uint8_t code) {
    if (code == no_key) return false;
    return (ctx.machine.key_state[code >> 3] >> (code & 7) & 1) != 0;
}

bool any_held(const Context& ctx, const Keys& keys) { return held(ctx, keys[0]) || held(ctx, keys[1]); }

// The left-hand set has a single row, so `alone` and the cursor setting matter only for the
// right-hand keys.
const KeySetRow& key_set_row(const Context& ctx, KeySet keys, bool alone) {
    if (keys == KeySet::left_hand_keys) return kLeftHand;
    const bool cursor = ctx.settings.controle_by_cursor == 0;  // stored 0 when on
    if (cursor) return alone ? kRightCursorAlone : kRightCursor;
    return alone ? kRightKeypadAlone : kRightKeypad;
}

HeldControls read_keys(const Context& ctx, const KeySetRow& row) {
    HeldControls c;
    c.direction = key_direction(any_held(ctx, row.up), any_held(ctx, row.down), any_held(ctx, row.left), any_held(ctx, row.right));
    c.brake = any_held(ctx, row.brake);
    c.repulsion = any_held(ctx, row.repulsion);
    return c;
}

// The key set a side's human plays with: the right-hand keys for the right side unless the
// controls are exchanged.
KeySet human_key_set(const Context& ctx, int player) {
    const bool normal = ctx.settings.controler == 1;
    // With controls exchanged, player 0 compares true with false and gets the left-hand keys,
    // while player 1 gets the right-hand ones. Two humans therefore never share a set.
    return (player == 0) == normal ? KeySet::right_hand_keys : KeySet::left_hand_keys;
}

}  // namespace

int16_t key_direction(bool up, bool down, bool left, bool right) {
    // Up and right give 1 + 8 = 9, whose entry is 2, up-right. Up, down and left give 7, whose
    // entry is 5: the vertical pair cancels and left remains.
    return kKeyDirections[static_cast<size_t>(up + 2 * down + 4 * left + 8 * right)];
}

void read_human_controls(Context& ctx, int player, KeySet keys) {
    const bool alone = !ctx.players[static_cast<size_t>(1 - player)].is_human;
    const HeldControls c = read_keys(ctx, key_set_row(ctx, keys, alone));
    PlayerControls& controls = ctx.physics.controls[static_cast<size_t>(player)];
    controls.direction = c.direction;
    controls.brake = c.brake ? 1 : 0;
    // Stored as exactly 0 or 1, because update_forces restarts its ramp whenever this value
    // differs from the last one, even between two nonzero values.
    controls.repulsion = c.repulsion ? 1 : 0;
}

std::vector<std::string> steering_keys(const Context& ctx) {
    std::vector<std::string> sides;
    for (int p : {1, 0}) {
        if (!ctx.players[static_cast<size_t>(p)].is_human) continue;
        const bool alone = !ctx.players[static_cast<size_t>(1 - p)].is_human;
        sides.push_back(std::string(p == 1 ? "left: " : "right: ") + key_set_row(ctx, human_key_set(ctx, p), alone).pc_keys);
    }
    return sides;
}

std::string steering_title(const Context& ctx) {
    std::string sides;
    for (const std::string& side : steering_keys(ctx)) sides += (sides.empty() ? "" : "; ") + side;
    if (sides.empty()) return "";
    std::string title = "KORVEL II - " + sides;
    if (ctx.settings.fast_mode != 0) title += " - Fast mode : on, Delete shows the match";
    return title;
}

// Asks for the playing-alone row whatever the other side is, and ignores exchanged controls; the
// cursor setting still chooses between keypad and cursor keys.
HeldControls program_key_controls(const Context& ctx) { return read_keys(ctx, key_set_row(ctx, KeySet::right_hand_keys, true)); }

int16_t highest_key_held(const Context& ctx) {
    constexpr int kHighest = 107;   // f10; the codes above it (SHIFT, CAPS, ...) are not reported
    constexpr int kTopGroup = kHighest >> 3;
    for (int group = kTopGroup; group >= 0; --group) {
        unsigned bits = ctx.machine.key_state[static_cast<size_t>(group)];
        // 107 is bit 3 of byte 13, so the mask is (2 << 3) - 1 = 15 and keeps codes 104 to 107.
        if (group == kTopGroup) bits &= (2u << (kHighest & 7)) - 1;   // codes up to kHighest
        if (group == 0) bits &= ~1u;                                   // ESC, code 0
        // Groups are searched from the top, so the first nonzero one holds the answer. With A
        // (0x1D) and S (0x1E) held, group 3 has bits 0x60, whose width is 7, giving 24 + 7 - 1 =
        // 30, the code of S.
        if (bits != 0) return static_cast<int16_t>(group * 8 + std::bit_width(bits) - 1);
    }
    return 0;
}

ProgramKeys program_keys(const Context& ctx) {
    // Most ticks no key is held at all: then nothing is asked for and kn is 0.
    if (!any_group_held(ctx.machine)) return {};
    return {program_key_controls(ctx), highest_key_held(ctx)};
}

void step_players(Context& ctx) {
    // With two humans no program will run, so the keys are not gathered for one.
    const bool programs = !ctx.players[0].is_human || !ctx.players[1].is_human;
    const ProgramKeys keys = programs ? program_keys(ctx) : ProgramKeys{};
    for (int p = 0; p < 2; ++p) {
        if (ctx.players[static_cast<size_t>(p)].is_human) {
            read_human_controls(ctx, p, human_key_set(ctx, p));
        } else {
            run_program(ctx, p, keys);
            // The system values and constants are not kept per side, so they are copied here,
            // before the other side's run can replace them.
            if (ctx.tape.keep_seen) [[unlikely]]
                ctx.tape.seen[static_cast<size_t>(p)] = {ctx.programs.system, ctx.programs.constants};
        }
    }
    // A separate loop, so that while either side decides, this function has not yet overwritten
    // the previous controls of the other.
    for (size_t p = 0; p < 2; ++p) {
        const PlayerControls& c = ctx.physics.controls[p];
        PreviousControls& before = ctx.programs.previous_controls[p];
        before.direction = c.direction;
        before.repulsion = c.repulsion != 0;
        before.brake = c.brake != 0;
    }
}

}  // namespace k2
