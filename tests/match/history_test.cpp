/*
 * Tests the recording of a round and the stepping through it on replay. The recording side takes
 * body positions and clock readings from a context and stores them in per-tick position slots and
 * coarser clock slots, with a prefill laid down for the time before play. The replay side decides
 * from the setting and the round's outcome whether to show the recording, then picks the next slot
 * for each viewer mode. Both sides meet in the match tick: it selects the slot being written, and
 * later marks the last slot the viewer may reach.
 */
#include <gtest/gtest.h>

#include <memory>

#include "match/display.hpp"
#include "match/history.hpp"
#include "match/replay_viewer.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"

namespace {

// Each test gets a new fixture object, so its context and history buffers are its own and nothing
// carries over between tests. The buffers exist before the body runs; a test that needs none must
// free them itself.
class History : public testing::Test {
protected:
    void SetUp() override { k2::allocate_history(ctx()); }
    k2::Context& ctx() { return *ctx_; }
    k2::HistoryState& hist() { return ctx_->history; }
    void place(int body, int16_t x, int16_t y) {
        ctx_->physics.bodies[body].x = x;
        ctx_->physics.bodies[body].y = y;
    }
    std::unique_ptr<k2::Context> ctx_ = std::make_unique<k2::Context>();
};

TEST_F(History, AllocatesOncePerMatchAndFrees) {
    EXPECT_EQ(hist().timer.size(), static_cast<size_t>(k2::kTimerSlots));
    for (int i = 0; i < k2::kBodies; ++i) {
        EXPECT_EQ(hist().px[i].size(), static_cast<size_t>(k2::kHistorySlots));
        EXPECT_EQ(hist().py[i].size(), static_cast<size_t>(k2::kHistorySlots));
    }
    k2::free_history(ctx());
    EXPECT_FALSE(hist().allocated());
    // Clearing a vector would keep its storage, so a capacity of zero is what shows that the
    // memory was really given back.
    EXPECT_EQ(hist().px[2].capacity(), 0u);
}

// Four field units make one dot: column = (x + 1200) / 4 + 4 and row = (y + 600) / 4 + 66 give the
// values here. For x = 1199, 2399 / 4 truncates to 599, hence column 603.
TEST_F(History, RecordingFillsTheTickAndTwoSlotsAheadInScreenPositions) {
    place(0, 400, 0);       // column 404, row 216
    place(1, -1200, -600);  // column 4, row 66
    place(2, 1199, 599);    // truncating: column 603, row 365
    ctx().match.tick = 300;
    k2::record_positions(ctx());
    for (int slot = 300; slot <= 302; ++slot) {
        EXPECT_EQ(hist().px[0][slot], 404);
        EXPECT_EQ(hist().py[0][slot], 216);
        EXPECT_EQ(hist().px[1][slot], 4);
        EXPECT_EQ(hist().py[1][slot], 66);
        EXPECT_EQ(hist().px[2][slot], 603);
        EXPECT_EQ(hist().py[2][slot], 365);
    }
    // The neighbours on both sides must keep their zeros, which pins the write to exactly ticks
    // 300 to 302.
    EXPECT_EQ(hist().px[0][299], 0);
    EXPECT_EQ(hist().px[0][303], 0);
}

TEST_F(History, RecordingStaysInsideTheBuffers) {
    place(2, 100, 100);
    // A recording needs slots tick to tick + 2. From kHistorySlots - 2 the third would be index
    // kHistorySlots, one past the end, so the whole write is refused.
    for (int16_t tick : {int16_t{k2::kHistorySlots - 2}, int16_t{-1}, int16_t{32767}}) {
        ctx().match.tick = tick;
        k2::record_positions(ctx());   // must neither write nor crash (the sanitizers watch)
    }
    // The last tick of a round must still fit with both slots ahead of it.
    ctx().match.tick = k2::kLastRoundTick;
    k2::record_positions(ctx());
    EXPECT_EQ(hist().px[2][k2::kLastRoundTick + 2], k2::screen_column(100));

    k2::free_history(ctx());
    ctx().match.tick = 90;
    k2::record_positions(ctx());       // no history: nothing to do
    k2::record_clock(ctx(), 50);
    SUCCEED();
}

// Fast-mode ticks write only their own slot; at the round's end the recording must be the one
// three-slot recording of every tick would leave, whichever ticks were drawn (and so recorded in
// full) and wherever the round ended.
TEST(FastRecording, FinishedAsIfEveryTickWroteThreeSlots) {
    struct Case { const char* what; int first, last; int drawn_every; };  // drawn_every 0: none drawn
    const Case cases[] = {
        {"all fast", 90, 400, 0},
        {"one fast tick", 90, 90, 0},
        {"every 7th drawn", 90, 300, 7},
        {"the last drawn", 90, 91, 2},  // tick 90 drawn, 91 fast
        {"up to the last round tick", k2::kLastRoundTick - 20, k2::kLastRoundTick, 5},
        {"nothing recorded", 90, 89, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto full = std::make_unique<k2::Context>();
        auto fast = std::make_unique<k2::Context>();
        for (k2::Context* ctx : {full.get(), fast.get()}) {
            k2::allocate_history(*ctx);
            k2::prefill_history(*ctx);
        }
        // In the last case first exceeds last, so no tick is recorded and finish_recording must
        // leave the prefill as it was.
        for (int tick = c.first; tick <= c.last; ++tick) {
            for (k2::Context* ctx : {full.get(), fast.get()}) {
                ctx->match.tick = static_cast<int16_t>(tick);
                for (int b = 0; b < k2::kBodies; ++b) {
                    // The remainders keep x in -1200..1199 and y in -600..599, inside the field.
                    // Each body moves at its own pace, and y changes by at least 5 units a tick,
                    // more than one row, so a slot holding a neighbouring tick's position shows
                    // up.
                    ctx->physics.bodies[b].x = static_cast<int16_t>(tick * (b + 3) % 2400 - 1200);
                    ctx->physics.bodies[b].y = static_cast<int16_t>(tick * (b + 5) % 1200 - 600);
                }
            }
            k2::record_positions(*full);
            const bool drawn = c.drawn_every != 0 && (tick - c.first) % c.drawn_every == 0;
            if (drawn) k2::record_positions(*fast);
            else k2::record_tick_positions(*fast);
        }
        // With ticks 90 drawn and 91 fast, slot 92 still holds the position of tick 90 and slot 93
        // the prefill; both must end up with that of tick 91.
        k2::finish_recording(*fast);
        EXPECT_TRUE(fast->history.px == full->history.px);
        EXPECT_TRUE(fast->history.py == full->history.py);
    }
}

TEST_F(History, PrefillCoversSlotsZeroTo101AndClockSlotsZeroTo16) {
    // Sentinels just past each prefilled range catch a fill that runs one slot too far. The ranges
    // agree: a clock slot covers six ticks, and 101 / 6 = 16.
    hist().px[1][102] = -7;
    hist().timer[17] = -7;
    place(1, -400, 0);
    k2::prefill_history(ctx());
    for (int slot = 0; slot <= 101; ++slot) {
        ASSERT_EQ(hist().px[1][slot], 204) << slot;
        ASSERT_EQ(hist().py[1][slot], 216) << slot;
    }
    for (int slot = 0; slot <= 16; ++slot) ASSERT_EQ(hist().timer[slot], 100) << slot;
    EXPECT_EQ(hist().px[1][102], -7);
    EXPECT_EQ(hist().timer[17], -7);
}

TEST_F(History, ClockReadingGoesIntoTwoSlotsOfItsBlock) {
    // 96 / 6 = 16. The reading also goes one slot ahead, as positions do, and slot 18 must stay
    // untouched.
    ctx().match.tick = 96;   // block 16
    k2::record_clock(ctx(), 42);
    EXPECT_EQ(hist().timer[16], 42);
    EXPECT_EQ(hist().timer[17], 42);
    EXPECT_EQ(hist().timer[18], 0);
}

TEST(ReplayWanted, FollowsReplayCaseAndTheRoundsOutcome) {
    struct Case {
        int16_t replay_case;
        bool right_goal, left_goal, time_up;
    };
    const Case cases[] = {
        {1, true, true, true},     // always
        {2, false, false, false},  // off
        {3, false, true, false},   // left_win
        {4, true, false, false},   // right_win
        {5, true, true, false},    // not_even
    };
    auto ctx = std::make_unique<k2::Context>();
    for (const Case& c : cases) {
        ctx->settings.replay_case = c.replay_case;
        ctx->match.round_result = k2::round_right_scored;
        EXPECT_EQ(k2::replay_wanted(*ctx), c.right_goal) << c.replay_case;
        ctx->match.round_result = k2::round_left_scored;
        EXPECT_EQ(k2::replay_wanted(*ctx), c.left_goal) << c.replay_case;
        ctx->match.round_result = k2::round_time_up;
        EXPECT_EQ(k2::replay_wanted(*ctx), c.time_up) << c.replay_case;
    }
}

TEST(NextCount, EachModeStepsAndWrapsWithinTheRecording) {
    struct Case {
        int16_t mode, from, to;
    };
    // The recording spans slots 1 to 240, the tick set below. Leaving it lands on the far end
    // rather than wrapping by remainder: fast rewind from 3 gives 3 - 4 = -1 and so 240, not 239.
    const Case cases[] = {
        {k2::replay_jump_start, 120, 1},
        {k2::replay_fast_rewind, 120, 116},
        {k2::replay_fast_rewind, 3, 240},     // below slot 1: the last slot
        {k2::replay_reverse, 1, 240},
        {k2::replay_still, 77, 77},
        {k2::replay_play, 120, 121},
        {k2::replay_play, 240, 1},            // past the end: slot 1
        {k2::replay_fast_forward, 238, 1},
        {k2::replay_jump_memo, 120, 40},
        {k2::replay_memorise, 130, 130},
    };
    for (const Case& c : cases) {
        auto ctx = std::make_unique<k2::Context>();
        ctx->match.tick = 240;
        ctx->replay.memo_slot = 40;
        EXPECT_EQ(k2::next_count(*ctx, c.from, c.mode), c.to) << "mode " << c.mode;
    }
}

TEST(NextCount, MemoriseStoresTheSlot) {
    auto ctx = std::make_unique<k2::Context>();
    ctx->match.tick = 240;
    k2::next_count(*ctx, 130, k2::replay_memorise);
    EXPECT_EQ(ctx->replay.memo_slot, 130);
    // The jump ignores the slot it starts from: 200 plays no part in the result.
    EXPECT_EQ(k2::next_count(*ctx, 200, k2::replay_jump_memo), 130);
}

TEST(NextCount, SlowModesMoveOnEveryFourthCallAndSharePhaseWithOtherModes) {
    auto ctx = std::make_unique<k2::Context>();
    ctx->match.tick = 240;
    int16_t t = 100;
    int moves = 0;
    // Twelve calls are three full cycles of four, so t goes from 100 to 103 and the phase is back
    // where it began.
    for (int i = 0; i < 12; ++i) {
        const int16_t next = k2::next_count(*ctx, t, k2::replay_slow_play);
        moves += next - t;
        t = next;
    }
    EXPECT_EQ(moves, 3);
    // Three calls in another mode advance the phase too: the next slow call moves at once.
    for (int i = 0; i < 3; ++i) k2::next_count(*ctx, t, k2::replay_still);
    EXPECT_EQ(k2::next_count(*ctx, t, k2::replay_slow_reverse), t - 1);
}

TEST(NextCount, UnknownModeIsAnInternalFault) {
    auto ctx = std::make_unique<k2::Context>();
    ctx->match.tick = 240;
    // replay_leave is refused too, so a caller must act on it before asking for the next slot.
    for (int16_t mode : {int16_t{10}, int16_t{-1}, int16_t{k2::replay_leave}}) {
        // Reading the captured text ends the capture, so every mode needs a new one.
        testing::internal::CaptureStderr();
        EXPECT_THROW(k2::next_count(*ctx, 100, mode), k2::ProgramExit) << mode;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("(next_count) ***"), std::string::npos);
    }
}

}  // namespace

namespace {

TEST(AllocateHistory, ReportsFreeMemoryWithShowMemory) {
    auto ctx = std::make_unique<k2::Context>();
    testing::internal::CaptureStdout();
    k2::allocate_history(*ctx);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ctx->settings.show_memory = true;
    testing::internal::CaptureStdout();
    k2::allocate_history(*ctx);
    // rfind with position 0 tests for a prefix; the amount that follows is left unchecked because
    // it depends on the machine.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("\navailable memory ", 0), 0u);
}

}  // namespace
