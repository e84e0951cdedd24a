// The debugger in scripted sessions: each transcript in debugger/ is the exact output of a
// session whose commands are its "(kdb) " lines, played on the fixture programs beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_path.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KORVEL2_SOURCE_DIR) / "tests/tools/lab/debugger";
const std::string kLab = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Session {
    std::string out, err;
    int code = -1;
};

// Runs `korvel2_lab ARGS` in `dir` with `input` on its standard input.
Session run_lab(const fs::path& dir, const std::string& args, const std::string& input) {
    const fs::path script = dir / "script.txt", out = dir / "out.txt", err = dir / "err.txt";
    std::ofstream(script, std::ios::binary) << input;
    const std::string command = "cd '" + dir.string() + "' && KORVEL2_VIDEO=none '" + kLab + "' " + args + " < script.txt > out.txt 2> err.txt";
    Session s;
    const int status = std::system(command.c_str());
    s.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    s.out = read_file(out);
    s.err = read_file(err);
    return s;
}

// A scratch copy of the fixture programs, so that a session may write files beside them.
fs::path scratch_copy(const std::string& name) {
    const fs::path dir = k2test::temp_path("debugger_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(kFixtures)) {
        if (entry.path().extension() == ".kdl") fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    return dir;
}

struct Transcript {
    const char* name;
    const char* stderr_holds;   // a text the game's own report puts on the standard error stream
};

class DebuggerTranscript : public ::testing::TestWithParam<Transcript> {};

TEST_P(DebuggerTranscript, ReplaysExactly) {
    const Transcript& t = GetParam();
    const std::vector<std::string> expected = lines_of(read_file(kFixtures / (std::string(t.name) + ".txt")));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected[0].rfind("# korvel2_lab ", 0), 0u) << "the first line names the arguments";
    std::string input;
    for (const std::string& line : expected) {
        if (line.rfind("(kdb) ", 0) == 0) input += line.substr(6) + "\n";
    }
    const fs::path dir = scratch_copy(t.name);
    const Session s = run_lab(dir, expected[0].substr(14), input);
    EXPECT_EQ(s.code, 0) << s.err;
    const std::vector<std::string> got = lines_of(s.out);
    for (size_t i = 1; i < expected.size() || i - 1 < got.size(); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(no more lines)";
        const std::string have = i - 1 < got.size() ? got[i - 1] : "(no more lines)";
        ASSERT_EQ(have, want) << t.name << ".txt line " << i + 1 << " is the first that differs";
    }
    if (t.stderr_holds[0] != '\0') {
        EXPECT_NE(s.err.find(t.stderr_holds), std::string::npos) << s.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, DebuggerTranscript,
                         ::testing::Values(Transcript{"forms", ""},
                                           Transcript{"breakpoints", ""},
                                           Transcript{"conditions", ""},
                                           Transcript{"rounds", ""},
                                           Transcript{"fork", ""},
                                           Transcript{"error", "faulty.kdl 4 : "},
                                           Transcript{"dump", ""},
                                           Transcript{"changed", ""}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What save writes is a match file that plays again to the same end, even after set changed
// the session's own match.
TEST(Debugger, SavedMatchVerifies) {
    const fs::path dir = scratch_copy("save");
    const Session debug = run_lab(dir, "debug nested.kdl striker.kdl --seed 4 -m2", "until 2:30\nset x0=7\nsave so_far.k2m\nquit\n");
    ASSERT_EQ(debug.code, 0) << debug.err;
    const Session verify = run_lab(dir, "verify so_far.k2m", "");
    EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
    const Session show = run_lab(dir, "show so_far.k2m", "");
    EXPECT_NE(show.out.find("suspended"), std::string::npos) << show.out;
}

// A match file opens at the point asked for.
TEST(Debugger, OpensAMatchFileAtARoundAndTick) {
    const fs::path dir = scratch_copy("file");
    ASSERT_EQ(run_lab(dir, "play striker.kdl chaser.kdl --seed 5 -m3 --save m.k2m", "").code, 0);
    const Session s = run_lab(dir, "debug m.k2m --round 2 --tick 7", "where\nquit\n");
    EXPECT_NE(s.out.find("round 2, tick 7, between ticks"), std::string::npos) << s.out;
}

}  // namespace
