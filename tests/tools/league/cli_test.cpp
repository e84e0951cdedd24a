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

#include "tests/support/file_text.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kLeague = KORVEL2_LEAGUE;
const std::string kSource = KORVEL2_SOURCE_DIR;

using k2test::read_file;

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
        {"run --shard 5/4 @:easy_1 @:easy_2", "--shard 5/4: K, the shard to play, counts from 1 to N = 4"},
        {"run --shard 1/1000000 @:easy_1 @:easy_2", "--shard 1/1000000: the league has 100 matches, so N can be at most 100"},
        {"run --shard 2/0 @:easy_1 @:easy_2", "--shard 2/0: N, the number of shards, must be at least 1"},
        {"run --shard 1/x @:easy_1 @:easy_2", "--shard wants K/N, two whole numbers (such as 2/16), not 1/x"},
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
    // A run stopped a third of the way, in the middle of writing a line: the league's line and
    // 20 matches.
    const std::string journal = read_file(dir_ / "whole.jnl");
    size_t cut = 0;
    for (int lines = 0; lines < 21; ++lines) cut = journal.find('\n', cut) + 1;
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

// The recipe of tools/league/parallel_league.sh on this machine: the merged table is the
// one-process table, and a shard cut off (its journal cut in the middle of a line) is resumed
// by the same command, which plays only what is missing.
TEST_F(LeagueCli, TheParallelRecipeResumesAndMergesToTheOneProcessTable) {
    ASSERT_EQ(sh("command -v parallel").code, 0) << "GNU parallel is not installed (make deps installs it)";
    const Run one = league("run " + kSmall);
    const std::string recipe = "KORVEL2_LEAGUE='" + kLeague + "' '" + kSource + "/tools/league/parallel_league.sh' 4 journals " + kSmall;
    const Run first = sh(recipe);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, one.out);
    const std::string shard2 = read_file(dir_ / "journals/shard-2.jnl");
    write("journals/shard-2.jnl", shard2.substr(0, shard2.size() / 2));
    const Run again = sh(recipe);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, one.out);
    EXPECT_EQ(read_file(dir_ / "journals/shard-2.jnl").size(), shard2.size()) << "nothing counted twice, nothing left out";
}

// The same recipe over ssh: an sshd of the test's own on a free port of localhost, with a key
// made for it; GNU parallel runs the shards in a "remote" work folder and --return brings
// their journals back.
TEST_F(LeagueCli, TheSshRecipeRunsShardsOnAnotherLoginAndReturnsTheirJournals) {
    if (sh("test -x /usr/sbin/sshd && command -v ssh && command -v ssh-keygen && command -v rsync").code != 0)
        GTEST_SKIP() << "sshd, ssh or rsync is absent (make deps installs openssh-server): the ssh recipe is not tried";
    if (sh("mkdir -p /run/sshd").code != 0) GTEST_SKIP() << "sshd needs /run/sshd, which only root can make: the ssh recipe is not tried";
    const Run port = sh("python3 -c 'import socket; s = socket.socket(); s.bind((\"127.0.0.1\", 0)); print(s.getsockname()[1])'");
    ASSERT_EQ(port.code, 0) << port.err;
    const std::string p = port.out.substr(0, port.out.find('\n'));
    const std::string d = dir_.string();
    ASSERT_EQ(sh("ssh-keygen -q -t ed25519 -N '' -f host_key && ssh-keygen -q -t ed25519 -N '' -f user_key && "
                 "cp user_key.pub authorized_keys && chmod 600 authorized_keys && mkdir remote")
                  .code,
              0);
    write("sshd_config", "Port " + p + "\nListenAddress 127.0.0.1\nHostKey " + d + "/host_key\nAuthorizedKeysFile " + d +
                             "/authorized_keys\nPidFile " + d + "/sshd.pid\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                             "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n");
    const Run sshd = sh("/usr/sbin/sshd -f sshd_config -E sshd.log");
    ASSERT_EQ(sshd.code, 0) << sshd.err << read_file(dir_ / "sshd.log");
    // The daemon is stopped by its pid whatever the test's outcome.
    struct Stop {
        std::string pid_file;
        ~Stop() { std::system(("test -f '" + pid_file + "' && kill $(cat '" + pid_file + "')").c_str()); }
    } stop{d + "/sshd.pid"};
    const std::string ssh = "ssh -i " + d + "/user_key -p " + p +
                            " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR";
    Run up{1, "", ""};
    for (int i = 0; i < 50 && up.code != 0; ++i) up = sh(ssh + " 127.0.0.1 true || { sleep 0.1; false; }");
    ASSERT_EQ(up.code, 0) << up.err << read_file(dir_ / "sshd.log");
    const Run one = league("run " + kSmall);
    const Run shards = sh("SSHLOGIN=2/127.0.0.1 PARALLEL_SSH='" + ssh + "' WORKDIR='" + d + "/remote' KORVEL2_LEAGUE='" + kLeague + "' '" +
                          kSource + "/tools/league/parallel_league.sh' 4 journals " + kSmall);
    ASSERT_EQ(shards.code, 0) << shards.err;
    EXPECT_EQ(shards.out, one.out);
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "journals/shard-" + std::to_string(k) + ".jnl";
        EXPECT_EQ(read_file(dir_ / name), read_file(dir_ / "remote" / name)) << name << " came back as played";
    }
}

// Task K of the array plays shard K of the N the command line gives, whatever else the array
// holds: steps and single resubmitted tasks play the right shard, and a task beyond N is refused.
TEST_F(LeagueCli, TheSlurmScriptPlaysTheShardOfItsTaskId) {
    const Run one = league("run " + kSmall);
    auto task = [&](int id) {
        return sh("SLURM_ARRAY_TASK_ID=" + std::to_string(id) + " KORVEL2_LEAGUE='" + kLeague + "' LEAGUE_JOURNALS=j '" + kSource +
                  "/tools/league/slurm_league.sh' 3 " + kSmall);
    };
    // An array with a step (1-3:2), then task 2 alone.
    for (int id : {1, 3, 2}) ASSERT_EQ(task(id).code, 0) << id;
    EXPECT_EQ(league("merge --complete j/shard-1.jnl j/shard-2.jnl j/shard-3.jnl").out, one.out);
    // Resubmitted, a finished task plays nothing.
    EXPECT_NE(task(2).err.find(" 0 matches played"), std::string::npos);
    const Run beyond = task(4);
    EXPECT_EQ(beyond.code, 2);
    EXPECT_NE(beyond.err.find("task 4 is no shard of 3"), std::string::npos) << beyond.err;
    const Run unset = sh("SLURM_ARRAY_TASK_ID=1 KORVEL2_LEAGUE=/nonexistent/korvel2_league '" + kSource + "/tools/league/slurm_league.sh' 3 " + kSmall);
    EXPECT_EQ(unset.code, 2);
    EXPECT_NE(unset.err.find("set KORVEL2_LEAGUE"), std::string::npos) << unset.err;
}

// A journal names its league on its first line: run and merge refuse a journal of another
// league (or, for run, of another shard) before anything is played or appended.
TEST_F(LeagueCli, AJournalOfAnotherLeagueIsRefusedByRunAndMergeAlike) {
    ASSERT_EQ(league("run --matches 2 --jobs 2 --journal a.jnl @:easy_1 @:easy_4 @").code, 0);
    ASSERT_EQ(league("run --matches 2 --jobs 2 --journal b.jnl -m7 @:easy_1 @:easy_4 @").code, 0);
    const std::string before = read_file(dir_ / "a.jnl");
    struct Case {
        std::string args, message;
    };
    const std::vector<Case> cases = {
        {"@:easy_1 @:easy_4 @:easy_5", "is of another league: entry @ ("},
        {"-m7 @:easy_1 @:easy_4 @", "is of another league: rules m10,l200,d+,n+, not m7,l200,d+,n+"},
        {"--seed 2 @:easy_1 @:easy_4 @", "is of another league: base seed 1, not 2"},
        {"--gauntlet @ @:easy_1 @:easy_4", "is of another league: entry @ as no challenger"},
        {"--shard 1/2 @:easy_1 @:easy_4 @", "is of the whole of this league, and this run plays shard 1/2"},
    };
    for (const Case& c : cases) {
        const Run r = league("run --matches 2 --jobs 2 --journal a.jnl " + c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find("the journal a.jnl " + c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.find("matches played"), std::string::npos) << c.args;
        EXPECT_EQ(read_file(dir_ / "a.jnl"), before) << c.args;
    }
    // --leagues takes several leagues together, each counted once, when asked.
    const Run both = league("merge --leagues --complete a.jnl b.jnl a.jnl --json");
    EXPECT_EQ(both.code, 2) << "the rules differ";
    ASSERT_EQ(league("run --matches 2 --jobs 2 --journal c.jnl --gauntlet @:easy_5 @:easy_1 @:easy_4").code, 0);
    const Run mixed = league("merge --leagues --complete a.jnl c.jnl a.jnl --json");
    EXPECT_EQ(mixed.code, 0) << mixed.err;
    EXPECT_NE(mixed.out.find("\"matches\": 20,"), std::string::npos) << mixed.out;
    EXPECT_NE(mixed.out.find("\"name\": \"easy_5\", \"player\": \"Brakeman\""), std::string::npos) << mixed.out;
    const Run merged = league("merge a.jnl b.jnl");
    EXPECT_EQ(merged.code, 2);
    EXPECT_NE(merged.err.find("the journal b.jnl is of another league: rules m7,l200,d+,n+, not m10,l200,d+,n+"), std::string::npos)
        << merged.err;
    // More matches of the same league go on in the same journal.
    const Run more = league("run --matches 3 --jobs 2 --journal a.jnl @:easy_1 @:easy_4 @");
    EXPECT_EQ(more.code, 0) << more.err;
    EXPECT_NE(more.err.find("6 matches played in"), std::string::npos) << more.err;
    EXPECT_NE(more.err.find("12 from the journal"), std::string::npos) << more.err;
    EXPECT_EQ(league("merge --complete a.jnl").out, league("run --matches 3 --jobs 2 @:easy_1 @:easy_4 @").out);
}

// Merging some of the shards gives the table of their matches, says what is missing, and
// with --complete fails; a shard's own report says it is a part of its league.
TEST_F(LeagueCli, MergingSomeShardsSaysWhatIsMissing) {
    for (int k = 1; k <= 4; ++k)
        ASSERT_EQ(league("run " + kSmall + " --shard " + std::to_string(k) + "/4 --journal s" + std::to_string(k) + ".jnl").code, 0);
    const Run shard = league("run " + kSmall + " --shard 2/4 --journal s2.jnl");
    EXPECT_NE(shard.out.find("5 entries, 15 matches, shard 2/4 of a league of 60, rules"), std::string::npos) << shard.out;
    EXPECT_NE(shard.err.find("0 matches played"), std::string::npos) << shard.err;
    const Run half = league("merge s1.jnl s3.jnl");
    EXPECT_EQ(half.code, 0);
    EXPECT_NE(half.out.find("30 matches, 30 of the league's 60 missing"), std::string::npos) << half.out;
    EXPECT_NE(half.err.find("30 of the league's 60 matches are missing: shard 2/4: 15 of 15, shard 4/4: 15 of 15; the first: "),
              std::string::npos)
        << half.err;
    EXPECT_NE(league("merge --json s1.jnl s3.jnl").out.find("\"missing\": 30,\n  \"complete\": false"), std::string::npos);
    EXPECT_EQ(league("merge --complete s1.jnl s3.jnl").code, 1);
    const Run all = league("merge --complete s1.jnl s2.jnl s3.jnl s4.jnl s2.jnl");
    EXPECT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(all.out, league("run " + kSmall).out);
    EXPECT_EQ(all.err, "");
}

// Journals that are damaged, forged or not files at all: each is an error with its reason and
// exit code 2, never a crash, a hang or a table, from run and merge alike.
TEST_F(LeagueCli, DamagedJournalsAreErrorsNeverCrashes) {
    ASSERT_EQ(league("run --matches 2 --jobs 2 --journal good.jnl @:easy_1 @:easy_4").code, 0);
    const std::string good = read_file(dir_ / "good.jnl");
    const size_t second = good.find('\n') + 1;
    const std::string header = good.substr(0, second), record = good.substr(second, good.find('\n', second) + 1 - second);
    // The record's fields: ... number seed outcome rounds exit right_goals left_goals.
    auto field = [&](const std::string& line, int index, const std::string& value) {
        std::vector<std::string> f;
        for (size_t start = 0, end; start < line.size(); start = end + 1) {
            end = line.find_first_of(" \n", start);
            f.push_back(line.substr(start, end - start));
        }
        f[static_cast<size_t>(index)] = value;
        std::string out;
        for (const std::string& w : f) out += (out.empty() ? "" : " ") + w;
        return out + "\n";
    };
    const std::string other_outcome = field(record, 7, record.find(" R ") != std::string::npos ? "L" : "R");
    write("twice.jnl", header + record + other_outcome);
    write("beyond.jnl", header + field(field(record, 5, "7"), 6, "1"));
    write("seed.jnl", header + field(record, 6, "12345"));
    write("old.jnl", "k2league 1 m10,l200,d+,n+ 1 0000000000000001 0000000000000002 0 5 R 3 0 a a b b\n");
    write("long.jnl", std::string(3 << 20, 'x'));
    write("garbage.jnl", header + "k2league 2 match nonsense\n");
    fs::create_directories(dir_ / "folder");
    ASSERT_EQ(sh("mkfifo fifo").code, 0);
    struct Case {
        std::string journal, message;
    };
    const std::vector<Case> cases = {
        {"twice.jnl", "twice.jnl:3: this record of match "},
        {"beyond.jnl", "beyond.jnl:2: the record has match number 7, beyond the 2 a pair"},
        {"seed.jnl", "seed.jnl:2: the record has seed 12345, not that match's"},
        {"old.jnl", "old.jnl:1: a journal of an earlier korvel2_league"},
        {"long.jnl", "long.jnl:1: a line longer than 1048576 bytes"},
        {"garbage.jnl", "garbage.jnl:2: not a league journal line"},
        {"folder", "the journal folder is a folder"},
        {"fifo", "the journal fifo is not a regular file"},
        {"/dev/full", "the journal /dev/full is not a regular file"},
    };
    for (const Case& c : cases) {
        const std::string before = fs::is_regular_file(dir_ / c.journal) ? read_file(dir_ / c.journal) : "";
        for (const std::string& command : {"run --matches 2 --jobs 2 @:easy_1 @:easy_4 --journal " + c.journal, "merge " + c.journal}) {
            const Run r = league(command);
            EXPECT_EQ(r.code, 2) << command << "\n" << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << command << "\n" << r.err;
            EXPECT_EQ(r.out, "") << command;
        }
        if (fs::is_regular_file(dir_ / c.journal)) {
            EXPECT_EQ(read_file(dir_ / c.journal), before) << c.journal << " is left as it was";
        }
    }
}

// The report of a tiny gauntlet (a draw, a place, a one-sided field) in every form, against
// golden files: a change to any column shows here first.
TEST_F(LeagueCli, EveryReportFormOfATinyLeagueIsItsGoldenFile) {
    const std::string run = "run --matches 2 --jobs 2 -m3 -l5 --gauntlet @:easy_4 @:easy_1 @:easy_2 @";
    const std::string fixtures = kSource + "/tests/tools/league/fixtures/";
    struct Case {
        std::string options, golden;
    };
    const std::vector<Case> cases = {
        {"", "tiny_report.txt"}, {" --csv --matrix", "tiny_report.csv"}, {" --json --matrix", "tiny_report.json"}, {" --markdown", "tiny_report.md"}};
    ASSERT_EQ(league(run + " --journal tiny.jnl").code, 0);
    for (const Case& c : cases) {
        const std::string golden = read_file(fixtures + c.golden);
        ASSERT_FALSE(golden.empty()) << c.golden;
        for (const std::string& command : {run + c.options, "merge --complete tiny.jnl" + c.options}) {
            const Run r = league(command);
            EXPECT_EQ(r.code, 0) << command << "\n" << r.err;
            EXPECT_EQ(r.out, golden) << command << ": " << k2test::first_difference(r.out, golden);
        }
    }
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
    // easy_1 and easy_5 lose every match to it, so they share one rating: a tie, named as one.
    EXPECT_NE(r.out.find("\"place\": \"between 2 opponents tied at 1160 and hard_a\""), std::string::npos) << r.out;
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
