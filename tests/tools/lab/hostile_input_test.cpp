// The lab under inputs an attacker would give it: a stored match whose settings never end, a
// program that is a device, files far larger than their kind; every one ends in bounded time
// and memory with its exit code and a message. Also "-" for the standard streams, the programs'
// output kept out of the report, and a kordal error in both languages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "match/match_file.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

const std::string kLab = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab";
const std::string kSource = KORVEL2_SOURCE_DIR;

std::string example(const std::string& name) { return kSource + "/examples/" + name + ".kdl"; }

k2test::RunResult lab(const std::vector<std::string>& args, const std::string& dir, const std::string& input = "") {
    return k2test::run_game({.arguments = args, .directory = dir, .input = input, .timeout_seconds = 60, .program = kLab});
}

// A kept match of two examples, and the same with a setting changed in the text.
struct Stored {
    k2test::ScratchDir dir;
    std::string text;
    Stored() {
        dir.write("printer.kdl", ";player = Printer\n;composer = test\n?\"hello\\n\"\n@\n");
        text = k2::write_match_file(k2::lab::play_recorded({"-m3", example("chaser"), example("keeper")}, 4));
        dir.write("m.k2m", text);
        std::string never = text;
        never.replace(never.find("set game_type 1"), 15, "set game_type 0");
        dir.write("never.k2m", never);
        std::string longer = text;
        longer.replace(longer.find("set max_score 4"), 15, "set max_score 30");
        dir.write("longer.k2m", longer);
    }
};

TEST(HostileInput, EveryCaseEndsWithItsCodeAndMessage) {
    Stored s;
    s.dir.write("big.kdl", std::string((1u << 20) + 1, ' '));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* message;   // part of what it prints (out and err)
    };
    const Case cases[] = {
        {"verify of a match that would go on", {"verify", "never.k2m"}, 1, "DIFFERENT"},
        {"trace of it stops at its rounds", {"trace", "never.k2m", "--csv", "t.csv"}, 0, ""},
        {"plot of it", {"plot", "never.k2m", "--round", "1", "--png", "p.png"}, 0, "round 1:"},
        {"fork of it ends where it ended", {"fork", "never.k2m", "--round", "1", "--tick", "3", "--left", example("striker")}, 0,
         "forked:"},
        {"a program that is /dev/zero", {"fork", "m.k2m", "--round", "1", "--tick", "3", "--left", "/dev/zero"}, 2,
         "/dev/zero: no such program here"},
        {"a program on the standard input", {"fork", "m.k2m", "--round", "1", "--tick", "3", "--left", "-"}, 0, "forked:"},
        {"a program too large", {"fork", "m.k2m", "--round", "1", "--tick", "3", "--right", "big.kdl"}, 2,
         "big.kdl: larger than 1 MiB, the most a program file may have"},
        {"a match file that is /dev/zero", {"verify", "/dev/zero"}, 2, "/dev/zero: larger than 64 MiB, the most a match file may have"},
        {"a match file that is /dev/urandom", {"show", "/dev/urandom"}, 2, "larger than 64 MiB"},
        {"a match file that is a directory", {"show", "."}, 2, "Is a directory"},
        {"a never-ending match played", {"play", "-n-", "-m3", example("chaser"), example("keeper"), "--save", "x.k2m"}, 2,
         "never ends"},
        {"both ways for program output", {"verify", "m.k2m", "--quiet", "--program-output", "o.txt"}, 2, "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const k2test::RunResult r = lab(c.args, s.dir.path(), ";player = Idle\n;composer = test\n@\n");   // "-" reads it
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    }
    // A match whose stored rounds all agree but whose settings would go on: the round not stored.
    const k2test::RunResult v = lab({"verify", "longer.k2m"}, s.dir.path());
    EXPECT_EQ(v.code, 1);
    EXPECT_NE(v.out.find(": not stored, but the match goes on by its settings (max_score 30, max_round 200)"), std::string::npos)
        << v.out;
}

TEST(HostileInput, DashIsTheStandardOutputAndInput) {
    Stored s;
    const k2test::RunResult shown = lab({"show", "-"}, s.dir.path(), s.text);
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("Chaser"), std::string::npos) << shown.out;
    const k2test::RunResult traced = lab({"trace", "m.k2m", "--round", "1", "--csv", "-"}, s.dir.path());
    EXPECT_EQ(traced.code, 0) << traced.err;
    EXPECT_EQ(traced.out.rfind("round,tick,", 0), 0u) << traced.out.substr(0, 100);
    EXPECT_FALSE(s.dir.exists("-"));
    // A match file on the standard output: the summary goes to the error stream beside it.
    const k2test::RunResult saved = lab({"play", "-m1", example("chaser"), example("keeper"), "--seed", "2", "--save", "-"}, s.dir.path());
    EXPECT_EQ(saved.code, 0) << saved.err;
    EXPECT_NO_THROW(k2::read_match_file(saved.out));
    EXPECT_NE(saved.err.find("Chaser"), std::string::npos) << saved.err;
    const k2test::RunResult help = lab({"--help"}, s.dir.path());
    EXPECT_NE(help.out.find("a FILE of \"-\" is the standard output"), std::string::npos) << help.out;
}

TEST(HostileInput, ProgramOutputNeverReachesTheReport) {
    Stored s;
    const k2test::RunResult played =
        lab({"play", "-m1", "printer.kdl", example("keeper"), "--seed", "2", "--save", "-"}, s.dir.path());
    ASSERT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(played.out.find("\nhello"), std::string::npos) << "only the program's text holds it";
    EXPECT_NE(played.err.find("play left Printer: hello\n"), std::string::npos) << played.err.substr(0, 300);
    s.dir.write("p.k2m", played.out);
    const k2test::RunResult to_file = lab({"verify", "p.k2m", "--program-output", "lines.txt"}, s.dir.path());
    EXPECT_EQ(to_file.code, 0) << to_file.err;
    EXPECT_EQ(to_file.err.find("hello"), std::string::npos) << to_file.err;
    EXPECT_EQ(s.dir.read("lines.txt").rfind("p.k2m left Printer: hello\n", 0), 0u);
    const k2test::RunResult quiet = lab({"verify", "p.k2m", "--quiet"}, s.dir.path());
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ((quiet.out + quiet.err).find("hello"), std::string::npos);
}

TEST(HostileInput, KordalErrorIsReportedInBothLanguages) {
    Stored s;
    s.dir.write("divider.kdl", ";player = Divider\n;composer = test\nx0=(1/0)@\n");
    const k2test::RunResult r = lab({"play", "divider.kdl", example("keeper"), "--seed", "1", "--save", "x.k2m"}, s.dir.path());
    EXPECT_EQ(r.code, 1);
    const std::string both = r.err + r.out;   // the game's report, then the lab's line
    const size_t japanese = both.find("ゼロで割ってはいけません。");
    const size_t english = both.find("Division by zero.");
    EXPECT_NE(japanese, std::string::npos) << both;
    EXPECT_NE(english, std::string::npos) << both;
    EXPECT_LT(japanese, english) << "the game's text first";
}

// Where the lab names a kordal error in a line of its own, the game's text comes first and the
// English one after it, in every command that does.
TEST(HostileInput, TheLabsOwnLinesNameAKordalErrorInTheGamesTextFirst) {
    Stored s;
    s.dir.write("divider.kdl", ";player = Divider\n;composer = test\nx0=(1/0)@\n");
    ASSERT_EQ(lab({"play", "divider.kdl", example("keeper"), "--seed", "1", "--save", "d.k2m"}, s.dir.path()).code, 1);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        const char* line_start;  // the lab's line that names the error
    };
    const Case cases[] = {
        {{"play", "divider.kdl", example("keeper"), "--seed", "1", "--save", "e.k2m"}, "", "stopped by the left program"},
        {{"check", "divider.kdl"}, "", "divider.kdl:3:"},
        {{"debug", "d.k2m"}, "continue\nquit\n", "error: "},
    };
    for (const Case& c : cases) {
        const k2test::RunResult r = lab(c.args, s.dir.path(), c.input);
        const size_t at = r.out.find(c.line_start);
        ASSERT_NE(at, std::string::npos) << c.args[0] << "\n" << r.out << r.err;
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_NE(line.find("ゼロで割ってはいけません。 (Division by zero.)"), std::string::npos) << c.args[0] << ": " << line;
    }
}

TEST(HostileInput, TheDebuggerKeepsItsSessionAfterAHostileFork) {
    Stored s;
    const k2test::RunResult r = lab({"debug", "m.k2m"}, s.dir.path(), "fork left /dev/zero\nquit\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("larger than 1 MiB"), std::string::npos) << r.out;
}

}  // namespace
