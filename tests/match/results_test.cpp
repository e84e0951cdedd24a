/*
 * Checks the text that reports a match and the two routes by which it leaves the program. Summary
 * and ReplayLog fill a fresh Context by hand and compare the strings returned by summary_text and
 * replay_log_text, so neither touches a file. ResultFiles then sends the same kinds of text
 * through write_summary and append_replay_log into a scratch directory, where line ends, appending
 * and open failures show. Throughout, index 0 is the right player and index 1 the left, while the
 * printed lines name the left one first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "match/history.hpp"
#include "match/results.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

// A decided match: the right program "RightBot" beat the human-free left program "LeftBot"
// 10 goals to 3 over 15 rounds, 2 of them even.
class Summary : public testing::Test {
protected:
    void SetUp() override {
        auto& right = ctx().players[0];
        right.player_name = "RightBot";
        right.composer_name = "Rai";
        right.file_name = "RBOT";
        right.weight = 299;   // 55 kg
        auto& left = ctx().players[1];
        left.player_name = "LeftBot";
        left.composer_name = "Lena";
        left.file_name = "ACE";
        left.weight = 999;
        // The left side gets a directory because $FL prints a whole path: A:\GAMES and ACE become
        // a:\games\ace.kdl, in lower case and with the extension added. $fL prints just the bare
        // name, padded to eight.
        ctx().selection.sides[1].selected = 3;
        ctx().selection.sides[1].drive = 1;
        ctx().selection.sides[1].dir_paths = {"A:\\GAMES"};
        auto& m = ctx().match;
        m.goals = {10, 3};
        m.even_rounds = 2;
        m.total_rounds = 15;
        // $R is the average over all rounds, even ones included: 650 / 15 = 43.33.
        m.rest_time_sum = 650;
        m.deuce_count = 1;
        ctx().settings.max_score = 10;
        ctx().settings.wait_time = 2;
    }
    // Goes through the settings, as a real match does, so the format stays set for later calls in
    // the same test.
    std::string expand(const char* format) {
        ctx().settings.format_str = format;
        return k2::summary_text(ctx(), now_);
    }
    k2::Context& ctx() { return *ctx_; }
    std::unique_ptr<k2::Context> ctx_ = std::make_unique<k2::Context>();
    // A fixed time keeps $d and $t repeatable, and its one-digit month, day, hour, minute and
    // second show the zero padding.
    k2::LocalDateTime now_{2026, 3, 7, 9, 5, 1};
};

TEST_F(Summary, DefaultFormatGivesOneLinePerMatch) {
    // An unset format selects the built-in line. That differs from an empty format, which expands
    // to nothing.
    ctx().settings.format_str.reset();
    EXPECT_EQ(k2::summary_text(ctx(), now_), "   LeftBot gets     3 goals.   RightBot gets    10 goals.\n");
}

// Values are right-aligned in fixed widths: ten for names, five for goals, three for $s and $w. An
// R or L after the code picks a side, w or l the winner or loser, so with 10 goals to 3 $Sw gives
// RIGHT and $Sl gives " LEFT".
TEST_F(Summary, EveryCodeWritesItsValueInItsForm) {
    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"$PR|$PL", "  RightBot|   LeftBot"},
        {"$CR|$CL", "       Rai|      Lena"},
        {"$fR|$fL", "    RBOT|     ACE"},
        {"$FL", "a:\\games\\ace.kdl"},
        {"$GR$GL", "   10    3"},
        {"$SR|$SL|$Sw|$Sl", "RIGHT| LEFT|RIGHT| LEFT"},
        {"$WR", "  55.00kg"},
        {"[$E][$T][$R][$D]", "[    2][   15][43.33][    1]"},
        {"$s$w", " 10  2"},
        {"$d $t$n", "2026/03/07 09:05:01\n"},
        {"$v", "1.14e / Apr 05 1995"},
        {"no code at all", "no code at all"},
        {"100% sure, %d %s $GR%n", "100% sure, %d %s    10%n"},   // literal text is never a format
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.format), c.expected) << c.format;
}

// Each result fills nine bytes: "  55.00kg" has two blanks, "121.25lbs" none, and "14.67" is
// followed by two characters of two bytes each in Shift-JIS. That is why the expected text is
// converted from UTF-8 first.
TEST_F(Summary, WeightFollowsWeightUnitAndIsUnknownForAHuman) {
    struct Case {
        int16_t unit;
        std::string expected;
    };
    const Case cases[] = {
        {0, "  55.00kg"},
        {1, "121.25lbs"},                          // 55 / 0.4536
        {2, "14.67" + k2::utf8_to_sjis("貫目")},   // 55 / 3.75
    };
    for (const Case& c : cases) {
        ctx().settings.weight_unit = c.unit;
        EXPECT_EQ(expand("$WR"), c.expected) << c.unit;
    }
    // Being human is tested before the unit. A unit outside 0 to 2 ends the program for a program
    // player, so 7 passes here only because it is never reached.
    ctx().players[0].is_human = true;
    ctx().settings.weight_unit = 7;   // not even looked at
    EXPECT_EQ(expand("$WR $FR"), "*unknown* *Human*");
}

TEST_F(Summary, UnknownWeightUnitIsFatal) {
    ctx().settings.weight_unit = 3;
    // Capturing keeps the expected message out of the test output and lets its text be checked.
    // The throw stands for the program's end, so the test process survives it.
    testing::internal::CaptureStderr();
    EXPECT_THROW(expand("$WL"), k2::ProgramExit);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(disp_weight) ***"), std::string::npos);
}

TEST_F(Summary, ScoreCodeIsZeroInNeverEnd) {
    // max_score is still 10 from SetUp, so the zero comes from the game type alone.
    ctx().settings.game_type = 0;
    EXPECT_EQ(expand("$s"), "  0");
}

// The message quotes what follows the offending "$", not the whole format. In "$GR $Pz" the first
// code is valid and expands, then z names no player, so "[Pz]" is shown.
TEST_F(Summary, MalformedFormatsStopWithTheRestOfTheFormat) {
    struct Case {
        const char* format;
        const char* quoted;   // what the message shows between the brackets
    };
    const Case cases[] = {
        {"goals $GR $", ""},        // "$" at the end
        {"$$PR", "$PR"},            // two in a row
        {"$x and more", "x and more"},
        {"$GR $Pz", "Pz"},          // a selector that names no player
        {"$G", "G"},                // a selector missing at the end
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        try {
            expand(c.format);
            // Not a fatal failure, so the loop goes on and the capture below is still closed.
            ADD_FAILURE() << c.format << " accepted";
        } catch (const k2::ProgramExit& ending) {
            EXPECT_EQ(ending.code, 2);
        }
        // Must run whether or not expand threw: googletest allows one stderr capture at a time,
        // and the next row starts a new one.
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string shown = "[" + std::string(c.quoted) + "]";
        EXPECT_NE(err.find(shown), std::string::npos) << c.format << ": " << err;
    }
}

// Lower-case w and l are decided by the result, upper-case R and L are fixed sides. On equal goals
// the right player wins only when strictly lighter, so 400 against 400 goes to the left.
TEST(WinnerIndex, MoreGoalsWinsAndEqualGoalsGoToTheLighterRightPlayer) {
    struct Case {
        int32_t right_goals, left_goals;
        int16_t right_weight, left_weight;
        int winner;
    };
    const Case cases[] = {
        {10, 3, 900, 100, 0},
        {3, 10, 100, 900, 1},
        {5, 5, 100, 900, 0},   // equal goals, right lighter
        {5, 5, 900, 100, 1},
        {5, 5, 400, 400, 1},   // equal weights: the left player
    };
    // One context serves all rows because each row overwrites every value it sets.
    auto ctx = std::make_unique<k2::Context>();
    for (const Case& c : cases) {
        ctx->match.goals = {c.right_goals, c.left_goals};
        ctx->players[0].weight = c.right_weight;
        ctx->players[1].weight = c.left_weight;
        EXPECT_EQ(k2::winner_index(*ctx, 'w'), c.winner);
        EXPECT_EQ(k2::winner_index(*ctx, 'l'), 1 - c.winner);
        EXPECT_EQ(k2::winner_index(*ctx, 'R'), 0);
        EXPECT_EQ(k2::winner_index(*ctx, 'L'), 1);
        // Selectors are case-sensitive: a capital W is no selector and gives -1, so callers must
        // check before using the result as an index.
        EXPECT_EQ(k2::winner_index(*ctx, 'W'), -1);
    }
}

// The last two digits decide first: 111 ends in 11 and takes "th", while 101 ends in 01 and takes
// "st".
TEST(RoundText, OrdinalSuffixByLastDigitExceptTheTeens) {
    const std::pair<int, const char*> cases[] = {
        {1, "1st round"},   {2, "2nd round"},   {3, "3rd round"},     {4, "4th round"},
        {11, "11th round"}, {12, "12th round"}, {13, "13th round"},   {21, "21st round"},
        {22, "22nd round"}, {101, "101st round"}, {111, "111th round"}, {112, "112th round"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(k2::round_text(n), text);
}

// A round of three ticks (90..92) with recorded positions, as the position log writes it.
class ReplayLog : public testing::Test {
protected:
    void SetUp() override {
        // The history has no buffers until this call, so it must come before the loops that fill
        // them.
        k2::allocate_history(ctx());
        ctx().players[0].player_name = "RightBot";
        ctx().players[1].player_name = "LeftBotWithALongName";
        auto& h = ctx().history;
        // Slots below 90 are filled too, since the log starts five slots before the round's first
        // tick.
        for (int t = 0; t < 96; ++t) {
            h.px[1][t] = static_cast<int16_t>(204 - t);   // left
            h.py[1][t] = 216;
            h.px[0][t] = 404;                             // right
            h.py[0][t] = static_cast<int16_t>(t);
            h.px[2][t] = 304;                             // ball
            h.py[2][t] = -5;
        }
        // The clock is recorded once per six ticks, so slot t reads timer[t / 6]: ticks 90 to 92
        // share timer[15], which is 85.
        for (int k = 0; k < 17; ++k) h.timer[k] = static_cast<int16_t>(100 - k);
        ctx().match.round_number = 2;
        // The tick counter stands one past the last recorded slot, so 92 is the last line logged.
        ctx().match.tick = 93;
    }
    k2::Context& ctx() { return *ctx_; }
    std::unique_ptr<k2::Context> ctx_ = std::make_unique<k2::Context>();
};

TEST_F(ReplayLog, RoundWithAGoalHasTheWinnerLineAndOneLinePerSlotFrom85) {
    ctx().match.round_result = k2::round_left_scored;
    const std::string log = k2::replay_log_text(ctx());
    // Names are fitted to ten characters: "LeftBotWithALongName" is cut to "LeftBotWit" and
    // "RightBot" gets two blanks in front.
    std::string expected = "\r\nLeftBotWit vs   RightBot\t\t2nd round\r\n"
                           "In this round , LeftBotWit won.\r\n";
    // Eight lines, 85 to 92. The first has L at 204 - 85 = 119, R at height 85 and time 100 - 85 /
    // 6 = 86, by integer division.
    for (int t = 85; t <= 92; ++t) {
        char line[128];
        std::snprintf(line, sizeof line, "\tL(%6d,%6d)  R(%6d,%6d)  B(%6d,%6d) time=%4d\r\n", 204 - t, 216, 404, t,
                      304, -5, 100 - t / 6);
        expected += line;
    }
    expected += "\r\n*** end of a round ***\r\n";
    EXPECT_EQ(log, expected);
}

TEST_F(ReplayLog, SuspendedOrEvenRoundHasNoWinnerLine) {
    for (int8_t result : {k2::round_suspended, k2::round_time_up}) {
        ctx().match.round_result = result;
        const std::string log = k2::replay_log_text(ctx());
        EXPECT_EQ(log.find("won."), std::string::npos);
        // rfind from position 0 is a starts-with test. The header running straight into the first
        // position line proves that nothing stands between them.
        EXPECT_EQ(log.rfind("\r\nLeftBotWit vs   RightBot\t\t2nd round\r\n\tL(", 0), 0u) << log;
    }
}

}  // namespace

namespace {

// A scratch directory that is the current directory of drive A: for one test.
class ResultFiles : public testing::Test {
protected:
    void SetUp() override {
        ctx().files = k2::make_host_files("", dir_, "/usr/bin/korvel2");
        ctx().players[0].player_name = "Right";
        ctx().players[1].player_name = "Left";
        ctx().match.goals = {2, 1};
        ctx().match.round_number = 1;
        ctx().match.round_result = k2::round_right_scored;
    }
    // Binary mode keeps the \r\n pairs visible. A file that does not exist reads as an empty
    // string, the same as an empty file.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    k2::Context& ctx() { return *ctx_; }
    std::unique_ptr<k2::Context> ctx_ = std::make_unique<k2::Context>();
    // Must stay declared before dir_, which is initialised from it; members are built in
    // declaration order.
    k2test::ScratchDir scratch_;
    const std::string dir_ = scratch_.path();
};

TEST_F(ResultFiles, SummaryLinesAreAppendedWithDosLineEnds) {
    ctx().settings.output_file = dir_ + "/results.txt";
    ctx().settings.format_str = "$PR $GR$n$PL $GL$n";
    k2::write_summary(ctx());
    // New goals between the calls tell the two entries apart, so an overwritten file would fail
    // the comparison.
    ctx().match.goals = {5, 0};
    k2::write_summary(ctx());
    EXPECT_EQ(read(dir_ + "/results.txt"),
              "     Right     2\r\n      Left     1\r\n     Right     5\r\n      Left     0\r\n");
}

// The same text keeps its plain \n here; the \r\n form belongs to the result file.
TEST_F(ResultFiles, SummaryWithoutAFileGoesToTheStandardOutput) {
    ctx().settings.output_file.reset();
    ctx().settings.output_result = true;
    testing::internal::CaptureStdout();
    k2::write_summary(ctx());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "      Left gets     1 goals.      Right gets     2 goals.\n");
}

TEST_F(ResultFiles, UnopenableResultFileIsFatal) {
    // The parent directories do not exist, and write_summary does not create them, so the open
    // fails.
    ctx().settings.output_file = dir_ + "/no/such/dir/results.txt";
    testing::internal::CaptureStderr();
    EXPECT_THROW(k2::write_summary(ctx()), k2::ProgramExit);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("<" + dir_ + "/no/such/dir/results.txt> "), std::string::npos) << err;
}

// The format is valid up to its final "$", yet none of the expanded part reaches the file: an
// error in the format leaves no partial line.
TEST_F(ResultFiles, MalformedFormatWritesNothing) {
    const std::string path = dir_ + "/results.txt";
    ctx().settings.output_file = path;
    ctx().settings.format_str = "$PR scored $GR goals $";
    testing::internal::CaptureStderr();
    EXPECT_THROW(k2::write_summary(ctx()), k2::ProgramExit);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read(path), "");
}

TEST_F(ResultFiles, ReplayLogGrowsByOneRoundPerCallInTheCurrentDirectory) {
    k2::allocate_history(ctx());
    // One past tick 90, so the round has a single tick. The positions are left unset, and only the
    // headers and the end marks are checked.
    ctx().match.tick = 91;
    k2::append_replay_log(ctx());
    ctx().match.round_number = 2;
    ctx().match.round_result = k2::round_suspended;
    k2::append_replay_log(ctx());
    const std::string log = read(dir_ + "/k2replay.txt");
    EXPECT_NE(log.find("\t\t1st round\r\nIn this round ,      Right won.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\t\t2nd round\r\n\tL("), std::string::npos) << log;
    size_t rounds = 0;
    // Counting the end marks shows that the second call kept the first round. Searching on from at
    // + 1 avoids finding the same mark again.
    for (size_t at = log.find("*** end of a round ***\r\n"); at != std::string::npos;
         at = log.find("*** end of a round ***\r\n", at + 1)) {
        ++rounds;
    }
    EXPECT_EQ(rounds, 2u);
}

// Unlike the result file, the replay log is optional: a failed open is passed over in silence, and
// the missing directory is not created.
TEST_F(ResultFiles, ReplayLogThatCannotBeOpenedIsSkipped) {
    k2::allocate_history(ctx());
    ctx().files = k2::make_host_files("", dir_ + "/gone", "/usr/bin/korvel2");
    EXPECT_NO_THROW(k2::append_replay_log(ctx()));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/gone"));
}

}  // namespace
