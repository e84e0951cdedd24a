// Child programs: commands through the shell, the interactive shell, the resident marker, quoting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos/child_process.hpp"
#include "tests/shell/test_support.hpp"

namespace {

using k2test::read_file;

TEST(ShellCommand, ReturnsTheExitCodeAndCarriesTheResidentMarker) {
    EXPECT_EQ(k2::run_shell_command("exit 3"), 3);
    EXPECT_EQ(k2::run_shell_command("true"), 0);
    // The shell kills itself with SIGTERM, signal 15. A child ended by a signal reports 128 plus
    // the signal number, so the expected result is 143, as a shell would give it.
    EXPECT_EQ(k2::run_shell_command("kill -TERM $$"), 128 + 15);
    // The escaped dollar sign leaves the expansion to the child's shell, and `test -n` exits with
    // 0 when the value is not empty.
    EXPECT_EQ(k2::run_shell_command("test -n \"$KORVEL2_RESIDENT\""), 0);
    EXPECT_FALSE(k2::resident_marker_present());  // only the children have it
}

// A child's variables reach it, and a reference to one gives its value as one word.
TEST(ShellCommand, VariablesReachTheChildAndAReferenceIsOneWord) {
    k2test::ScratchDir dir;
    std::string out = dir / "out";
    for (std::string value : std::vector<std::string>{"plain.kdl", "it's here.kdl", "$(touch " + (dir / "bad") + ")",
                                                      "a;b|c&d`e`\"f\"\\g", "-n", "two  words\n"}) {
        // `printf '%s'` adds no newline and repeats its format for each extra argument, so a
        // reference split into words would show: "two  words" would come out as "twowords".
        std::string command = "printf '%s' ";
        k2::append_variable_reference(command, "K2_VALUE");
        ASSERT_EQ(k2::run_shell_command(command + " > " + out, {{"K2_VALUE", value}}), 0) << value;
        EXPECT_EQ(read_file(out), value);
    }
    // This file would exist if the shell had run the `$(touch ...)` value instead of passing it on
    // as text.
    EXPECT_FALSE(k2test::fs::exists(dir / "bad"));
    // A variable of the same name as one of this process's is replaced, not doubled.
    ::setenv("K2_VALUE", "outer", 1);
    ASSERT_EQ(k2::run_shell_command("printf '%s' \"$K2_VALUE\" > " + out, {{"K2_VALUE", "inner"}}), 0);
    ::unsetenv("K2_VALUE");
    EXPECT_EQ(read_file(out), "inner");
}

// Runs `body` with the standard input replaced by `fd`.
template <typename Body>
void with_stdin(int fd, Body body) {
    // The duplicate keeps the real standard input open while `fd` stands in as descriptor 0. `fd`
    // itself stays the caller's to close.
    int saved = ::dup(STDIN_FILENO);
    ::dup2(fd, STDIN_FILENO);
    body();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

TEST(InteractiveShell, WithoutATerminalSaysSoAndReturns) {
    int null = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    // Starts as the opposite of the expected result, so the false must come from the call.
    bool ran = true;
    testing::internal::CaptureStderr();
    with_stdin(null, [&] { ran = k2::run_interactive_shell(); });
    std::string err = testing::internal::GetCapturedStderr();
    ::close(null);
    EXPECT_FALSE(ran);
    EXPECT_NE(err.find("シェル"), std::string::npos) << err;
}

TEST(InteractiveShell, RunsTheUsersShellOnTheTerminal) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The terminal side of the pair can be opened only after grantpt and unlockpt.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    k2test::ScratchDir dir;
    std::string shell = dir / "myshell";
    // The script writes its marker only when its standard input is a terminal, so the file's
    // content proves both the terminal and the marker.
    k2test::write_file(shell, "#!/bin/sh\n[ -t 0 ] && echo \"$KORVEL2_RESIDENT\" > " + (dir / "ran") + "\n");
    ::chmod(shell.c_str(), 0755);
    const char* old_shell = std::getenv("SHELL");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string saved = old_shell != nullptr ? old_shell : "";
    ::setenv("SHELL", shell.c_str(), 1);
    bool ran = false;
    with_stdin(terminal, [&] { ran = k2::run_interactive_shell(); });
    if (old_shell != nullptr) ::setenv("SHELL", saved.c_str(), 1);
    else ::unsetenv("SHELL");
    ::close(terminal);
    ::close(master);
    EXPECT_TRUE(ran);
    // The marker's value is the process id of the program that started the shell; the newline
    // comes from echo.
    EXPECT_EQ(read_file(dir / "ran"), std::to_string(::getpid()) + "\n");
}

}  // namespace
