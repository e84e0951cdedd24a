// The replay viewer driven by key scripts: the memorised slot, wrapping at both ends, pause and
// resume with f5, the hold times of a long press by wait_time, ROLL DOWN, the case keys, and
// the internal faults.
#include <gtest/gtest.h>
#include "tests/support/temp_path.hpp"
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "match/history.hpp"
#include "match/replay_viewer.hpp"
#include "match/results.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/machine/keyboard.hpp"
#include "tests/match/display_fixture.hpp"
#include "tests/support/scratch_dir.hpp"

namespace k2 {
namespace {

using test::fresh_match;
using test::game_text;

// A recorded round of `ticks` ticks: every slot a distinct position, clock slot k reads k, so
// the clock shown in the replay tells the slot / 6.
std::unique_ptr<Context> recorded_round(int ticks) {
    auto ctx = fresh_match();
    allocate_history(*ctx);
    HistoryState& h = ctx->history;
    ctx->match.tick = static_cast<int16_t>(kFirstRoundTick + ticks);
    for (int s = 0; s <= ctx->match.tick + 2; ++s)
        for (int b = 0; b < kBodies; ++b) {
            h.px[b][s] = static_cast<int16_t>(100 + 150 * b + s % 100);
            h.py[b][s] = static_cast<int16_t>(100 + s % 200);
        }
    for (int k = 0; k < kTimerSlots; ++k) h.timer[k] = static_cast<int16_t>(k);
    return ctx;
}

// The clock the replay shows at column 38, row 3 of a text dump.
int dumped_clock(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    for (int row = 1; row <= 3 && std::getline(in, line);) ++row;
    // Three game-font digits take two columns each from column 38.
    std::string digits;
    for (int k = 0; k < 3; ++k) digits += line.at(37 + 2 * k);
    return std::stoi(digits);
}

std::string temp(const char* name) { return k2test::temp_path(name); }

TEST(Replay, ARoundOfOneHundredAndFiftyTicksMemorisesSlotFortyAndF9ShowsIt) {
    auto ctx = recorded_round(150);
    test::run_script(*ctx, "wait 10\npress F9\nwait 10\ndump " + temp("memo.txt") + "\nrelease F9\nwait 5\ntap ESC\n");
    show_replay(*ctx);
    EXPECT_EQ(ctx->replay.memo_slot, 40);  // tick 240 - 200
    EXPECT_EQ(dumped_clock(temp("memo.txt")), 40 / 6);
    EXPECT_EQ(ctx->match.tick, 330) << "the recording ends with 90 still ticks";
    const HistoryState& h = ctx->history;
    for (int b = 0; b < kBodies; ++b) {
        EXPECT_EQ(h.px[b][330], h.px[b][240]);
        EXPECT_EQ(h.py[b][339], h.py[b][240]);
    }
}

TEST(Replay, RewindingPastSlotOneWrapsToTheLastAndPlayingOnWrapsToOne) {
    auto ctx = recorded_round(150);
    test::run_script(*ctx,
                     "press F1\nwait 10\nrelease F1\nwait 5\n"   // slot 1, then still
                     "tap F4\nwait 10\n"                          // one step back: the last slot
                     "dump " + temp("wrap1.txt") + "\n"
                     "tap F6\nwait 10\n"                          // one step forward: slot 1
                     "dump " + temp("wrap2.txt") + "\ntap ESC\n");
    show_replay(*ctx);
    // The last slot lies in the still tail, which carries the last reading before the end.
    EXPECT_EQ(dumped_clock(temp("wrap1.txt")), 240 / 6 - 1);
    EXPECT_EQ(dumped_clock(temp("wrap2.txt")), 0);
    EXPECT_EQ(ctx->replay.shown_slot[0], 1);
    EXPECT_EQ(ctx->replay.shown_slot[1], 1);
}

TEST(Replay, AShortF5PausesAndASecondResumes) {
    auto ctx = recorded_round(300);
    test::run_script(*ctx, "wait 20\ntap F5\nwait 20\ndump " + temp("p1.txt") + "\nwait 40\ndump " + temp("p2.txt") +
                               "\ntap F5\nwait 60\ndump " + temp("p3.txt") + "\ntap ESC\n");
    show_replay(*ctx);
    const int p1 = dumped_clock(temp("p1.txt")), p2 = dumped_clock(temp("p2.txt")), p3 = dumped_clock(temp("p3.txt"));
    EXPECT_EQ(p1, p2) << "paused";
    EXPECT_GT(p3, p2 + 4) << "playing again";
}

// Holding f4: one step back on the press, still while the hold is short, slow reverse once the
// reported hold passes 300, still again on release. The hold grows faster at slower speeds so
// that the long press comes after about the same time, 19 to 24 frames.
TEST(Replay, F4HeldLongRunsSlowReverseAfterTheHoldTimeOfTheSpeed) {
    struct Case { int16_t wait_time; int first_long_read; };
    const Case cases[] = {{1, 20}, {2, 17}, {3, 14}, {5, 8}, {10, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("wait_time " + std::to_string(c.wait_time));
        auto ctx = fresh_match();
        ctx->settings.wait_time = c.wait_time;
        test::run_script(*ctx, "wait 100000\n");  // more to come: no ESC forced
        press_key(ctx->machine, 0x65);                      // f4
        int16_t mode = replay_play;
        for (int read = 1; read <= c.first_long_read + 3; ++read) {
            mode = replay_control(*ctx, mode);
            const int16_t want = read == 1 ? replay_reverse : read < c.first_long_read ? replay_still : replay_slow_reverse;
            ASSERT_EQ(mode, want) << "read " << read;
        }
        release_key(ctx->machine, 0x65);
        EXPECT_EQ(replay_control(*ctx, mode), replay_still);
    }
}

TEST(Replay, RollDownSlowsToOneTickPerEightFramesAndIsForgottenAfterwards) {
    auto ctx = recorded_round(600);
    ctx->settings.wait_time = 2;
    test::run_script(*ctx, "press F1\nwait 6\nrelease F1\nwait 4\n"
                           "press ROLLDOWN\nwait 80\nrelease ROLLDOWN\nwait 4\n"
                           "press F7\nwait 12\nrelease F7\nwait 388\ntap ESC\n");
    show_replay(*ctx);
    EXPECT_EQ(ctx->settings.wait_time, 2);
    const int last = std::max(ctx->replay.shown_slot[0], ctx->replay.shown_slot[1]);
    EXPECT_GE(last, 1 + 400 / 8 - 3);  // from slot 1, 400 frames at 8 frames a tick
    EXPECT_LE(last, 1 + 400 / 8 + 3);
}

TEST(Replay, WaitTimeZeroIsReplayedAtOne) {
    auto ctx = recorded_round(600);
    ctx->settings.wait_time = 0;
    test::run_script(*ctx, "press F1\nwait 6\nrelease F1\nwait 4\ntap F7\nwait 100\ntap ESC\n");
    show_replay(*ctx);
    EXPECT_EQ(ctx->settings.wait_time, 0);
    const int last = std::max(ctx->replay.shown_slot[0], ctx->replay.shown_slot[1]);
    EXPECT_GE(last, 95);
    EXPECT_LE(last, 105);
}

TEST(Replay, CaseKeysChangeReplayCaseForLaterRoundsAndTheLegendIsCleared) {
    auto ctx = recorded_round(100);
    ctx->settings.replay_case = 1;
    test::run_script(*ctx, "wait 10\ntap VF4\nwait 10\ntap ESC\n");
    show_replay(*ctx);
    EXPECT_EQ(ctx->settings.replay_case, 4);
    EXPECT_EQ(test::console_text(*ctx, 26, 1, 33), std::string(33, ' '));
}

// Every replay tick with @ held appends the round's log to k2replay.txt in the current directory.
TEST(Replay, HoldingAtAppendsTheLogOncePerTick) {
    namespace fs = std::filesystem;
    const k2test::ScratchDir scratch;
    const fs::path dir = scratch.path();
    auto ctx = recorded_round(100);
    ctx->files = make_host_files("", dir.string(), "/usr/bin/korvel2");  // the current directory
    ctx->settings.wait_time = 1;  // one tick a frame
    test::run_script(*ctx, "wait 10\npress AT\nwait 12\nrelease AT\nwait 10\ntap ESC\n");
    show_replay(*ctx);
    const auto size = fs::file_size(dir / kReplayLogName);
    const auto one = replay_log_text(*ctx).size();
    ASSERT_GT(one, 0u);
    EXPECT_EQ(size % one, 0u);
    EXPECT_GE(size / one, 11u);
    EXPECT_LE(size / one, 13u);
}

TEST(Replay, FaultsEndTheProgram) {
    struct Case { const char* what; void (*run)(Context&); };
    const Case cases[] = {
        {"position off the screen", [](Context& ctx) {
             ctx.history.px[2][5] = 609;
             h_draw_balls(ctx, 5);
         }},
        {"negative row", [](Context& ctx) {
             ctx.history.py[0][5] = -1;
             h_draw_balls(ctx, 5);
         }},
        {"replay_case 0", [](Context& ctx) { change_replay_case(ctx, 0); }},
        {"replay_case 6", [](Context& ctx) { change_replay_case(ctx, 6); }},
    };
    for (const Case& c : cases) {
        auto ctx = recorded_round(10);
        try {
            c.run(*ctx);
            ADD_FAILURE() << c.what << ": returned";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 2) << c.what;
        }
    }
    auto ctx = recorded_round(10);
    ctx->history.px[2][5] = 608;
    ctx->history.py[2][5] = 368;
    EXPECT_NO_THROW(h_draw_balls(*ctx, 5)) << "the last column and row still fit";
}

}  // namespace
}  // namespace k2
