// The built program as a process, headless: exit codes and the standard streams.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/shell/test_support.hpp"
#include "tests/support/run_game.hpp"

namespace {

using k2test::read_file;
using k2test::write_file;

using Outcome = k2test::RunResult;

// Every run made through this fixture has the scratch directory as its working directory, so bare
// names such as k.cfg and log refer to files in it.
class Program : public testing::Test {
protected:
    k2test::ScratchDir dir;

    // Runs the program in the scratch directory with `arguments`; `environment` as run_game takes it.
    Outcome run(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
        return k2test::run_game({.arguments = std::move(arguments), .environment = std::move(environment), .directory = dir.path()});
    }
};

TEST_F(Program, AHeadlessRunEndsWithCodeZeroAfterItsStartAndExitCommands) {
    // The doubled backslash puts the two characters \n into the file, separating two commands
    // within one setting; the plain \n ends the configuration line.
    write_file(dir / "k.cfg", "start_commands = echo start >> log\\necho again >> log\nexit_commands = echo exit >> log\n");
    Outcome r = run({"-ck"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(dir / "log"), "start\nagain\nexit\n");
    EXPECT_NE(r.err.find("KORVEL II version 1.14e / Apr 05 1995"), std::string::npos) << r.err;
    // The banner goes to stderr, so a normal run leaves stdout empty.
    EXPECT_EQ(r.out, "");
}

// The opening of a fatal message, used both to require one and to show that an ending was not
// fatal.
constexpr const char* kFatalHead = "\nThe program was terminated because of lack of memory or the following reason. \n";

// The streams are checked apart: the banner is on stderr and the usage text on stdout. Code 0 and
// the missing fatal head tell this ending from a fatal error, which gives code 2.
TEST_F(Program, AMalformedOptionShowsTheUsageScreenAndEndsWithCodeZero) {
    const std::vector<std::string> malformed[] = {{"-q"}, {"/b9"}, {"a.kdl", "b.kdl", "c.kdl"}, {"-cfoo", "-cbar"}};
    for (const std::vector<std::string>& arguments : malformed) {
        const std::string words = testing::PrintToString(arguments);
        Outcome r = run(arguments);
        EXPECT_EQ(r.code, 0) << words;
        EXPECT_NE(r.err.find("KORVEL II version 1.14e / Apr 05 1995"), std::string::npos) << words << r.err;
        EXPECT_EQ(r.err.find(kFatalHead), std::string::npos) << words;
        EXPECT_NE(r.out.find("list of available options"), std::string::npos) << words << r.out;
    }
    // No character set is asked for here, so the Japanese heading arrives as UTF-8 and can be
    // compared with the literal.
    Outcome keys = run({"-?"});
    EXPECT_EQ(keys.code, 0);
    EXPECT_NE(keys.out.find("ゲーム中に使用するキーの一覧"), std::string::npos) << keys.out;
}

TEST_F(Program, AMalformedConfigurationLineEndsWithCodeOneBeforeAnyCommandRuns) {
    write_file(dir / "my.cfg", "start_commands = echo start >> log\nexit_commands = echo exit >> log\nfast_mode = fast\n");
    Outcome r = run({"-cmy"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Error " + (dir / "my.cfg") + " 3 : コンフィグファイルの書式が間違っています。\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(k2test::fs::exists(dir / "log"));
}

// A fatal error about a file names it by the game's DOS path; the host path follows on a line of
// its own, unless the message shows it already.
TEST_F(Program, AFatalErrorAboutAFileNamesItsHostPathToo) {
    write_file(dir / "idle.kdl", "@");
    write_file(dir / "table.txt", "nobot.kdl idle.kdl\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;    // the end of the framed message
        std::string host_line;  // the line after it; "" for none
    };
    const Case cases[] = {
        {{"-s+", "-f+", "-o/dev/full", "idle.kdl", "idle.kdl"}, "<A:\\DEV\\FULL> に書き込めません: No space left on device",
         "host file: /dev/full\n"},
        {{"-@missing.txt", "-s+"}, "対戦表ファイル <missing.txt> がオープンできません。", "host file: " + (dir / "missing.txt") + "\n"},
        {{"-@table.txt", "-s+", "-f+"}, "<" + (dir / "nobot.kdl") + "> が見つかりません。", ""},
        {{"-s+", "-f+", "ace.kdl", "idle.kdl"}, "<ace.kdl.kdl> が見つかりません。", "host file: " + (dir / "ace.kdl") + "\n"},
        {{"-s+", "-f+", "idle.kdl", "nodir/ace"}, "\\nodir> が見つかりません。", "host file: " + (dir / "nodir") + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        Outcome r = run(c.arguments);
        EXPECT_EQ(r.code, 2);
        const size_t framed = r.err.find(c.message + " *** \n");
        ASSERT_NE(framed, std::string::npos) << r.err;
        const std::string after = r.err.substr(r.err.find('\n', framed) + 1);
        EXPECT_EQ(after.rfind("host file: ", 0) == 0, !c.host_line.empty()) << r.err;
        if (!c.host_line.empty()) {
            EXPECT_EQ(after.substr(0, c.host_line.size()), c.host_line) << r.err;
        }
    }
}

// The message repeats the name as it was typed, without .cfg. The code is 2 here, against 1 for a
// file that opens but is malformed.
TEST_F(Program, AConfigurationFileThatOpensNowhereIsFatal) {
    Outcome r = run({"-cnowhere"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(std::string(kFatalHead) + "*** コンフィグファイル <nowhere> がオープンできません *** \n"),
              std::string::npos)
        << r.err;
}

TEST_F(Program, ACopyStartedFromAnotherCopysChildRefusesBeforeItsStartCommands) {
    write_file(dir / "k.cfg", "start_commands = echo start >> log\nexit_commands = echo exit >> log\n");
    // run_environment first drops inherited KORVEL2_ variables and then applies this one, so the
    // value seen by the program is the one given here.
    Outcome r = run({"-ck.cfg"}, {"KORVEL2_RESIDENT=4242"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(std::string(kFatalHead) + "*** 既にメモリ上に KORVEL2 がいます *** \n"), std::string::npos) << r.err;
    EXPECT_FALSE(k2test::fs::exists(dir / "log"));  // neither the start nor the exit commands ran
    // Converted for the terminal, unless the bytes are asked for as they are.
    Outcome raw = run({"-ck.cfg"}, {"KORVEL2_RESIDENT=4242", "KORVEL2_CHARSET=sjis"});
    EXPECT_NE(raw.err.find("*** \x8A\xF9\x82\xC9"), std::string::npos) << raw.err;
}

// start_commands that start the program with the same configuration: the copy refuses at once,
// so there is one copy more, not copies without end.
TEST_F(Program, StartCommandsThatStartTheProgramStartOneCopyThatRefuses) {
    // The timeout bounds a copy that fails to refuse, and it would then record 124 instead of 2.
    // The quotes keep a program path with blanks in one piece.
    write_file(dir / "k.cfg", "start_commands = echo run >> log\\ntimeout 20 '" KORVEL2_BINARY
                              "' -ck > child.txt 2>&1; echo $? >> codes\n");
    Outcome r = run({"-ck"});
    EXPECT_EQ(r.code, 0);
    // A second "run" would mean that the copy had got as far as its own start commands. The single
    // 2 in codes is the copy's exit code, written by the first program's shell.
    EXPECT_EQ(read_file(dir / "log"), "run\n");
    EXPECT_EQ(read_file(dir / "codes"), "2\n");
}

TEST_F(Program, ACopyStartedByTheStartCommandsRefusesAndTheFirstGoesOn) {
    // The copy gets no -c option, and the test sets no KORVEL2_RESIDENT, so the refusal depends
    // neither on sharing a configuration nor on a marker from the test.
    write_file(dir / "k.cfg", "start_commands = '" KORVEL2_BINARY "' -f+ > child.txt 2>&1; echo $? > child_code\n");
    Outcome r = run({"-ck"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(dir / "child_code"), "2\n");
    EXPECT_NE(read_file(dir / "child.txt").find("*** 既にメモリ上に KORVEL2 がいます *** \n"), std::string::npos);
}

TEST_F(Program, SigtermEndsThroughTheExitPathsWithTheExitCommands) {
    // This run is given no working directory and so uses the test's own; the log and configuration
    // paths therefore have to be full ones.
    std::string log = dir / "log";
    write_file(dir / "k.cfg", "start_commands = echo start >> " + log + "\nexit_commands = echo exit >> " + log + "\n");
    k2test::GameProcess game({.arguments = {"-c" + (dir / "k.cfg")},
                              .environment = {"KORVEL2_CLOCK=real"},
                              .keys = "wait 1000000\n"});  // the menu waits for keys that never come
    // Once the start commands have run, the program is past its start-up.
    for (int i = 0; i < 6000 && read_file(log).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_file(log), "start\n");
    // The log line appears while the start command is still finishing. The pause gives the program
    // time to go on from there before the signal comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    game.send(SIGTERM);
    const Outcome ended = game.finish();
    // Signal 0 means the process exited by itself: SIGTERM was turned into an ordinary ending with
    // code 0, and the exit commands had their turn. Killed outright, it would report the signal
    // and leave code at -1.
    ASSERT_EQ(ended.signal, 0) << "ended by signal " << ended.signal;
    ASSERT_FALSE(ended.timed_out);
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(read_file(log), "start\nexit\n");
}

}  // namespace
