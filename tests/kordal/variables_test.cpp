#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kordal/variables.hpp"
#include "match/player_stepping.hpp"
#include "tests/kordal/kordal_fixture.hpp"

namespace {

using kordal_test::KordalTest;

TEST(MirrorDirection, SwapsLeftAndRight) {
    const int16_t expected[9] = {0, 5, 4, 3, 2, 1, 8, 7, 6};
    for (int16_t d = 0; d <= 8; ++d) EXPECT_EQ(k2::mirror_direction(d), expected[d]) << d;
    EXPECT_EQ(k2::mirror_direction(9), 5);       // brought into range by the formula
    EXPECT_EQ(k2::mirror_direction(256 + 1), 5); // only the low byte counts

    // Words a program may leave in di: the low byte taken as signed, the remainder truncated.
    struct Case {
        int16_t d, mirrored;
    };
    const std::vector<Case> cases = {
        {256, 6},     // nonzero with a zero low byte: mirrored as 0 would not be
        {-1, 7},      // low byte 0xFF is -1
        {127, -1},    // 13 - 127 leaves a negative remainder
        {-128, 6},    // low byte 0x80 is -128
        {200, 6},     // low byte 0xC8 is -56
        {-32768, 6},  // low byte 0
    };
    for (const Case& c : cases) EXPECT_EQ(k2::mirror_direction(c.d), c.mirrored) << c.d;
}

class FrameTest : public KordalTest {
protected:
    void SetUp() override {
        KordalTest::SetUp();
        auto& b = ctx().physics.bodies;
        b[0] = {300, -50, 20, 5, 0, 0};     // right player
        b[1] = {-400, 10, -7, 3, 0, 0};     // left player
        b[k2::kBall] = {100, 200, -30, 40, 0, 0};
    }
};

TEST_F(FrameTest, EachPlayerSeesTheFieldFromTheLeft) {
    struct Case {
        int player;
        std::vector<int16_t> seen;   // mx my vx vy ex ey fx fy bx by dx dy
    };
    const std::vector<Case> cases = {
        {0, {-300, -50, -20, 5, 400, 10, 7, 3, -100, 200, 30, 40}},
        {1, {-400, 10, -7, 3, 300, -50, 20, 5, 100, 200, -30, 40}},
    };
    for (const Case& c : cases) {
        run("@", c.player);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(ctx().programs.system[static_cast<size_t>(i)], c.seen[static_cast<size_t>(i)]) << c.player << " " << i;
        EXPECT_EQ(sys(k2::sv_ri), c.player);
    }
}

TEST_F(FrameTest, DirectionsAreMirroredForTheRightPlayerOnBothWays) {
    // di = 1 is toward the own +x: world -x (5) for the right player, +x (1) for the left.
    run("di=1@", 0);
    EXPECT_EQ(ctx().physics.controls[0].direction, 5);
    run("di=2@", 1);
    EXPECT_EQ(ctx().physics.controls[1].direction, 2);

    // The opponent's previous direction arrives in the opponent's own frame.
    ctx().programs.previous_controls[0] = {2, 0, 0};   // right player went +x -y in the world
    ctx().programs.previous_controls[1] = {8, 0, 0};
    run("@", 1);
    EXPECT_EQ(sys(k2::sv_di), 4);
    run("@", 0);
    EXPECT_EQ(sys(k2::sv_di), 8);
}

TEST_F(FrameTest, ProgramWithoutOutputsRepeatsTheOpponentMirrored) {
    ctx().programs.previous_controls[1] = {2, 1, 1};   // the left player braked and repelled
    run("@", 0);
    EXPECT_EQ(sys(k2::sv_bk), 0);
    EXPECT_EQ(sys(k2::sv_re), 0);
    const k2::PlayerControls& c = ctx().physics.controls[0];
    EXPECT_EQ(c.brake, 1);
    EXPECT_EQ(c.repulsion, 1);
    EXPECT_EQ(c.direction, 4);   // world +x -y mirrored to the right player's side

    ctx().programs.previous_controls[0] = {0, 0, 0};
    run("@", 1);
    EXPECT_EQ(sys(k2::sv_bk), 1);
    EXPECT_EQ(sys(k2::sv_re), 1);
    EXPECT_EQ(ctx().physics.controls[1].brake, 0);
    EXPECT_EQ(ctx().physics.controls[1].repulsion, 0);
}

TEST_F(KordalTest, MatchCountersAndSettingsAsProgramsSeeThem) {
    auto& m = ctx().match;
    m.clock = 4974;
    m.tick = 90;
    m.round_number = 65536 + 3;
    m.score = {4, 7};
    ctx().settings.fast_mode = 1;
    ctx().settings.wait_time = 5;
    ctx().machine.tick_count = 1234;
    run("@", 0);
    EXPECT_EQ(sys(k2::sv_ti), 99);
    EXPECT_EQ(sys(k2::sv_nc), 0);
    EXPECT_EQ(sys(k2::sv_ro), 3);
    EXPECT_EQ(sys(k2::sv_mp), 4);
    EXPECT_EQ(sys(k2::sv_ep), 7);
    EXPECT_EQ(sys(k2::sv_fm), 0);
    EXPECT_EQ(sys(k2::sv_dl), 5);
    EXPECT_EQ(sys(k2::sv_vs), 1234);
    run("x0=(ri==0)@", 0);
    EXPECT_EQ(x(0, 0), 0);
}

TEST_F(KordalTest, BothProgramsOfATickSeeTheSharedCountersAndTheirOwnSide) {
    ctx().players[0].is_human = false;
    ctx().players[1].is_human = false;
    const std::string watcher = "x0=mp x1=ep x2=ri x3=bk x4=re x5=di x6=ti x7=nc x8=ms @";
    load(watcher, 0);
    load(watcher, 1);
    ctx().match.score = {4, 7};
    ctx().match.clock = 4974;
    ctx().match.tick = 95;
    ctx().settings.max_score = 7;
    ctx().programs.previous_controls = {{{2, 1, 0}, {8, 0, 1}}};   // direction, repulsion, brake
    k2::step_players(ctx());
    struct Case {
        int player;
        std::vector<int16_t> seen;   // mp ep ri bk re di ti nc ms
    };
    const std::vector<Case> cases = {
        {0, {4, 7, 0, 0, 1, 8, 99, 5, 7}},   // the left side braked going +x +y: its own frame is the world's
        {1, {7, 4, 1, 1, 0, 4, 99, 5, 7}},   // the right side repelled going +x -y, mirrored
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.seen.size(); ++i) EXPECT_EQ(x(static_cast<int>(i), c.player), c.seen[i]) << c.player << " " << i;
    }
}

TEST_F(KordalTest, ScoreAndRoundLimitsFollowTheGameType) {
    ctx().settings.max_score = 7;
    ctx().settings.max_round = 50;
    ctx().settings.game_type = 1;
    run("x0=ms x1=mr @");
    EXPECT_EQ(x(0), 7);
    EXPECT_EQ(x(1), 50);
    ctx().settings.game_type = 0;
    run("x0=ms x1=mr @");
    EXPECT_EQ(x(0), 32767);
    EXPECT_EQ(x(1), 32767);
}

}  // namespace
