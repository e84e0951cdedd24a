// The check of a program before it plays: each planted error is found with its line, its seat
// and a state that reaches it; the examples and the built-in opponents have nothing to report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kordal/messages.hpp"
#include "tests/support/file_text.hpp"
#include "tools/check/program_check.hpp"

namespace {

namespace fs = std::filesystem;
using k2::KordalMessage;
using k2::check::CheckOptions;
using k2::check::CheckReport;
using k2::check::Finding;
using k2::check::FindingKind;
using k2::check::Severity;

// Runs small programs, given as text, through the checker and compares the findings with what each
// text was built to provoke: errors at load, errors during play, errors in unreached blocks, and
// notes. Each test goes through check(), which turns the text into bytes and passes it on under
// the name bot.kdl, with options holding four opponents read from the source tree. Reports are
// judged by kind, line and message, and by the state and command line given to reproduce an error.
// The last tests turn to repeatability, to the shipped programs, which must give no finding at
// all, and to a program refused for its size.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

using k2test::read_file;

// The lab's exploration, with the built-ins it plays read from their sources (no data file).
CheckOptions test_options() {
    // Other options keep their defaults, so the tests also depend on the default seed and amount
    // of exploration.
    CheckOptions o;
    for (const char* name : {"easy_5", "normal_5", "hard_5", "hard_a"}) {
        k2::SideRecord side;
        // The path starts at the source directory built into the test; the player name below is
        // the bare name, such as easy_5.
        side.program_name = std::string(KORVEL2_SOURCE_DIR) + "/assets/opponents/" + name + ".kdl";
        side.source = bytes_of(read_file(side.program_name));
        side.info.player_name = name;
        o.opponents.push_back(side);
    }
    return o;
}

// The default argument is evaluated anew at each call, so a call without options reads the four
// opponent files again.
CheckReport check(const std::string& text, const CheckOptions& options = test_options()) {
    return k2::check::check_program(bytes_of(text), "bot.kdl", options);
}

TEST(Check, FindsEachPlantedErrorWithItsLineAndSeat) {
    struct Case {
        const char* name;
        std::string program;
        FindingKind kind;
        KordalMessage message;
        int line;
        // Compared exactly, so -1 is no wildcard: the report itself must say -1.
        int seat;   // -1 either
    };
    // 45 groups around the 1: one outer pair and 44 inner ones.
    const std::string deep = "(" + std::string(44, '(') + "1" + std::string(44, ')') + ")";
    const Case cases[] = {
        {"division only when the ball is level with me",
         ";player = Eq\ndi=((bx-mx)@(by-my))\nre=1\n(bx==mx)[{x0=(100/(bx-mx))}]\n@\n", FindingKind::run_error,
         KordalMessage::divide_by_zero, 4, -1},
        {"an error in the right seat only", ";player = Seat\ndi=((bx-mx)@(by-my))\n(ri==0)[{x1=(5/0)}]\n@\n",
         FindingKind::run_error, KordalMessage::divide_by_zero, 3, 0},
        {"groups nested too deep late in a round", ";player = Deep\ndi=1\n\n(nc>100)[{x0=" + deep + "}]\n@\n",
         FindingKind::run_error, KordalMessage::nest_too_deep, 4, -1},
        {"a subscript out of range for a far ball", ";player = Sub\nx0=(bx/100)\n(x0>9)[{y0=x(x0+9)}]\ndi=1\n@\n",
         FindingKind::run_error, KordalMessage::bad_subscript, 3, -1},
        {"a root of a negative distance", ";player = Root\nx0=(~(mx+1100))\ndi=1\n@\n", FindingKind::run_error,
         KordalMessage::negative_root, 2, -1},
        {"a block nested deeper than the loader takes", ";player = Braces\n" + std::string(39, '{') + "\n@\n" + std::string(39, '}'),
         FindingKind::load_error, KordalMessage::nest_too_deep, 2, -1},
        {"a brace never closed", ";player = Open\ndi=1\n(ti<5)[{re=0\n@\n", FindingKind::load_error,
         KordalMessage::unmatched_brace, 3, -1},
        {"a statement error in a block no state enters", ";player = Never\ndi=1\n(ti<0)[{x2=(5$5)}]\n@\n",
         FindingKind::unreached_error, KordalMessage::not_binary_operator, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckReport report = check(c.program);
        // Stops the whole test at the first case without an error, before front() is used on the
        // findings.
        ASSERT_TRUE(report.has_errors());
        // The planted error must be the first finding; later ones are not looked at.
        const Finding& f = report.findings.front();
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.seat, c.seat);
        EXPECT_EQ(f.text, k2::message_text(c.message));
        EXPECT_EQ(f.english, k2::message_text_english(c.message));
        // Only an error met during play has to come with a state that led to it.
        if (c.kind == FindingKind::run_error) {
            EXPECT_FALSE(f.state.empty());
        }
    }
}

TEST(Check, AnErrorMetInAMatchNamesADebugCommandLineAndTheTick) {
    const CheckReport report = check(";player = Late\ndi=((bx-mx)@(by-my))\n(nc==40)[{x0=(1/0)}]\n@\n");
    ASSERT_FALSE(report.findings.empty());
    const Finding& f = report.findings.front();
    EXPECT_EQ(f.line, 3);
    // Columns count from 1: "(nc==40)" fills 1 to 8, "[{x0=" 9 to 13 and "(1/0" 14 to 17, which
    // puts the ")" at 18.
    EXPECT_EQ(f.column, 18);   // where the game reports it: the ")" after the divisor
    EXPECT_NE(f.state.find("round 1 tick 40: "), std::string::npos) << f.state;
    // rfind from position 0 matches only at the start, so the command line must begin with this
    // text.
    EXPECT_EQ(f.reproduce.rfind("korvel2_lab debug -m3 bot.kdl ", 0), 0u) << f.reproduce;
    EXPECT_NE(f.reproduce.find(" --seed 1"), std::string::npos) << f.reproduce;
}

TEST(Check, NotesReadsBeforeAssignmentAndBlocksNeverEntered) {
    const CheckReport report = check(";player = Typo\nx0=(bx-mx)\ndi=(x1@(by-my))\nx2+=1 x3=(x3+1)\n(x0>5000)[{re=0}]\n@\n");
    EXPECT_FALSE(report.has_errors());
    // Exactly two findings also proves that x2 and x3, read only to update themselves, are not
    // reported.
    ASSERT_EQ(report.findings.size(), 2u);
    EXPECT_EQ(report.findings[0].kind, FindingKind::read_before_set);   // x1; not the counters x2, x3
    EXPECT_EQ(report.findings[0].line, 3);
    // The space after x1 keeps a longer name that begins with x1 from matching.
    EXPECT_NE(report.findings[0].english.find("x1 "), std::string::npos);
    EXPECT_EQ(report.findings[1].kind, FindingKind::never_entered);
    EXPECT_EQ(report.findings[1].line, 5);
    EXPECT_EQ(report.findings[1].severity, Severity::note);
}

TEST(Check, IsTheSameForTheSameSeed) {
    const std::string program = ";player = R\nx0=((bx-mx)/(_50))\ndi=1\n@\n";
    const CheckReport a = check(program), b = check(program);
    // Equal sizes are required first, since the loop indexes both lists by the length of one.
    ASSERT_EQ(a.findings.size(), b.findings.size());
    for (size_t i = 0; i < a.findings.size(); ++i) {
        EXPECT_EQ(a.findings[i].line, b.findings[i].line);
        EXPECT_EQ(a.findings[i].state, b.findings[i].state);
    }
    EXPECT_EQ(a.states, b.states);
}

TEST(Check, ReportsNothingForTheExamplesAndTheBuiltInOpponents) {
    // Built once and passed to each check, so the opponents are not read again for every file.
    const CheckOptions options = test_options();
    for (const char* folder : {"examples", "assets/opponents"}) {
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(KORVEL2_SOURCE_DIR) / folder)) {
            if (e.path().extension() != ".kdl") continue;
            SCOPED_TRACE(e.path().string());
            const CheckReport report = check(read_file(e.path()), options);
            EXPECT_TRUE(report.loaded);
            // Notes count here too: any finding fails the test, even where has_errors() would be
            // false.
            for (const Finding& f : report.findings) ADD_FAILURE() << f.line << ": " << f.english;
        }
    }
}

TEST(Check, AProgramTooHeavyToLoadIsAnError) {
    // 30003 bytes with the closing "@"; the size is to be the one finding, and the program must
    // not count as loaded.
    const CheckReport report = check(std::string(30002, '1') + "@");
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].kind, FindingKind::too_heavy);
    EXPECT_FALSE(report.loaded);
}

}  // namespace
