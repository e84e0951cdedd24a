/*
 * Plays whole matches with the built program and judges them by exit code, standard output,
 * standard error and the result file. The fixture fills a scratch directory with small bots, and
 * run_game starts the program there, so relative names in arguments and tables resolve inside it.
 * The first tests name two players on the command line; the later ones pass a match table with
 * "-@". A bare "-o" puts the summary lines on standard output, while "-o" with a name puts them in
 * that file, and summary_lines counts them in either place.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/ui/bot_fixture.hpp"

namespace {

using k2test::count_lines_with;
using k2test::ScratchDir;

// One summary line of the default format: both names in 10 columns, both goal counts in 5.
const std::regex kSummaryLine(R"(^ *\S+ gets +\d+ goals\. +\S+ gets +\d+ goals\.\r?$)");

int summary_lines(const std::string& text) {
    int n = 0;
    std::istringstream in(text);
    // regex_match must fit the whole line, so a summary with other text around it does not count.
    // getline takes off the \n but leaves a \r, which the pattern allows.
    for (std::string line; std::getline(in, line);) n += std::regex_match(line, kSummaryLine);
    return n;
}

// Each test gets a tree of its own. my_long_bot.kdl holds the Chaser program, so its matches are
// reported under "Chaser": the name comes from the header line, not from the file.
struct RoadTest : testing::Test {
    ScratchDir tree;
    void SetUp() override {
        tree.write("BOTS/CHASER.KDL", k2test::kChaserBot);
        tree.write("BOTS/PUSHER.KDL", k2test::kPusherBot);
        tree.write("BOTS/my_long_bot.kdl", k2test::kChaserBot);
    }
};

TEST_F(RoadTest, TwoProgramsPlayOneMatchAndPrintTheSummaryLine) {
    struct Case {
        const char* left;
        const char* right;
        const char* left_name;
        const char* right_name;
    };
    // The second case writes "bots" for the directory BOTS, so it also covers a host path in
    // another letter case. A null right_name leaves the right player's name unchecked.
    const Case cases[] = {
        {"BOTS/CHASER.KDL", "BOTS/PUSHER.KDL", "Chaser", "Pusher"},    // host form, relative
        {"bots/my_long_bot.kdl", "@:normal_3", "Chaser", nullptr},      // a long host name, a built-in
        {"@:easy_1", "@:Hard_A", "Drifter", "Korvel"},   // built-ins show their header names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " " + c.right);
        auto result = k2test::run_game({.arguments = {c.left, c.right, "-s+", "-f+", "-o"}, .directory = tree.path()});
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(summary_lines(result.out), 1) << result.out;
        // This counts lines, not occurrences, so both names can be on the one summary line and
        // still give 1 each.
        EXPECT_EQ(count_lines_with(result.out, std::string(c.left_name) + " gets"), 1) << result.out;
        if (c.right_name) {
            EXPECT_EQ(count_lines_with(result.out, std::string(c.right_name) + " gets"), 1) << result.out;
        }
    }
}

TEST_F(RoadTest, DosPathsAndTheOutputFileWork) {
    // Drive A: is the host's root, so the scratch tree has a DOS path of its own.
    const std::string dos_dir = "A:" + std::regex_replace(tree.path(), std::regex("/"), "\\\\");
    // The right player is given without its extension, which the program has to add.
    auto result = k2test::run_game({.arguments = {dos_dir + "\\BOTS\\CHASER.KDL", dos_dir + "\\BOTS\\PUSHER", "-s+", "-f+", "-oresult.txt"}, .directory = tree.path()});
    EXPECT_EQ(result.code, 0) << result.err;
    // With a file named, the summary must go there alone and not to standard output as well.
    EXPECT_EQ(summary_lines(result.out), 0) << result.out;
    EXPECT_EQ(summary_lines(k2test::read_text(tree / "result.txt")), 1);
}

TEST_F(RoadTest, AMissingProgramStopsWithTheNotFoundMessage) {
    auto result = k2test::run_game({.arguments = {"BOTS/NOBODY.KDL", "BOTS/PUSHER.KDL", "-s+", "-f+", "-o"}, .directory = tree.path()});
    EXPECT_EQ(result.code, 2);
    // The message shows the name with ".kdl" added to the extension already given, hence the
    // double ending.
    EXPECT_NE(result.err.find("NOBODY.KDL.kdl> が見つかりません。"), std::string::npos) << result.err;
    EXPECT_EQ(summary_lines(result.out), 0);
}

TEST_F(RoadTest, ATableOfTwentyMatchesWritesTwentyResults) {
    // A comment, an empty line and an option come before the matches. None of them may count as a
    // match or end the table.
    std::string table = "* a league of twenty matches\n\n-m4\n";
    const char* players[] = {"BOTS/CHASER.KDL", "BOTS/PUSHER", "@:easy_1", "@:normal_3", "@:hard_a"};
    int matches = 0;
    for (const char* left : players) {
        for (const char* right : players) {
            // Both loops walk the same array, so equal pointers mean the same entry. Five players
            // against the four others make 5 * 4 = 20 lines.
            if (left == right) continue;
            // The words after the second player must not disturb the match; they are there to be
            // counted in the echo. These lines end in \r\n and the ones above in \n, so both
            // endings are covered.
            table += std::string(left) + "  " + right + "   further words\r\n";
            ++matches;
        }
    }
    ASSERT_EQ(matches, 20);
    tree.write("league.txt", table);
    auto result = k2test::run_game({.arguments = {"-@league.txt", "-s+", "-f+", "-oresults.txt"}, .directory = tree.path()});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(count_lines_with(result.out, "further words"), 20) << result.out;  // the echo
    // Twenty lines in one file show that each match adds its result and does not replace the one
    // before.
    EXPECT_EQ(summary_lines(k2test::read_text(tree / "results.txt")), 20);
}

TEST_F(RoadTest, ATableWhoseResultFileIsFullEndsWithAFatalError) {
    tree.write("league.txt", "BOTS/CHASER.KDL BOTS/PUSHER.KDL\nBOTS/PUSHER.KDL BOTS/CHASER.KDL\n");
    // /dev/full can be opened, but writing to it fails with "No space left on device", so the
    // error comes up only when a result is written.
    auto result = k2test::run_game({.arguments = {"-@league.txt", "-s+", "-f+", "-o/dev/full"}, .directory = tree.path()});
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_NE(result.err.find("<A:\\DEV\\FULL> "), std::string::npos) << result.err;  // the name as the setting keeps it
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    // The program echoes a table line when it gets to it, so a missing echo of the second line
    // shows that the run stopped at the first failed write.
    EXPECT_EQ(count_lines_with(result.out, "BOTS/PUSHER.KDL BOTS/CHASER.KDL"), 0) << result.out;  // no second match
}

TEST_F(RoadTest, ATableEndsAtALineWithOnePlayer) {
    // The third line is a good match placed after the short one. One summary in all shows that the
    // table ended there and did not just skip a line.
    tree.write("short.txt", "BOTS/CHASER.KDL BOTS/PUSHER.KDL\nBOTS/CHASER.KDL\nBOTS/PUSHER.KDL BOTS/CHASER.KDL\n");
    auto result = k2test::run_game({.arguments = {"-@short.txt", "-s+", "-f+", "-o"}, .directory = tree.path()});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(summary_lines(result.out), 1) << result.out;
}

TEST_F(RoadTest, ARewindingTableRunsUntilEscIsHeld) {
    tree.write("forever.txt", "BOTS/CHASER.KDL BOTS/PUSHER.KDL\n-rewind\n");
    // ESC is pressed and never released, so it is still down whenever the program next looks at
    // it.
    tree.write("keys.txt", "wait 400\npress ESC\n");
    auto result = k2test::run_game({.arguments = {"-@forever.txt", "-s+", "-f+", "-o"}, .environment = {"KORVEL2_KEYS=keys.txt"}, .directory = tree.path()});
    EXPECT_EQ(result.code, 0) << result.err;
    // The table has a single match, so a second echo can only come after a rewind. How many rounds
    // fit in before ESC depends on the length of the matches, hence "at least".
    EXPECT_GE(count_lines_with(result.out, "CHASER.KDL BOTS/PUSHER.KDL"), 2) << result.out;
}

TEST_F(RoadTest, TheDiagnosticSwitchReportsMemoryBeforeEveryTableLine) {
    tree.write("two.txt", "* one comment\nBOTS/CHASER.KDL BOTS/PUSHER.KDL\n");
    // The switch is the single byte D2. The + after it is no hex digit, so it ends the escape and
    // is passed on as a character of its own.
    auto result = k2test::run_game({.arguments = {"-@two.txt", "-s+", "-f+", "-\xD2+"}, .directory = tree.path()});
    EXPECT_EQ(result.code, 0) << result.err;
    // Before each of the two lines and before the read that finds the end of the table.
    EXPECT_EQ(count_lines_with(result.out, " available memory "), 3) << result.out;
}

// Unlike a line with one player, which ends the table with code 0, these errors must give code 2:
// a table that does not exist, an unknown built-in name and a wrong extension.
TEST_F(RoadTest, TableErrorsAreFatal) {
    struct Case {
        const char* table;   // nullptr: no table file
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "対戦表ファイル <"},
        {"@:easy_b BOTS/PUSHER.KDL\n", "<@:easy_b> は不正なファイル名です。"},
        {"BOTS/CHASER.TXT BOTS/PUSHER.KDL\n", ".kdl 以外の拡張子は指定しないで下さい"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // bad.txt is written afresh for each case that has a table. none.txt is never written, so
        // the first case finds no file.
        if (c.table) tree.write("bad.txt", c.table);
        auto result = k2test::run_game({.arguments = {c.table ? "-@bad.txt" : "-@none.txt", "-s+", "-f+", "-o"}, .directory = tree.path()});
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

}  // namespace
