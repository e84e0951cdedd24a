// The helpers the other tests stand on: a scratch directory that checks its making, and a run of
// a program with the environment, directory, key script and input it is given.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/run_game.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/x_display.hpp"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope, giving back the old value at its end.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~EnvironmentVariable() {
        if (old_.empty()) {
            ::unsetenv(name_);
        } else {
            ::setenv(name_, old_.c_str(), 1);
        }
    }

private:
    const char* name_;
    std::string old_;
};

TEST(ScratchDir, HasAnEightThreeNameAndGoesWithAllItHolds) {
    std::string path;
    {
        const k2test::ScratchDir dir;
        path = dir.path();
        EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex("k2[A-Za-z0-9]{6}"))) << path;
        dir.write("SUB/DEEP/A.TXT", "bytes");
        EXPECT_EQ(dir.read("SUB/DEEP/A.TXT"), "bytes");
        EXPECT_TRUE(fs::is_directory(path));
    }
    EXPECT_FALSE(fs::exists(path));
}

// A temporary directory where nothing can be made: the error names the call and its reason.
TEST(ScratchDir, ADirectoryThatCannotBeMadeThrowsWithItsReason) {
    const EnvironmentVariable tmpdir("TMPDIR", "/proc/self");
    try {
        const k2test::ScratchDir dir;
        FAIL() << "made " << dir.path();
    } catch (const std::system_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("mkdtemp /proc/self/k2XXXXXX"), std::string::npos) << what;
        EXPECT_NE(what.find(std::strerror(e.code().value())), std::string::npos) << what;
    }
}

// The environment a run sees, as `env` prints it, one variable a line.
std::vector<std::string> environment_seen(const std::vector<std::string>& changes) {
    const k2test::RunResult run = k2test::run_game({.environment = changes, .program = "/usr/bin/env"});
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool names(const std::vector<std::string>& lines, const std::string& name) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(name + "=", 0) == 0; });
}

// The test's own KORVEL2_ variables never reach the game; the rest of its environment does.
TEST(RunGame, TheEnvironmentIsTheTestsOwnWithoutItsGameVariables) {
    const EnvironmentVariable resident("KORVEL2_RESIDENT", "77");
    const EnvironmentVariable seed("KORVEL2_SEED", "9");
    const EnvironmentVariable other("K2TEST_OTHER", "kept");
    struct Case {
        const char* what;
        std::vector<std::string> changes;
        std::vector<std::string> present;
        std::vector<std::string> absent;   // names
    };
    const Case cases[] = {
        {"no changes", {}, {"KORVEL2_VIDEO=none", "KORVEL2_SEED=1", "K2TEST_OTHER=kept"}, {"KORVEL2_RESIDENT"}},
        {"a setting over the default", {"KORVEL2_SEED=5", "KORVEL2_VIDEO="}, {"KORVEL2_SEED=5", "KORVEL2_VIDEO="}, {}},
        {"a variable taken out", {"K2TEST_OTHER", "KORVEL2_SEED"}, {"KORVEL2_VIDEO=none"}, {"K2TEST_OTHER", "KORVEL2_SEED"}},
        {"the last of two settings holds", {"K2TEST_NEW=a", "K2TEST_NEW=b"}, {"K2TEST_NEW=b"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> seen = environment_seen(c.changes);
        for (const std::string& line : c.present) EXPECT_TRUE(has(seen, line)) << line;
        for (const std::string& name : c.absent) EXPECT_FALSE(names(seen, name)) << name;
        EXPECT_FALSE(has(seen, "K2TEST_NEW=a"));
    }
}

TEST(RunGame, TheKeyScriptInputAndDirectoryReachTheProgram) {
    const k2test::ScratchDir dir;
    const k2test::RunResult keys = k2test::run_game(
        {.arguments = {"-c", "cat \"$KORVEL2_KEYS\"; pwd; cat; echo err >&2; exit 3"},
         .directory = dir.path(),
         .keys = "wait 5\ntap A\n",
         .input = "typed\n",
         .program = "/bin/sh"});
    EXPECT_EQ(keys.code, 3);
    EXPECT_EQ(keys.out, "wait 5\ntap A\n" + dir.path() + "\ntyped\n");
    EXPECT_EQ(keys.err, "err\n");
    // Without input the program reads the end of its input at once; without keys it has none.
    const k2test::RunResult bare = k2test::run_game(
        {.arguments = {"-c", "echo \"[${KORVEL2_KEYS-none}]\"; cat"}, .program = "/bin/sh"});
    EXPECT_EQ(bare.code, 0);
    EXPECT_EQ(bare.out, "[none]\n");
}

TEST(RunGame, AProgramPastItsTimeoutIsKilled) {
    const k2test::RunResult run = k2test::run_game({.arguments = {"30"}, .timeout_seconds = 1, .program = "/bin/sleep"});
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_EQ(run.code, -1);
}

TEST(RunGame, AProgramThatCannotStartIsAnErrorWithItsReason) {
    try {
        k2test::run_game({.program = "/nonexistent/korvel2"});
        FAIL() << "started";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/korvel2"), std::string::npos) << e.what();
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

// Virtual X servers started side by side (as tests of several runs start them) each get a
// display of their own, answered by a server of the size asked; a display another server
// holds is never taken.
TEST(XServer, ServersStartedTogetherEachGetADisplayOfTheirOwn) {
    if (const std::string missing = k2test::missing_x_tool(); !missing.empty()) GTEST_SKIP() << missing;
    std::vector<std::unique_ptr<k2test::XServer>> servers;
    for (int i = 0; i < 4; ++i) servers.push_back(std::make_unique<k2test::XServer>(std::to_string(800 + 8 * i) + "x600x24"));
    std::vector<std::string> displays;
    for (size_t i = 0; i < servers.size(); ++i) {
        ASSERT_EQ(servers[i]->why_not(), "");
        displays.push_back(servers[i]->display());
        const std::string info = k2test::output_of("xdpyinfo -display " + servers[i]->display() + " 2>/dev/null || xwininfo -root -display " + servers[i]->display());
        EXPECT_NE(info.find(std::to_string(800 + 8 * i)), std::string::npos) << servers[i]->display() << ": " << info;
    }
    std::sort(displays.begin(), displays.end());
    EXPECT_EQ(std::adjacent_find(displays.begin(), displays.end()), displays.end()) << "two servers on one display";
}

}  // namespace
