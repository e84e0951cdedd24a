// The built program as a process, headless: exit codes and the standard streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/shell/test_support.hpp"

namespace {

using k2test::read_file;
using k2test::write_file;

struct Outcome {
    int code = -1;
    std::string out, err;
};

class Program : public testing::Test {
protected:
    k2test::ScratchDir dir;

    // Runs the program in the scratch directory with `arguments` (shell words) after `environment`.
    Outcome run(const std::string& arguments, const std::string& environment = "") {
        std::string command = "cd '" + dir.path() + "' && env -u KORVEL2_RESIDENT KORVEL2_VIDEO=none " + environment +
                              " '" KORVEL2_BINARY "' " + arguments + " > out.txt 2> err.txt < /dev/null";
        int status = std::system(command.c_str());
        Outcome result;
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file(dir / "out.txt");
        result.err = read_file(dir / "err.txt");
        return result;
    }
};

TEST_F(Program, AHeadlessRunEndsWithCodeZeroAfterItsStartAndExitCommands) {
    write_file(dir / "k.cfg", "start_commands = echo start >> log\\necho again >> log\nexit_commands = echo exit >> log\n");
    Outcome r = run("-ck");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(dir / "log"), "start\nagain\nexit\n");
    EXPECT_NE(r.err.find("KORVEL II version 1.14e / Apr 05 1995"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

constexpr const char* kFatalHead = "\nThe program was terminated because of lack of memory or the following reason. \n";

TEST_F(Program, AMalformedOptionShowsTheUsageScreenAndEndsWithCodeZero) {
    for (const char* arguments : {"-q", "/b9", "a.kdl b.kdl c.kdl", "-cfoo -cbar"}) {
        Outcome r = run(arguments);
        EXPECT_EQ(r.code, 0) << arguments;
        EXPECT_NE(r.err.find("KORVEL II version 1.14e / Apr 05 1995"), std::string::npos) << arguments << r.err;
        EXPECT_EQ(r.err.find(kFatalHead), std::string::npos) << arguments;
        EXPECT_NE(r.out.find("list of available options"), std::string::npos) << arguments << r.out;
    }
    Outcome keys = run("-?");
    EXPECT_EQ(keys.code, 0);
    EXPECT_NE(keys.out.find("ゲーム中に使用するキーの一覧"), std::string::npos) << keys.out;
}

TEST_F(Program, AMalformedConfigurationLineEndsWithCodeOneBeforeAnyCommandRuns) {
    write_file(dir / "my.cfg", "start_commands = echo start >> log\nexit_commands = echo exit >> log\nfast_mode = fast\n");
    Outcome r = run("-cmy");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Error " + (dir / "my.cfg") + " 3 : コンフィグファイルの書式が間違っています。\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(k2test::fs::exists(dir / "log"));
}

TEST_F(Program, AConfigurationFileThatOpensNowhereIsFatal) {
    Outcome r = run("-cnowhere");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(std::string(kFatalHead) + "*** コンフィグファイル <nowhere> がオープンできません *** \n"),
              std::string::npos)
        << r.err;
}

TEST_F(Program, ACopyStartedFromAnotherCopysChildRefusesBeforeItsStartCommands) {
    write_file(dir / "k.cfg", "start_commands = echo start >> log\nexit_commands = echo exit >> log\n");
    Outcome r = run("-ck.cfg", "KORVEL2_RESIDENT=4242");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(std::string(kFatalHead) + "*** 既にメモリ上に KORVEL2 がいます *** \n"), std::string::npos) << r.err;
    EXPECT_FALSE(k2test::fs::exists(dir / "log"));  // neither the start nor the exit commands ran
    // Converted for the terminal, unless the bytes are asked for as they are.
    Outcome raw = run("-ck.cfg", "KORVEL2_RESIDENT=4242 KORVEL2_CHARSET=sjis");
    EXPECT_NE(raw.err.find("*** \x8A\xF9\x82\xC9"), std::string::npos) << raw.err;
}

// start_commands that start the program with the same configuration: the copy refuses at once,
// so there is one copy more, not copies without end.
TEST_F(Program, StartCommandsThatStartTheProgramStartOneCopyThatRefuses) {
    write_file(dir / "k.cfg", "start_commands = echo run >> log\\ntimeout 20 '" KORVEL2_BINARY
                              "' -ck > child.txt 2>&1; echo $? >> codes\n");
    Outcome r = run("-ck");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(dir / "log"), "run\n");
    EXPECT_EQ(read_file(dir / "codes"), "2\n");
}

TEST_F(Program, ACopyStartedByTheStartCommandsRefusesAndTheFirstGoesOn) {
    write_file(dir / "k.cfg", "start_commands = '" KORVEL2_BINARY "' -f+ > child.txt 2>&1; echo $? > child_code\n");
    Outcome r = run("-ck");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(dir / "child_code"), "2\n");
    EXPECT_NE(read_file(dir / "child.txt").find("*** 既にメモリ上に KORVEL2 がいます *** \n"), std::string::npos);
}

TEST_F(Program, SigtermEndsThroughTheExitPathsWithTheExitCommands) {
    std::string log = dir / "log";
    write_file(dir / "k.cfg", "start_commands = echo start >> " + log + "\nexit_commands = echo exit >> " + log + "\n");
    write_file(dir / "keys.txt", "wait 1000000\n");  // the menu waits for keys that never come
    std::string config = "-c" + (dir / "k.cfg");
    std::string keys = "KORVEL2_KEYS=" + (dir / "keys.txt");
    std::vector<std::string> arguments = {"env", "-u", "KORVEL2_RESIDENT", "KORVEL2_VIDEO=none", "KORVEL2_CLOCK=real",
                                          keys, KORVEL2_BINARY, config};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&streams, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&streams, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "env", &streams, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&streams);
    // Once the start commands have run, the program is past its start-up.
    for (int i = 0; i < 6000 && read_file(log).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_file(log), "start\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(log), "start\nexit\n");
}

}  // namespace
