// The debugger in scripted sessions: each transcript in debugger/ is the exact output of a
// session whose commands are its "(kdb) " lines (given as a --batch file), played on the
// fixture programs beside it. Then what a reverse step reaches against the forward run, and the
// debugger's values against the trace's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_text.hpp"
#include "tests/support/temp_path.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KORVEL2_SOURCE_DIR) / "tests/tools/lab/debugger";
const std::string kLab = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab";

using k2test::read_file;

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

// Runs `korvel2_lab ARGS` in `dir` with `input` on its standard input, or with `input` as the
// command file of --batch.
Session run_lab(const fs::path& dir, const std::string& args, const std::string& input, bool batch = false) {
    const fs::path script = dir / "script.txt", out = dir / "out.txt", err = dir / "err.txt";
    std::ofstream(script, std::ios::binary) << input;
    const std::string command = "cd '" + dir.string() + "' && KORVEL2_VIDEO=none '" + kLab + "' " + args +
                                (batch ? " --batch script.txt < /dev/null" : " < script.txt") + " > out.txt 2> err.txt";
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
    const Session s = run_lab(dir, expected[0].substr(14), input, true);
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
                                           Transcript{"changed", ""},
                                           Transcript{"values", ""},
                                           Transcript{"watchpoints", ""},
                                           Transcript{"reverse", ""},
                                           Transcript{"reverse_error", ""},
                                           Transcript{"help", ""},
                                           Transcript{"next", ""}),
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

// The session's output cut at its prompts: block i is what command i printed.
std::vector<std::string> blocks_of(const std::string& out) {
    std::vector<std::string> blocks;
    std::string block;
    for (const std::string& line : lines_of(out)) {
        if (line.rfind("(kdb) ", 0) == 0) {
            blocks.push_back(block);
            block.clear();
        } else {
            block += line + "\n";
        }
    }
    blocks.push_back(block);
    return blocks;
}

struct ReverseCase {
    const char* name;
    const char* game;     // the players and options of the debug command line
    const char* start;    // where the steps start (goto)
    const char* follow;   // the side stepped through
    int steps;
};

class ReverseStep : public ::testing::TestWithParam<ReverseCase> {};

// Stepping forward N statements and back again: every stop a reverse step reaches shows the
// statement, the displays and the variables the forward run showed there, across runs and ticks.
TEST_P(ReverseStep, ReachesWhatTheForwardRunShowed) {
    const ReverseCase& c = GetParam();
    std::string commands = std::string("goto ") + c.start + "\ndisplay di\nstep " + c.follow + "\nvars all\nvars\n";
    for (int i = 0; i < c.steps; ++i) commands += "step\nvars all\nvars\n";
    for (int i = 0; i < c.steps; ++i) commands += "reverse-step\nvars all\nvars\n";
    const Session s = run_lab(scratch_copy(std::string("reverse_") + c.name), std::string("debug ") + c.game, commands + "quit\n", true);
    ASSERT_EQ(s.code, 0) << s.err;
    const std::vector<std::string> blocks = blocks_of(s.out);
    // Blocks: 0 the start, 1 goto, 2 display, then three a stop (the step and its two vars).
    const size_t first = 3, per = 3;
    ASSERT_EQ(blocks.size(), first + per * (2 * static_cast<size_t>(c.steps) + 1) + 1) << s.out;
    for (int i = 0; i < c.steps; ++i) {
        const size_t forward = first + per * static_cast<size_t>(c.steps - 1 - i);
        const size_t back = first + per * static_cast<size_t>(c.steps + 1 + i);
        for (size_t k = 0; k < per; ++k)
            ASSERT_EQ(blocks[back + k], blocks[forward + k]) << "reverse step " << i + 1 << ", block " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, ReverseStep,
                         ::testing::Values(ReverseCase{"striker", "striker.kdl chaser.kdl --seed 5 -m3", "1:19", "left", 40},
                                           ReverseCase{"chaser", "striker.kdl chaser.kdl --seed 5 -m3", "2:0", "right", 12},
                                           ReverseCase{"nested", "nested.kdl chaser.kdl --seed 2 -m2", "1:3", "left", 25}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// For 50 ticks drawn at random from a seeded match, every variable the trace shows of a program
// at the end of its run is what the debugger shows there, and between ticks after it.
TEST(Debugger, ValuesAreTheTracesAtFiftyRandomTicks) {
    const fs::path dir = scratch_copy("trace");
    ASSERT_EQ(run_lab(dir, "play striker.kdl chaser.kdl --seed 9 -m2 --save m.k2m", "").code, 0);
    ASSERT_EQ(run_lab(dir, "trace m.k2m --csv t.csv", "").code, 0);
    const std::vector<std::string> rows = lines_of(read_file(dir / "t.csv"));
    ASSERT_GT(rows.size(), 100u);
    auto cells = [](const std::string& row) {
        std::vector<std::string> out;
        std::stringstream in(row);
        for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
        return out;
    };
    const std::vector<std::string> header = cells(rows[0]);
    std::mt19937 pick(33);
    std::string commands;
    std::vector<std::pair<std::string, std::string>> expected;   // the print command, its value
    for (int n = 0; n < 50; ++n) {
        const std::vector<std::string> row = cells(rows[1 + pick() % (rows.size() - 1)]);
        const std::string round = row[0], tick = row[1];
        const std::string after = std::to_string(std::stoi(tick) + 1);
        for (const char* side : {"right", "left"}) {
            const std::string prefix = std::string(side) + ".";
            // At the end of the side's run in that tick, then between ticks after it.
            for (const std::string& stop : {"goto " + round + ":" + tick + "\nstep " + side + "\nfinish\n", "goto " + round + ":" + after + "\n"}) {
                commands += stop;
                for (size_t i = 0; i < header.size(); ++i) {
                    if (header[i].rfind(prefix, 0) != 0) continue;
                    const std::string print = "print " + std::string(side) + ":" + header[i].substr(prefix.size());
                    commands += print + "\n";
                    expected.emplace_back(print, header[i].substr(prefix.size()) + " = " + row[i]);
                }
            }
        }
    }
    const Session s = run_lab(dir, "debug m.k2m", commands + "quit\n", true);
    ASSERT_EQ(s.code, 0) << s.err;
    const std::vector<std::string> out = lines_of(s.out);
    size_t next = 0;
    for (size_t i = 0; i + 1 < out.size() && next < expected.size(); ++i) {
        if (out[i] != "(kdb) " + expected[next].first) continue;
        const std::string shown = out[i + 1].substr(0, out[i + 1].find("   ("));
        ASSERT_EQ(shown, expected[next].second) << expected[next].first << " (check " << next << ")";
        ++next;
    }
    EXPECT_EQ(next, expected.size()) << "every print was answered";
}

// Line breakpoints at full speed (probes in the decoded form) stop where the byte reader stops:
// the same session with a watchpoint on a variable no run changes, which makes every run go
// through the byte reader, shows the same stops.
TEST(Debugger, LineBreakpointsStopWhereTheByteReaderStops) {
    const std::string set = "break left:18 if bx>800\ntbreak right:7\nbreak left:13\ncondition 3 x3>100\n";
    const std::string run = "continue\ncontinue\ncontinue\nignore 1 2\ncontinue\ncontinue\ndelete 3\ngoto 2:0\ncontinue\n"
                            "info breakpoints\nquit\n";
    const fs::path dir = scratch_copy("probes");
    const Session fast = run_lab(dir, "debug striker.kdl chaser.kdl --seed 5 -m3", set + run, true);
    const Session bytes = run_lab(dir, "debug striker.kdl chaser.kdl --seed 5 -m3", set + "watch left:x9\n" + run, true);
    ASSERT_EQ(fast.code, 0) << fast.err;
    ASSERT_EQ(bytes.code, 0) << bytes.err;
    std::vector<std::string> a = lines_of(fast.out), b = lines_of(bytes.out);
    // The watchpoint's command, its answer and its row of info breakpoints.
    std::erase_if(b, [](const std::string& line) { return line.find("x9") != std::string::npos; });
    EXPECT_GT(std::count_if(a.begin(), a.end(), [](const std::string& l) { return l.rfind("breakpoint ", 0) == 0; }), 6);
    ASSERT_EQ(a.size(), b.size()) << fast.out << "----\n" << bytes.out;
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i + 1;
}

}  // namespace
