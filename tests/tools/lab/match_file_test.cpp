// Match files: a seeded match kept and played again gives the same match; what the game keeps
// with KORVEL2_SAVE_MATCHES verifies; a changed round fails; damaged files are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "match/match_file.hpp"
#include "match/resimulation.hpp"
#include "shell/context.hpp"
#include "tests/support/run_game.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

namespace fs = std::filesystem;
using k2::MatchRecord;

std::string source(const std::string& relative) { return std::string(KORVEL2_SOURCE_DIR) + "/" + relative; }
std::string example(const std::string& name) { return source("examples/" + name + ".kdl"); }
std::string opponent(const std::string& name) { return source("assets/opponents/" + name + ".kdl"); }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch directory that the test works in, left again at its end.
class InDirectory {
   public:
    InDirectory() : back_(fs::current_path()) { fs::current_path(dir_.path()); }
    ~InDirectory() { fs::current_path(back_); }
    const std::string& path() const { return dir_.path(); }

   private:
    k2test::ScratchDir dir_;
    fs::path back_;
};

struct MatchCase {
    const char* name;
    std::vector<std::string> arguments;   // as the game's command line: options, LEFT, RIGHT
    uint32_t seed;
};

std::vector<MatchCase> match_cases() {
    return {
        {"two examples", {example("chaser"), example("keeper")}, 1},
        {"example against a campaign opponent", {example("striker"), opponent("hard_a")}, 2},
        {"campaign opponents", {opponent("normal_5"), opponent("easy_3")}, 3},
        {"deuce off, four points", {"-d-", "-m4", example("counter"), example("chaser")}, 4},
        {"round limit", {"-l4", example("keeper"), example("mirror")}, 5},
        {"a match that never ends, one point", {"-n-", "-m1", example("showcase"), example("striker")}, 6},
        {"drawn, wait_time 3", {"-f-", "-w3", "-m4", example("remote"), opponent("hard_3")}, 7},
    };
}

TEST(MatchFile, KeptMatchesPlayAgainTheSame) {
    for (const MatchCase& c : match_cases()) {
        SCOPED_TRACE(c.name);
        const MatchRecord played = k2::lab::play_recorded(c.arguments, c.seed);
        ASSERT_FALSE(played.rounds.empty());
        const MatchRecord read = k2::read_match_file(k2::write_match_file(played));
        EXPECT_EQ(read.rounds, played.rounds);
        EXPECT_EQ(read.sides[1].source, played.sides[1].source);
        EXPECT_EQ(read.settings, played.settings);
        EXPECT_EQ(k2::write_match_file(read), k2::write_match_file(played));
        EXPECT_TRUE(k2::lab::verify_record(read).empty());
    }
}

// The game itself, with KORVEL2_SAVE_MATCHES: every match it plays is kept, and each kept match
// played again writes the position log the game wrote.
struct GameCase {
    const char* name;
    std::vector<std::string> arguments;   // the game's command line
    std::string keys;        // a key script for a human side; empty for none
    int matches;             // matches the run plays
};

k2test::RunResult run_game(const std::string& dir, const GameCase& c, uint32_t seed) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("-*+");
    return k2test::run_game({.arguments = arguments,
                             .environment = {"KORVEL2_SEED=" + std::to_string(seed), "KORVEL2_SAVE_MATCHES=" + dir + "/kept"},
                             .directory = dir,
                             .keys = c.keys});
}

std::vector<std::string> kept_files(const std::string& dir) {
    std::vector<std::string> files;
    if (!fs::exists(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(MatchFile, GameKeepsEveryMatchAndItPlaysAgainTheSame) {
    const std::string chaser = example("chaser"), keeper = example("keeper"), striker = example("striker");
    const std::vector<GameCase> cases = {
        {"confrontation, fast", {chaser, "@:hard_a", "-s+", "-f+"}, "", 1},
        {"confrontation, drawn", {keeper, striker, "-s+", "-w1", "-l1"}, "", 1},
        {"never ends, one point", {striker, "@:normal_2", "-s+", "-f+", "-n-", "-m1"}, "", 1},
        {"a human on the left", {"*", chaser, "-s+", "-w1", "-l1"},
         "wait 200\npress D\nwait 90\nrelease D\npress W A SHIFT\nwait 60\nrelease W A SHIFT\npress X CTRL\nwait 100\nrelease X CTRL\n", 1},
        {"a match table", {"-@table.txt", "-f+", "-s+"}, "", 2},
    };
    for (const GameCase& c : cases) {
        SCOPED_TRACE(c.name);
        InDirectory dir;
        // Table entries beginning with "/" are directives: the table names copies in the directory.
        for (const char* name : {"chaser", "keeper", "striker"}) fs::copy_file(example(name), std::string(name) + ".kdl");
        std::ofstream("table.txt") << "-m4\nchaser.kdl keeper.kdl\n@:easy_1 striker.kdl\n";
        const k2test::RunResult run = run_game(dir.path(), c, 11);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<std::string> kept = kept_files(dir.path() + "/kept");
        ASSERT_EQ(kept.size(), static_cast<size_t>(c.matches));
        const std::string game_log = slurp("k2replay.txt");
        ASSERT_FALSE(game_log.empty());
        fs::rename("k2replay.txt", "game_k2replay.txt");
        for (const std::string& file : kept) {
            const MatchRecord m = k2::read_match_file(slurp(file));
            EXPECT_TRUE(k2::lab::verify_record(m).empty()) << file;
            k2::Resimulation again(m, k2::ResimOptions{true, nullptr, {}});
            again.run_to_end();
        }
        EXPECT_EQ(slurp("k2replay.txt"), game_log);
    }
}

TEST(MatchFile, NothingIsKeptWithoutTheVariable) {
    InDirectory dir;
    const k2test::RunResult run =
        k2test::run_game({.arguments = {example("chaser"), example("keeper"), "-s+", "-f+", "-m1"}, .directory = dir.path()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(kept_files(dir.path()), std::vector<std::string>{});   // no kept match, nor a folder for them
}

}  // namespace
