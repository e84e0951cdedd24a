#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/child_process.hpp"
#include "tests/ui/selection_fixture.hpp"
#include "ui/file_list.hpp"
#include "ui/launch.hpp"

namespace {

using k2test::read_file;
using k2test::shell_quoted;

TEST(ExpandFileMacro, DollarCodes) {
    const std::string ref = "\"${KORVEL2_FILE}\"";
    struct Case {
        std::string command_template;
        std::string expanded;
    };
    const Case cases[] = {
        {"vi $f", "vi " + ref},
        {"less $F +G", "less " + ref + " +G"},
        {"echo $$ $x", "echo $ x"},   // "$" and any other character: that character
        {"cat $f $", "cat " + ref + " "},  // a final "$" is dropped
        {"vi \"$f\"", "vi \"${KORVEL2_FILE}\""},            // inside double quotes
        {"vi '$f'", "vi ''\"${KORVEL2_FILE}\"''"},            // inside single quotes
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::expand_file_macro(c.command_template), c.expanded) << c.command_template;
}

// However the template quotes "$f", the command gets the file's exact name as one argument and
// nothing in the name runs: `vi "$f"` on a program named $(touch PWNED).kdl touches nothing.
TEST(ExpandFileMacro, HostileNamesReachTheCommandAsOneArgumentInEveryQuoting) {
    k2test::ScratchDir dir;
    struct Template {
        const char* text;    // prints each argument it gets between < and >
        const char* before;  // what the command prints before the name inside its argument
    };
    const Template templates[] = {
        {"printf '<%s>' $f", ""},
        {"printf '<%s>' \"$f\"", ""},
        {"printf '<%s>' '$f'", ""},
        {"printf '<%s>' \"it's $f\"", "it's "},
        {"printf '<%s>' 'say \"$f'", "say \""},
        {"printf '<%s>' \"$$(printf '%s' $f)\"", ""},  // "$$" is the shell's "$"
        {"printf '<%s>' \"`printf '%s' $f`\"", ""},
        {"printf '<%s>' \\$f", ""},  // a backslash before $f does not take it apart
    };
    const std::string names[] = {
        "my bot.kdl", "a;b.kdl", "$(touch PWNED).kdl", "`touch PWNED`.kdl", "it's \"q\".kdl",
        "new\nline.kdl", "a && touch PWNED.kdl", "a|b.kdl", "*.kdl", "\x95\x5C\x83\x65.kdl",
        "\xE3\x83\x86\xE3\x82\xB9.kdl", "-n.kdl", "$HOME\\.kdl",
    };
    const std::string out = dir / "args";
    for (const Template& t : templates) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(t.text) + " on " + name);
            std::string command = "cd " + shell_quoted(dir.path()) + " && " + k2::expand_file_macro(t.text) + " > args";
            ASSERT_EQ(k2::run_shell_command(command, {{k2::kFileVariable, name}}), 0) << command;
            EXPECT_EQ(read_file(out), "<" + std::string(t.before) + name + ">");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "PWNED"));
}

// The launch keys on a directory holding a subdirectory and three programs, with a recording
// script as editor and viewer.
struct LaunchTest : k2test::SelectionFixture {
    std::string record() const { return tree / "record.txt"; }
    std::string recorder(const std::string& tag) const {
        return "printf '" + tag + " %s\\n' $f >>" + shell_quoted(record());
    }
    void SetUp() override {
        tree.write("MY BOTS/AAA.KDL", k2test::kChaserBot);
        tree.write("MY BOTS/BBB.KDL", k2test::kPusherBot);
        tree.write("MY BOTS/CCC.KDL", k2test::kChaserBot);
        tree.make_dir("MY BOTS/SUB");
    }
    void start(const std::string& keys) {
        make_context("MY BOTS", [&](k2::Settings& s) {
            s.editor = recorder("edit");
            s.view = recorder("view");
        });
        // The left side's list: *Human*, ..\, SUB\, AAA, BBB, CCC.
        run_screen("tap DOWN\nwait 2\ntap RETURN\nwait 20\n" + keys + "wait 5\n");
    }
};

TEST_F(LaunchTest, EditorAndViewerRunOnTheQuotedHostPathOfTheSelectedFile) {
    struct Case {
        const char* keys;
        const char* recorded;  // what the recording script wrote, the path being BBB's
    };
    const std::string bbb = (tree / "MY BOTS/BBB.KDL");
    const Case cases[] = {
        {"tap E\n", "edit"},
        {"tap F9\n", "edit"},
        {"press SHIFT\ntap RETURN\nrelease SHIFT\n", "edit"},
        {"tap V\n", "view"},
        {"press SHIFT\ntap E\nrelease SHIFT\n", "view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::filesystem::remove(record());
        start(std::string("tap DOWN\ntap DOWN\ntap DOWN\ntap DOWN\n") + c.keys);
        EXPECT_EQ(read_file(record()), std::string(c.recorded) + " " + bbb + "\n");
        EXPECT_EQ(ctx->selection.sides[1].selected, 4);
        EXPECT_EQ(ctx->selection.screen_state, k2::ScreenState::filer);  // SHIFT+RETURN stays
    }
}

TEST_F(LaunchTest, NothingRunsOnHumanADirectoryTheBuiltinsOrWithoutACommand) {
    struct Case {
        const char* keys;
    };
    const Case cases[] = {
        {"tap E\n"},                                     // *Human*
        {"tap DOWN\ntap DOWN\ntap E\ntap V\n"},          // SUB\ .
        {"tap RIGHT\nwait 5\ntap UP\nwait 5\ntap LEFT\nwait 20\ntap DOWN\ntap E\ntap V\n"},  // "@", easy_1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::filesystem::remove(record());
        start(c.keys);
        EXPECT_FALSE(std::filesystem::exists(record())) << read_file(record());
    }
    // An absent editor: E on a file runs nothing either.
    std::filesystem::remove(record());
    make_context("MY BOTS", [&](k2::Settings& s) { s.view = recorder("view"); });
    run_screen("tap DOWN\nwait 2\ntap RETURN\nwait 20\ntap DOWN\ntap DOWN\ntap DOWN\ntap E\nwait 5\n");
    EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST_F(LaunchTest, AnEditorThatRemovesTheFileLeavesTheSelectionAtItsPosition) {
    make_context("MY BOTS", [](k2::Settings& s) { s.editor = "rm $f"; });
    run_screen("tap DOWN\nwait 2\ntap RETURN\nwait 20\ntap DOWN\ntap DOWN\ntap DOWN\ntap DOWN\ntap E\nwait 5\n");
    EXPECT_FALSE(std::filesystem::exists(tree / "MY BOTS/BBB.KDL"));
    EXPECT_EQ(ctx->selection.sides[1].selected, 4);
    EXPECT_EQ(k2::compare_names_folded(ctx->players[1].file_name, "CCC"), 0) << ctx->players[1].file_name;
}

TEST_F(LaunchTest, BeforeAndAfterCommandsRunAroundTheEditor) {
    const std::string log = tree / "log.txt";
    make_context("MY BOTS", [&](k2::Settings& s) {
        s.editor = "echo editor >>" + shell_quoted(log);
        s.before_shell = "echo before >>" + shell_quoted(log);
        s.after_shell = "echo after >>" + shell_quoted(log);
    });
    run_screen("tap DOWN\nwait 2\ntap RETURN\nwait 20\ntap DOWN\ntap DOWN\ntap DOWN\ntap E\nwait 5\n");
    EXPECT_EQ(read_file(log), "before\neditor\nafter\n");
    EXPECT_TRUE(ctx->selection.background_dirty);
}

TEST_F(LaunchTest, ACopyOfTheProgramStartedFromTheEditorRefusesToRun) {
    const std::string code = tree / "code.txt";
    make_context("MY BOTS", [&](k2::Settings& s) {
        // The copy would play the file against itself at once; "$$?" is the shell's "$?".
        s.editor = shell_quoted(KORVEL2_BINARY) + " $f $f -s+ -f+ 2>/dev/null; echo $$? >" + shell_quoted(code);
    });
    run_screen("tap DOWN\nwait 2\ntap RETURN\nwait 20\ntap DOWN\ntap DOWN\ntap DOWN\ntap E\nwait 5\n");
    EXPECT_EQ(read_file(code), "2\n");
}

TEST_F(LaunchTest, ShiftHMakesTheClearedScreenTheMatchBackground) {
    make_context("MY BOTS");
    ctx->settings.back_ground = 1;
    // The shell escape has no terminal here: it says so and comes back at once.
    testing::internal::CaptureStderr();
    run_screen("tap H\nwait 5\ndump @plain\npress SHIFT\ntap H\nrelease SHIFT\nwait 5\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(k2test::count_lines_with(err, "(EXIT)"), 2) << err;
    EXPECT_EQ(ctx->settings.back_ground, 4);
    EXPECT_TRUE(ctx->selection.background_dirty);
    EXPECT_NE(dump("plain").find(k2test::wide("Start Game")), std::string::npos) << dump("plain");
}

}  // namespace
