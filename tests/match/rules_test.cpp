#include <gtest/gtest.h>
#include "tests/support/temp_path.hpp"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kordal/loader.hpp"
#include "match/display.hpp"
#include "match/history.hpp"
#include "match/physics.hpp"
#include "match/rules.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace {

std::unique_ptr<k2::Context> fresh_context() {
    auto ctx = std::make_unique<k2::Context>();
    k2::build_distance_tables(ctx->physics.distance);
    k2::install_retrace_handler(ctx->machine);   // the virtual clock counts the retraces waited for
    return ctx;
}

TEST(UpdateScore, GoalsTimeOutsAndDeuce) {
    struct Case {
        int16_t max_score, deuce;
        int8_t right, left;     // before
        int8_t result;
        int8_t right_after, left_after;
        bool deuce_flag;
        int even_rounds;
    };
    const Case cases[] = {
        {10, 1, 8, 8, k2::round_right_scored, 9, 8, false, 0},  // match point for the right
        {10, 1, 9, 8, k2::round_left_scored, 8, 8, true, 0},    // 9-9 brought back at once
        {10, 0, 8, 9, k2::round_right_scored, 9, 9, false, 0},  // no deuce: 9-9 stays
        {10, 0, 9, 9, k2::round_left_scored, 9, 10, false, 0},
        {10, 1, 8, 7, k2::round_time_up, 9, 8, false, 1},       // a time-out below match point
        {10, 1, 9, 7, k2::round_time_up, 9, 7, false, 1},       // at match point: unchanged
        {10, 1, 8, 8, k2::round_time_up, 8, 8, true, 1},        // a time-out at deuce level
        {1, 1, 0, 0, k2::round_time_up, 0, 0, true, 1},         // max_score 1: every time-out a deuce
        {1, 0, 0, 0, k2::round_time_up, 0, 0, false, 1},
        {1, 1, 0, 0, k2::round_left_scored, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        auto ctx = fresh_context();
        ctx->settings.max_score = c.max_score;
        ctx->settings.deuce = c.deuce;
        ctx->match.score = {c.right, c.left};
        ctx->match.goals = {c.right, c.left};
        ctx->match.round_result = c.result;
        k2::update_score(*ctx);
        const std::string label = std::to_string(c.right) + "-" + std::to_string(c.left) + " result " +
                                  std::to_string(c.result) + " max " + std::to_string(c.max_score);
        EXPECT_EQ(ctx->match.score[0], c.right_after) << label;
        EXPECT_EQ(ctx->match.score[1], c.left_after) << label;
        EXPECT_EQ(ctx->match.deuce_flag != 0, c.deuce_flag) << label;
        EXPECT_EQ(ctx->match.even_rounds, c.even_rounds) << label;
        // Goals count every goal, whatever deuce does to the score.
        const int scorer = c.result == k2::round_time_up ? -1 : c.result;
        EXPECT_EQ(ctx->match.goals[0], c.right + (scorer == 0 ? 1 : 0)) << label;
        EXPECT_EQ(ctx->match.goals[1], c.left + (scorer == 1 ? 1 : 0)) << label;
    }
}

TEST(GoalCheck, BallCentreStrictlyInsideAGoalZone) {
    struct Case {
        int16_t x, y;
        int8_t expected;
    };
    const Case cases[] = {
        {960, 0, k2::round_in_play},    {961, 0, k2::round_left_scored},
        {1200, 240, k2::round_left_scored}, {961, 241, k2::round_in_play},
        {961, -240, k2::round_left_scored}, {-960, 0, k2::round_in_play},
        {-961, 0, k2::round_right_scored},  {-1200, -241, k2::round_in_play},
        {0, 0, k2::round_in_play},
    };
    auto ctx = fresh_context();
    for (const Case& c : cases) {
        ctx->physics.bodies[k2::kBall].x = c.x;
        ctx->physics.bodies[k2::kBall].y = c.y;
        EXPECT_EQ(k2::goal_check(*ctx), c.expected) << c.x << ", " << c.y;
    }
}

TEST(GoalCheck, DiagnosticKeysScoreForTheRightOnlyWithShowMemory) {
    auto ctx = fresh_context();
    ctx->machine.key_state[0] = 0x0E;   // 1, 2, 3
    ctx->machine.key_state[8] = 0x1C;   // keypad 7, 8, 9
    EXPECT_EQ(k2::goal_check(*ctx), k2::round_in_play);
    ctx->settings.show_memory = true;
    EXPECT_EQ(k2::goal_check(*ctx), k2::round_right_scored);
    ctx->machine.key_state[8] = 0x0C;   // keypad 9 released
    EXPECT_EQ(k2::goal_check(*ctx), k2::round_in_play);
}

TEST(PaceFrames, FramesPerTickForEveryWaitTime) {
    // Eight calls in a row for each setting, from a fresh alternation.
    const std::vector<int> expected[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},   // 0
        {1, 1, 1, 1, 1, 1, 1, 1},   // 1
        {1, 1, 1, 2, 1, 1, 1, 2},   // 2: two frames on every 4th call
        {1, 2, 1, 2, 1, 2, 1, 2},   // 3: two frames on every 2nd call
        {2, 2, 2, 2, 2, 2, 2, 2},   // 4
        {3, 3, 3, 3, 3, 3, 3, 3},   {4, 4, 4, 4, 4, 4, 4, 4}, {5, 5, 5, 5, 5, 5, 5, 5},
        {6, 6, 6, 6, 6, 6, 6, 6},   {7, 7, 7, 7, 7, 7, 7, 7},
        {8, 8, 8, 8, 8, 8, 8, 8},   // 10: one tick per 8 frames
    };
    for (int w = 0; w <= 10; ++w) {
        auto ctx = fresh_context();
        std::vector<int> got;
        for (int i = 0; i < 8; ++i) got.push_back(k2::pace_frames(*ctx, w));
        EXPECT_EQ(got, expected[w]) << "wait_time " << w;
        // Paced ticks that take no time themselves wait exactly those frames.
        auto paced = fresh_context();
        const int before = paced->machine.tick_count.load();
        for (int i = 0; i < 8; ++i) k2::pace_tick(*paced, w);
        int frames = 0;
        for (int n : expected[w]) frames += n;
        EXPECT_EQ(paced->machine.tick_count.load() - before, frames) << "wait_time " << w;
    }
}

TEST(PaceFrames, OneAlternationServesTwoAndThree) {
    auto ctx = fresh_context();
    EXPECT_EQ(k2::pace_frames(*ctx, 2), 1);   // 1st
    EXPECT_EQ(k2::pace_frames(*ctx, 3), 2);   // 2nd: even
    EXPECT_EQ(k2::pace_frames(*ctx, 4), 2);   // not counted
    EXPECT_EQ(k2::pace_frames(*ctx, 2), 1);   // 3rd
    EXPECT_EQ(k2::pace_frames(*ctx, 2), 2);   // 4th
}

TEST(PaceTick, LateTicksAreCaughtUpByAtMostTwoTicks) {
    // wait_time 4 waits 2 frames. Retraces already counted when the tick's wait begins, and
    // what is left to the next tick.
    struct Case {
        int before, after;
    };
    const Case cases[] = {
        {0, 0},   // waits two frames, nothing left
        {1, 0},
        {2, 0},   // just in time
        {5, 3},   // late by 3: the next tick starts 3 frames in
        {6, 4},
        {7, 4},   // the debt is capped at two ticks' worth
        {40, 4},
    };
    for (const Case& c : cases) {
        auto ctx = fresh_context();
        ctx->machine.tick_byte.store(static_cast<uint8_t>(c.before));
        k2::pace_tick(*ctx, 4);
        EXPECT_EQ(ctx->machine.tick_byte.load(), c.after) << c.before;
    }
}

TEST(PaceTick, FastModeNeverWaitsAndStartsEveryTickAfresh) {
    auto ctx = fresh_context();
    ctx->machine.tick_byte.store(3);
    const uint16_t count = ctx->machine.tick_count.load();
    k2::pace_tick(*ctx, 0);
    EXPECT_EQ(ctx->machine.tick_byte.load(), 0);
    EXPECT_EQ(ctx->machine.tick_count.load(), count);   // no retrace waited for
}

TEST(UpdateClock, CostsMoreTheLessTheBodiesMove) {
    struct Case {
        int16_t move;    // x distance each body moved since the last update
        int cost;
    };
    const Case cases[] = {
        {0, 26},     // 5040 / (1 + 3 * 64)
        {24, 19},    // 5040 / (1 + 3 * 88)
        {144, 8},    // all three at full speed for 6 ticks: 5040 / 625
    };
    for (const Case& c : cases) {
        auto ctx = fresh_context();
        k2::allocate_history(*ctx);
        ctx->match.clock = 5000;
        ctx->match.tick = 96;
        for (auto& b : ctx->physics.bodies) b.x = c.move;
        k2::update_clock(*ctx, false);
        EXPECT_EQ(ctx->match.clock, 5000 - c.cost) << c.move;
        EXPECT_EQ(ctx->history.timer[16], 100) << c.move;   // the reading before the update
        EXPECT_EQ(ctx->history.timer[17], 100) << c.move;
        EXPECT_EQ(ctx->match.clock_ref[2][0], c.move);      // measured from here next time
    }
}

TEST(UpdateClock, NegativeClockIsRecordedAsZero) {
    auto ctx = fresh_context();
    k2::allocate_history(*ctx);
    ctx->match.clock = -20;
    ctx->match.tick = 600;
    k2::update_clock(*ctx, false);
    EXPECT_EQ(ctx->history.timer[100], 0);
}

}  // namespace

namespace {

// Row `row` (1-based) of the text layer as text, blanks squeezed out: the game font's double
// cells make "Deuce." read the same whatever the spacing.
std::string row_text(const k2::Context& ctx, int row) {
    const std::string dump = k2::text_dump(ctx.machine);
    size_t at = 0;
    for (int r = 1; r < row && at != std::string::npos; ++r) at = dump.find('\n', at) + 1;
    std::string line = dump.substr(at, dump.find('\n', at) - at);
    std::string out;
    for (char c : line) if (c != ' ') out += c;
    return out;
}

TEST(AnnounceDeuce, DeuceAndMatchPointSequences) {
    struct Step {
        int8_t result;
        const char* row14;   // blanks squeezed out
    };
    struct Case {
        int16_t max_score, deuce;
        int8_t right, left;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {10, 1, 8, 8,
         {{k2::round_right_scored, "MatchpointfortheRightplayer."},
          {k2::round_left_scored, "Deuce."},
          {k2::round_left_scored, "MatchpointfortheLeftplayer."},
          {k2::round_right_scored, "Deuce2."}}},
        {10, 0, 8, 9, {{k2::round_right_scored, "Matchpointforboththeplayer."}}},
        {1, 1, 0, 0, {{k2::round_time_up, "Matchpointforboththeplayer."}}},   // after "Deuce."
    };
    for (const Case& c : cases) {
        auto ctx = fresh_context();
        ctx->settings.max_score = c.max_score;
        ctx->settings.deuce = c.deuce;
        ctx->settings.fast_mode = 1;
        ctx->match.score = {c.right, c.left};
        for (const Step& step : c.steps) {
            k2::clear_screen(ctx->machine);
            ctx->match.round_result = step.result;
            k2::update_score(*ctx);
            k2::announce_deuce(*ctx);
            EXPECT_EQ(row_text(*ctx, 14), step.row14) << "max " << c.max_score << " result " << int{step.result};
        }
    }
}

TEST(AnnounceDeuce, EveryTimeOutAtZeroIsADeuceWithMaxScoreOne) {
    auto ctx = fresh_context();
    ctx->settings.max_score = 1;
    ctx->settings.fast_mode = 1;
    for (int n = 1; n <= 3; ++n) {
        ctx->match.round_result = k2::round_time_up;
        k2::update_score(*ctx);
        k2::announce_deuce(*ctx);
        EXPECT_EQ(ctx->match.deuce_count, n);
        EXPECT_EQ(ctx->match.score[0] + ctx->match.score[1], 0);
    }
}

}  // namespace

namespace {

TEST(RunRound, RoundReachingTheEndOfTheHistoryEndsAsTimeUp) {
    // Two programs that do nothing; the clock set far beyond what a round can use up, so only
    // the history's end can stop the round.
    auto ctx = fresh_context();
    ctx->settings.fast_mode = 1;
    const std::string program = k2test::temp_path("idle.kdl");
    std::ofstream(program) << "@\n";
    k2::load_program(*ctx, 0, program);
    k2::load_program(*ctx, 1, program);
    k2::allocate_history(*ctx);
    k2::start_round(*ctx);
    ctx->match.tick = static_cast<int16_t>(k2::kLastRoundTick - 10);
    ctx->match.clock = 32000;
    k2::run_round(*ctx);
    EXPECT_EQ(ctx->match.round_result, k2::round_time_up);
    EXPECT_EQ(ctx->match.tick, k2::kLastRoundTick);
    EXPECT_GT(ctx->match.clock, 0);
    // The last tick's position fills the two slots after it, inside the buffers.
    EXPECT_EQ(ctx->history.px[k2::kBall][k2::kLastRoundTick + 1],
              k2::screen_column(ctx->physics.bodies[k2::kBall].x));
}

TEST(StartRound, BodiesAtTheirMarksBallUpOrDownClockAt4974) {
    auto ctx = fresh_context();
    k2::allocate_history(*ctx);
    bool up = false, down = false;
    for (int round = 0; round < 40; ++round) {
        ctx->physics.bodies[0].vx = 300;   // left over from the previous round
        ctx->physics.touch_vx[2] = 99;
        k2::start_round(*ctx);
        const auto& b = ctx->physics.bodies;
        EXPECT_EQ(b[0].x, 400);
        EXPECT_EQ(b[1].x, -400);
        EXPECT_EQ(b[0].vx, 0);
        EXPECT_EQ(ctx->physics.touch_vx[2], 0);
        EXPECT_EQ(b[2].x, 0);
        EXPECT_EQ(b[2].vx, 0);
        const int speed = b[2].vy < 0 ? -b[2].vy : b[2].vy;
        EXPECT_GE(speed, 120);
        EXPECT_LE(speed, 719);
        up = up || b[2].vy < 0;
        down = down || b[2].vy > 0;
        EXPECT_EQ(ctx->match.tick, 90);
        EXPECT_EQ(ctx->match.clock, 4974);
        EXPECT_EQ(ctx->match.round_result, k2::round_in_play);
        EXPECT_EQ(ctx->match.round_number, round + 1);
        EXPECT_EQ(ctx->history.timer[15], 100);
        EXPECT_EQ(ctx->history.px[1][101], 204);
    }
    EXPECT_TRUE(up && down);
}

}  // namespace
