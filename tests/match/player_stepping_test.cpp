/*
 * Checks how held keys and loaded programs become each player's direction, repulsion and brake.
 * Most tests write a key bitmap into the machine state, make each side human or a program, run a
 * step and read the controls or the program's variables; one runs a single program directly.
 * Player 0 is the right side and player 1 the left. Human directions are in screen terms, while
 * programs get the key direction mirrored for the right side.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "match/player_stepping.hpp"
#include "tests/kordal/kordal_fixture.hpp"

namespace {

using kordal_test::KordalTest;

// PC-9801 scan codes used below.
enum : uint8_t {
    W = 0x11, E = 0x12, A = 0x1D, S = 0x1E, D = 0x1F, F = 0x20, Z = 0x29, X = 0x2A, SLASH = 0x32, UNDERSCORE = 0x33,
    UP = 0x3A, LEFT = 0x3B, RIGHT = 0x3C, DOWN = 0x3D, KP8 = 0x43, KP4 = 0x46, KP5 = 0x47, KP6 = 0x48, KP2 = 0x4B,
    SHIFT = 0x70, CTRL = 0x74, ESC = 0x00, F10 = 0x6B, CAPS = 0x71,
};

// Replaces the whole keyboard state, so keys of an earlier call count as released. Each scan code
// is one bit, in byte code / 8 at bit code % 8: KP6, 48h, is bit 0 of byte 9.
void hold(k2::Context& ctx, const std::vector<uint8_t>& keys) {
    ctx.machine.key_state.fill(0);
    for (uint8_t k : keys) ctx.machine.key_state[k >> 3] |= static_cast<uint8_t>(1 << (k & 7));
}

// The table covers all 16 combinations of the four keys. Directions run counterclockwise from 1
// for right, so 3 is up, 5 left and 7 down, with 0 for none. Up, down and right together give 1,
// since the vertical pair cancels.
TEST(KeyDirection, OppositeKeysCancelAndThreeKeysGiveTheUnpairedOne) {
    struct Case {
        bool up, down, left, right;
        int16_t direction;
    };
    const std::vector<Case> cases = {
        {false, false, false, false, 0}, {true, false, false, false, 3}, {false, true, false, false, 7},
        {false, false, true, false, 5}, {false, false, false, true, 1}, {true, false, false, true, 2},
        {true, false, true, false, 4}, {false, true, true, false, 6}, {false, true, false, true, 8},
        {true, true, false, false, 0}, {true, true, false, true, 1}, {true, true, true, false, 5},
        {true, false, true, true, 3}, {false, true, true, true, 7}, {true, true, true, true, 0}, {false, false, true, true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::key_direction(c.up, c.down, c.left, c.right), c.direction) << c.up << c.down << c.left << c.right;
}

class Stepping : public KordalTest {
protected:
    // Controls of `player` after one step with the keys held; both sides human unless `alone`.
    k2::PlayerControls controls(int player, const std::vector<uint8_t>& keys, bool alone = false) {
        ctx().players[0].is_human = player == 0 || !alone;
        ctx().players[1].is_human = player == 1 || !alone;
        // A side that is not human runs its program during the step, so the opponent gets one that
        // assigns nothing.
        if (alone) load("@", 1 - player);
        hold(ctx(), keys);
        k2::step_players(ctx());
        return ctx().physics.controls[static_cast<size_t>(player)];
    }
};

TEST_F(Stepping, KeySetsBySettingAndOpponent) {
    struct Case {
        const char* name;
        int player;
        int16_t controler;            // 1 normal, 0 exchanged
        int16_t controle_by_cursor;   // 0 on, 1 off
        bool alone;
        std::vector<uint8_t> keys;
        int16_t direction;
        uint8_t repulsion, brake;
    };
    // Slash and underscore swap roles with the opponent: against a human slash brakes and
    // underscore repels, against a program it is the reverse. Z and X work for the right player
    // only when alone; X is also the left hand's down key. In the first exchanged row W and X
    // cancel as up and down, so F gives direction 1.
    const std::vector<Case> cases = {
        {"left hand", 1, 1, 1, false, {W, D, SHIFT}, 2, 0, 1},
        {"left hand second keys", 1, 1, 1, false, {E, S, CTRL}, 4, 1, 0},
        {"left hand down", 1, 1, 1, false, {X}, 7, 0, 0},
        {"keypad", 0, 1, 1, false, {KP8, KP6, LEFT}, 2, 1, 0},
        {"keypad five is down", 0, 1, 1, false, {KP5, DOWN}, 7, 0, 1},
        {"keypad ignores Z and X against a human", 0, 1, 1, false, {Z, X}, 0, 0, 0},
        {"keypad alone takes Z and X", 0, 1, 1, true, {Z, X}, 0, 1, 1},
        {"cursor against a human", 0, 1, 0, false, {UP, RIGHT, SLASH}, 2, 0, 1},
        {"cursor against a human repels with underscore", 0, 1, 0, false, {UNDERSCORE, Z, X}, 0, 1, 0},
        {"cursor alone brakes with underscore", 0, 1, 0, true, {UNDERSCORE}, 0, 0, 1},
        {"cursor alone repels with slash or Z", 0, 1, 0, true, {SLASH}, 0, 1, 0},
        {"cursor alone X and Z", 0, 1, 0, true, {X, Z, DOWN, LEFT}, 6, 1, 1},
        {"exchanged right player takes the main keys", 0, 0, 1, false, {W, F, X, SHIFT, CTRL}, 1, 1, 1},
        {"exchanged left player takes the keypad", 1, 0, 1, false, {KP4, KP2}, 6, 0, 0},
    };
    for (const Case& c : cases) {
        ctx().settings.controler = c.controler;
        ctx().settings.controle_by_cursor = c.controle_by_cursor;
        const auto got = controls(c.player, c.keys, c.alone);
        EXPECT_EQ(got.direction, c.direction) << c.name;
        EXPECT_EQ(got.repulsion, c.repulsion) << c.name;
        EXPECT_EQ(got.brake, c.brake) << c.name;
    }
}

TEST_F(Stepping, ProgramsRunRightFirstAndSeeTheOtherSidesPreviousTick) {
    ctx().players[0].is_human = false;
    ctx().players[1].is_human = false;
    // The right program records what it saw of the left one, then turns; the left one copies.
    load("x0=di di=3 re=0 @", 0);
    load("x0=di @", 1);
    // Cleared so that the first read of di on either side is a known 0.
    ctx().programs.previous_controls = {};
    k2::step_players(ctx());
    EXPECT_EQ(x(0, 0), 0);
    EXPECT_EQ(x(0, 1), 0);   // the right side's turn of this tick is not seen yet
    k2::step_players(ctx());
    EXPECT_EQ(x(0, 1), 3);   // seen one tick late, in the right program's own frame
    // The left program assigns neither di nor re, so the values it saw pass through as its own
    // controls. A program's re=0 means repelling, hence repulsion 1 below.
    EXPECT_EQ(ctx().physics.controls[1].direction, 3);
    EXPECT_EQ(ctx().physics.controls[1].repulsion, 1);
    EXPECT_EQ(ctx().programs.previous_controls[0].direction, 3);
    EXPECT_EQ(ctx().programs.previous_controls[0].repulsion, 1);
}

TEST_F(KordalTest, ProgramsReadTheRightHandKeysWhateverTheirSide) {
    struct Case {
        int player;
        int16_t controle_by_cursor;
        std::vector<uint8_t> keys;
        // kd is the direction, kr and kb are 0 while repulsion or brake is held, and kn is one
        // held scan code or 0. With several keys held these rows expect the highest code below
        // 70h: UP 3Ah, SLASH 32h and F10 6Bh give F10. ESC has code 0, so kn cannot tell it from
        // no key.
        int16_t kd, kr, kb, kn;
    };
    const std::vector<Case> cases = {
        {1, 1, {}, 0, 1, 1, 0},
        {1, 1, {Z}, 0, 0, 1, Z},
        {1, 1, {KP6, X, ESC}, 1, 1, 0, KP6},
        {0, 1, {KP6}, 5, 1, 1, KP6},          // mirrored for the right player
        {1, 0, {UP, SLASH, F10}, 3, 0, 1, F10},
        {1, 0, {UNDERSCORE, CAPS}, 0, 1, 0, UNDERSCORE},   // CAPS (71h) lies beyond the codes reported
        {1, 1, {ESC}, 0, 1, 1, 0},                          // ESC alone: held, but never reported
        {1, 1, {0x68, SHIFT}, 0, 1, 1, 0x68},               // the first code of the top reported group
        {1, 1, {KP8}, 3, 1, 1, KP8},                        // a group only the upper half of the state holds
        {1, 0, {UP}, 3, 1, 1, UP},                          // the group both halves hold
    };
    for (const Case& c : cases) {
        ctx().settings.controle_by_cursor = c.controle_by_cursor;
        load("@", c.player);
        hold(ctx(), c.keys);
        k2::run_program(ctx(), c.player, k2::program_keys(ctx()));
        EXPECT_EQ(sys(k2::sv_kd), c.kd);
        EXPECT_EQ(sys(k2::sv_kr), c.kr);
        EXPECT_EQ(sys(k2::sv_kb), c.kb);
        EXPECT_EQ(sys(k2::sv_kn), c.kn);
    }
}

TEST_F(Stepping, BothProgramsOfATickReadTheSameKeysAndNoneOnceReleased) {
    ctx().players[0].is_human = false;
    ctx().players[1].is_human = false;
    load("x0=kn x1=kd x2=kb @", 0);
    load("x0=kn x1=kd x2=kb @", 1);
    ctx().settings.controle_by_cursor = 1;   // the keypad set
    // F10 has the highest code, so kn is F10 on both sides; a scan code is not mirrored, unlike
    // the direction from KP6.
    hold(ctx(), {KP6, DOWN, F10});
    k2::step_players(ctx());
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(x(0, p), F10) << p;
        EXPECT_EQ(x(1, p), p == 0 ? 5 : 1) << p;   // mirrored for the right program
        EXPECT_EQ(x(2, p), 0) << p;                // DOWN brakes
    }
    hold(ctx(), {});
    k2::step_players(ctx());
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(x(0, p), 0) << p;
        EXPECT_EQ(x(1, p), 0) << p;
        EXPECT_EQ(x(2, p), 1) << p;
    }
}

}  // namespace
