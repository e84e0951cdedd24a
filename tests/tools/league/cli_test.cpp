// korvel2_league end to end: bad entries are errors, a resumed run and the merge of shards
// (through GNU parallel and the Slurm array script) print the one-process table byte for
// byte, seeds follow contents, and the ladder front and the plot work.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kLeague = KORVEL2_LEAGUE;
const std::string kSource = KORVEL2_SOURCE_DIR;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder per test, removed at the end.
class LeagueCli : public testing::Test {
protected:
    struct Run {
        int code;
        std::string out, err;
    };
    // Runs a shell command line in the test's folder.
    Run sh(const std::string& command) {
        const std::string line = "cd '" + dir_.string() + "' && (" + command + ") >out.txt 2>err.txt";
        const int status = std::system(line.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir_ / "out.txt"), read_file(dir_ / "err.txt")};
    }
    Run league(const std::string& args) { return sh("'" + kLeague + "' " + args); }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

    k2test::ScratchDir scratch_;
    fs::path dir_ = scratch_.path();
};

// A small league of built-ins whose matches are quick.
const std::string kSmall = "--matches 3 --jobs 2 @:easy_1 @:easy_4 @:normal_2 @:hard_1 @";

TEST_F(LeagueCli, BadEntriesAreErrorsWithTheirReasonNeverDroppedRows) {
    write("bad.kdl", ";player = Bad\n;composer = test\nx0=(1/0)@\n");
    write("copy.kdl", read_file(kSource + "/assets/opponents/easy_1.kdl"));
    fs::create_directories(dir_ / "empty");
    struct Case {
        std::string args, message;
    };
    const std::vector<Case> cases = {
        {"run @:easy_1 @:easy_b", "unknown built-in opponent @:easy_b"},
        {"run @:easy_1 missing.kdl", "no such entry: missing.kdl"},
        {"run @:easy_1 copy.kdl", "entries @:easy_1 and copy.kdl have the same contents"},
        {"run @:easy_1 empty", "the folder empty holds no .kdl file"},
        {"run --matches 1 --jobs 1 @:easy_1 bad.kdl", "failed: easy_1 (right) against bad (left), match 0, seed "},
        {"ladder --only easy_1,easy_2,normal_x", "unknown opponent in --only: normal_x"},
        {"run --shard 5/4 @:easy_1 @:easy_2", "--shard wants K/N"},
        {"run -mx @:easy_1 @:easy_2", "unknown game option -mx"},
        {"merge nothing.jnl", "cannot read the journal nothing.jnl"},
    };
    for (const Case& c : cases) {
        const Run r = league(c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
    // The failed matches are listed with the table, not left out of it.
    const Run r = league("run --matches 1 --jobs 1 @:easy_1 bad.kdl");
    EXPECT_NE(r.out.find("failed: bad (right) against easy_1 (left), match 0, seed "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 matches (2 failed)"), std::string::npos) << r.out;
}

TEST_F(LeagueCli, AResumedRunPrintsTheUninterruptedTable) {
    const Run whole = league("run " + kSmall + " --journal whole.jnl");
    ASSERT_EQ(whole.code, 0) << whole.err;
    // A run stopped a third of the way, in the middle of writing a line.
    const std::string journal = read_file(dir_ / "whole.jnl");
    size_t cut = 0;
    for (int lines = 0; lines < 20; ++lines) cut = journal.find('\n', cut) + 1;
    write("part.jnl", journal.substr(0, cut + 30));
    const Run resumed = league("run " + kSmall + " --journal part.jnl");
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_EQ(resumed.out, whole.out);
    EXPECT_NE(resumed.err.find("from the journal"), std::string::npos);
    EXPECT_NE(resumed.err.find(" 20 from the journal"), std::string::npos) << resumed.err;
    // The journal now holds every match once, the unfinished line mended away.
    const Run merged = league("merge part.jnl");
    EXPECT_EQ(merged.out, whole.out);
    EXPECT_EQ(read_file(dir_ / "part.jnl").size(), journal.size());
}

TEST_F(LeagueCli, FourShardsThroughGnuParallelMergeToTheOneProcessTable) {
    ASSERT_EQ(sh("command -v parallel").code, 0) << "GNU parallel is not installed (make deps installs it)";
    const Run one = league("run " + kSmall);
    ASSERT_EQ(one.code, 0) << one.err;
    const Run shards = sh("parallel -j 4 \"'" + kLeague + "' run --shard {}/4 --journal shard-{}.jnl " + kSmall + "\" ::: 1 2 3 4");
    ASSERT_EQ(shards.code, 0) << shards.err;
    const Run merged = league("merge shard-1.jnl shard-2.jnl shard-3.jnl shard-4.jnl");
    ASSERT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(merged.out, one.out);
    // Every form of the output is a function of the table alone.
    for (const std::string form : {"--csv", "--json", "--markdown --matrix"})
        EXPECT_EQ(league("merge shard-*.jnl " + form).out, league("run " + kSmall + " " + form).out) << form;
}

// The ssh recipe of GNU parallel, with a stand-in for ssh that runs the command here: the
// shards run in the "remote" work folder and --return brings their journals back. Like a
// login, the stand-in gives the remote side a SHELL, whatever the caller's environment holds.
TEST_F(LeagueCli, TheSshRecipeOfGnuParallelReturnsEveryShardsJournal) {
    ASSERT_EQ(sh("command -v parallel && command -v rsync").code, 0) << "GNU parallel or rsync is not installed (make deps installs them)";
    write("fake-ssh",
          "#!/bin/sh\n"
          "while [ $# -gt 0 ]; do case \"$1\" in -[bcDEeFIiJLlmOopQRSWw]) shift 2;; --) shift; break;; -*) shift;; *) shift; break;; esac; done\n"
          "[ \"${1:-}\" = \"--\" ] && shift\n"
          "SHELL=/bin/sh; export SHELL\n"  // a login sets it; parallel's remote worker runs it
          "exec sh -c \"$*\"\n");
    fs::permissions(dir_ / "fake-ssh", fs::perms::owner_all);
    fs::create_directories(dir_ / "remote");
    const Run one = league("run " + kSmall);
    const Run shards = sh("parallel --ssh \"$PWD/fake-ssh\" --sshlogin 2/alpha,2/beta --workdir \"$PWD/remote\" --return shard-{}.jnl \"'" +
                          kLeague + "' run --shard {}/4 --journal shard-{}.jnl " + kSmall + " > /dev/null 2>&1\" ::: 1 2 3 4");
    ASSERT_EQ(shards.code, 0) << shards.err;
    EXPECT_EQ(league("merge shard-1.jnl shard-2.jnl shard-3.jnl shard-4.jnl").out, one.out);
}

TEST_F(LeagueCli, TheSlurmScriptPlaysEachTasksShard) {
    const Run one = league("run " + kSmall);
    // An array of indices 3..5: tasks 3, 4, 5 are shards 1/3, 2/3 and 3/3.
    for (int task = 3; task <= 5; ++task) {
        const Run r = sh("SLURM_ARRAY_TASK_ID=" + std::to_string(task) + " SLURM_ARRAY_TASK_MIN=3 SLURM_ARRAY_TASK_COUNT=3 KORVEL2_LEAGUE='" +
                         kLeague + "' LEAGUE_JOURNALS=j '" + kSource + "/tools/league/slurm_league.sh' " + kSmall);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    EXPECT_TRUE(fs::exists(dir_ / "j/shard-1.jnl") && fs::exists(dir_ / "j/shard-3.jnl"));
    EXPECT_EQ(league("merge j/shard-1.jnl j/shard-2.jnl j/shard-3.jnl").out, one.out);
}

TEST_F(LeagueCli, SeedsFollowContentsNotNamesNorOrderNorWorkers) {
    write("renamed.kdl", read_file(kSource + "/assets/opponents/easy_4.kdl"));
    const Run builtin = league("run --matches 4 --jobs 1 --csv @:easy_1 @:easy_4");
    const Run renamed = league("run --matches 4 --jobs 3 --csv renamed.kdl @:easy_1");
    ASSERT_EQ(builtin.code, 0) << builtin.err;
    ASSERT_EQ(renamed.code, 0) << renamed.err;
    std::string expected = builtin.out;
    for (size_t at; (at = expected.find("easy_4,")) != std::string::npos;) expected.replace(at, 7, "renamed,");
    EXPECT_EQ(renamed.out, expected);
}

TEST_F(LeagueCli, AGauntletPlacesItsChallengerOnTheLadder) {
    const Run r = league("run --matches 3 --jobs 2 --gauntlet @:normal_3 @:easy_1 @:easy_5 @:hard_a --json");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"name\": \"normal_3\", \"player\": \"Hunter\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"place\": \"between easy_1 and hard_a\""), std::string::npos) << r.out;
    // The field does not play itself: 3 challenger pairs, both seats, 3 matches each.
    EXPECT_NE(r.out.find("\"matches\": 18,"), std::string::npos) << r.out;
}

TEST_F(LeagueCli, TheLadderFrontAndThePlot) {
    const std::string ladder = fs::path(kLeague).parent_path().string() + "/korvel2_ladder";
    const Run front = sh("'" + ladder + "' --matches 2 --jobs 2 --only easy_1,easy_2,easy_3");
    const Run own = league("ladder --matches 2 --jobs 2 --only easy_1,easy_2,easy_3 --plot ratings.png");
    EXPECT_EQ(front.out, own.out);
    EXPECT_NE(own.out.find("Checks (at 95%):"), std::string::npos) << own.out;
    const std::string png = read_file(dir_ / "ratings.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // 640 pixels wide; a row of 16 for each of the four entries below the title.
    EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 640);
}

}  // namespace
