// The replay viewer's key decisions: every key code, short and long presses, releases.
#include <gtest/gtest.h>

#include "match/replay_viewer.hpp"

namespace k2 {
namespace {

constexpr int16_t kNone = replay_key_none;
// As the current key this counts as a release of the previous one, just like no key at all.
constexpr int16_t kOther = replay_key_other;

// One call of decide_replay_mode, with the state before and after it. A key that differs from
// prev_key is a new press, the same key is a hold, and kNone or kOther after a function key is its
// release. Codes 0 to 9 are f1 to f10. Modes 1 to 3 run backwards and 5 to 7 forwards, around 4
// for still.
struct Row {
    const char* what;
    // A hold is long only above 300: 300 is still short and 304, the next multiple of 4, is long.
    // While a key is down hold decides; on release prev_hold does, since the current hold is then
    // 0.
    int16_t key, hold, prev_key, prev_hold;  // codes and reported holds (multiples of 4)
    // saved is the mode a short f5 can resume, and before is the mode in force when f5, f9 or f10
    // went down. Releasing f5 after a long hold returns to before (7 in its row). After a short
    // one the mode becomes still, unless before was already still (4); then saved (2) resumes.
    int16_t mode, saved, before, wait;       // state before the decision
    // The wait stays within 1 to 10: ROLL UP lowers it by one, ROLL DOWN raises it by one, and at
    // either end it stays put.
    int16_t want_mode, want_saved, want_before, want_wait;
    bool want_log;
};

// saved and before start at distinctive values (11, 12) so that an unwanted change shows.
constexpr Row kRows[] = {
    {"f1 jumps to the start", 0, 0, kNone, 0, 6, 11, 12, 2, 0, 11, 12, 2, false},
    {"f2 fast rewind", 1, 8, 1, 4, 6, 11, 12, 2, 1, 11, 12, 2, false},
    {"f3 reverse", 2, 0, kNone, 0, 6, 11, 12, 2, 2, 11, 12, 2, false},
    {"f4 new press steps back", 3, 0, kNone, 0, 6, 11, 12, 2, 2, 11, 12, 2, false},
    {"f4 held short stays still", 3, 100, 3, 96, 2, 11, 12, 2, 4, 11, 12, 2, false},
    {"f4 held exactly 300 is short", 3, 300, 3, 296, 4, 11, 12, 2, 4, 11, 12, 2, false},
    {"f4 held long runs slow reverse", 3, 304, 3, 300, 4, 11, 12, 2, 3, 11, 12, 2, false},
    {"f5 new press in play pauses", 4, 0, kNone, 0, 6, 11, 12, 2, 4, 6, 6, 2, false},
    {"f5 new press while still", 4, 0, kOther, 0, 4, 11, 12, 2, 4, 11, 4, 2, false},
    {"f5 held keeps the mode before", 4, 40, 4, 36, 4, 6, 6, 2, 4, 6, 6, 2, false},
    {"f6 new press steps forward", 5, 0, kNone, 0, 4, 11, 12, 2, 6, 11, 12, 2, false},
    {"f6 held short stays still", 5, 200, 5, 196, 6, 11, 12, 2, 4, 11, 12, 2, false},
    {"f6 held long runs slow play", 5, 400, 5, 396, 4, 11, 12, 2, 5, 11, 12, 2, false},
    {"f7 play", 6, 0, kNone, 0, 4, 11, 12, 2, 6, 11, 12, 2, false},
    {"f8 fast forward", 7, 0, kNone, 0, 4, 11, 12, 2, 7, 11, 12, 2, false},
    {"f9 new press keeps the mode", 8, 0, kNone, 0, 7, 11, 12, 2, 8, 11, 7, 2, false},
    {"f9 held does not overwrite it", 8, 20, 8, 16, 8, 11, 7, 2, 8, 11, 7, 2, false},
    {"f10 new press memorises", 9, 0, kNone, 0, 2, 11, 12, 2, 9, 11, 2, 2, false},
    {"INS leaves the mode", replay_key_ins, 0, kNone, 0, 7, 11, 12, 2, 7, 11, 12, 2, false},
    {"DEL leaves the mode", replay_key_del, 0, kNone, 0, 3, 11, 12, 2, 3, 11, 12, 2, false},
    {"ROLL UP goes faster", replay_key_roll_up, 0, kNone, 0, 6, 11, 12, 5, 6, 11, 12, 4, false},
    {"ROLL UP stops at wait 1", replay_key_roll_up, 0, kNone, 0, 6, 11, 12, 1, 6, 11, 12, 1, false},
    {"ROLL DOWN goes slower", replay_key_roll_down, 0, kNone, 0, 6, 11, 12, 9, 6, 11, 12, 10, false},
    {"ROLL DOWN stops at wait 10", replay_key_roll_down, 0, kNone, 0, 6, 11, 12, 10, 6, 11, 12, 10, false},
    {"@ asks for the log", replay_key_at, 8, replay_key_at, 4, 6, 11, 12, 2, 6, 11, 12, 2, true},
    {"a leave key leaves", replay_key_leave, 0, kNone, 0, 6, 11, 12, 2, replay_leave, 11, 12, 2, false},
    {"f1 released", kNone, 0, 0, 40, 0, 11, 12, 2, 4, 11, 12, 2, false},
    {"f2 released short latches", kNone, 0, 1, 40, 1, 11, 12, 2, 1, 1, 12, 2, false},
    {"f2 released long stops", kNone, 0, 1, 304, 1, 11, 12, 2, 4, 1, 12, 2, false},
    {"f3 released short latches", kOther, 0, 2, 300, 2, 11, 12, 2, 2, 2, 12, 2, false},
    {"f3 released long stops", kNone, 0, 2, 304, 2, 11, 12, 2, 4, 2, 12, 2, false},
    {"f4 released stays still", kNone, 0, 3, 800, 3, 11, 12, 2, 4, 3, 12, 2, false},
    {"f5 released long resumes", kNone, 0, 4, 304, 4, 6, 7, 2, 7, 6, 7, 2, false},
    {"f5 released short pauses", kNone, 0, 4, 40, 4, 6, 6, 2, 4, 6, 6, 2, false},
    {"f5 released short resumes", kNone, 0, 4, 40, 4, 2, 4, 2, 2, 2, 4, 2, false},
    {"f6 released stays still", kNone, 0, 5, 800, 5, 11, 12, 2, 4, 5, 12, 2, false},
    {"f7 released short latches", kNone, 0, 6, 40, 6, 11, 12, 2, 6, 6, 12, 2, false},
    {"f7 released long stops", kNone, 0, 6, 304, 6, 11, 12, 2, 4, 6, 12, 2, false},
    {"f8 released short latches", kNone, 0, 7, 0, 7, 11, 12, 2, 7, 7, 12, 2, false},
    {"f8 released long stops", kNone, 0, 7, 400, 7, 11, 12, 2, 4, 7, 12, 2, false},
    {"f9 released goes back", kNone, 0, 8, 40, 8, 11, 3, 2, 3, 11, 3, 2, false},
    {"f10 released goes back", kOther, 0, 9, 40, 9, 11, 5, 2, 5, 11, 5, 2, false},
    {"INS released changes nothing", kNone, 0, replay_key_ins, 40, 7, 11, 12, 2, 7, 11, 12, 2, false},
    {"nothing held, nothing before", kNone, 0, kNone, 0, 5, 11, 12, 2, 5, 11, 12, 2, false},
};

TEST(ReplayControl, EveryRowOfTheTransitionTable) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        ReplayState state;
        state.key_code = row.key;
        // The decision multiplies the stored hold by four, so a row's 304 goes in as 76.
        state.hold = static_cast<int16_t>(row.hold / 4);
        state.prev_key_code = row.prev_key;
        state.prev_hold = row.prev_hold;
        state.saved_mode = row.saved;
        state.mode_before_key = row.before;
        // The decision changes the wait through its argument, so it gets a copy and the constant
        // table stays as it is.
        int16_t wait = row.wait;
        const ReplayDecision d = decide_replay_mode(state, row.mode, wait);
        EXPECT_EQ(d.mode, row.want_mode);
        EXPECT_EQ(state.saved_mode, row.want_saved);
        EXPECT_EQ(state.mode_before_key, row.want_before);
        EXPECT_EQ(wait, row.want_wait);
        EXPECT_EQ(d.append_log, row.want_log);
        // The current read becomes the previous one.
        EXPECT_EQ(state.prev_key_code, row.key);
        // Kept in the reported scale, four times the stored hold, because a later release is
        // judged against 300 by this value.
        EXPECT_EQ(state.prev_hold, row.hold);
    }
}

// A hold saturates at 10000 (reported 40000): a key held for minutes still counts as long.
TEST(ReplayControl, SaturatedHoldIsStillLong) {
    ReplayState state;
    state.key_code = 3;
    state.hold = 10000;
    state.prev_key_code = 3;
    state.prev_hold = 40000;
    int16_t wait = 1;
    // Four times 10000 is 40000, beyond a signed 16-bit integer, where it would wrap to -25536 and
    // count as short.
    EXPECT_EQ(decide_replay_mode(state, replay_slow_reverse, wait).mode, replay_slow_reverse);
    // The same state carries on with f4 as the previous key, so reading no key now is its release
    // and ends in still.
    state.key_code = replay_key_none;
    state.hold = 0;
    EXPECT_EQ(decide_replay_mode(state, replay_slow_reverse, wait).mode, replay_still);
}

}  // namespace
}  // namespace k2
