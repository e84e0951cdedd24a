// korvel2_league under hostile entries and programs that print: the report on the standard
// output is made from results alone and always parses, the programs' lines go where the options
// say, entries are bounded, and the small faults of the ladder's options are errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_game.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Both paths come from macros that have to be defined when this file is compiled. kLeague is the
// program each test runs, and kSource is the root under which the example programs are found.
const std::string kLeague = KORVEL2_LEAGUE;
const std::string kSource = KORVEL2_SOURCE_DIR;

// Each run starts in the given folder, so entries such as printer.kdl and outputs such as
// lines.txt can be named relative to the test's scratch folder.
k2test::RunResult league(const std::vector<std::string>& args, const std::string& dir, const std::string& input = "") {
    return k2test::run_game({.arguments = args, .directory = dir, .input = input, .timeout_seconds = 120, .program = kLeague});
}

// Whether the text parses as JSON (Python's own reader; python3 is one of the packages).
bool parses_as_json(const k2test::ScratchDir& dir, const std::string& text) {
    // The report goes through a file, not the command line, so quotes or braces in it cannot
    // disturb the shell.
    dir.write("report.json", text);
    const std::string command = "python3 -c 'import json,sys; json.load(open(sys.argv[1]))' '" + (dir / "report.json") + "' 2>/dev/null";
    // json.load raises on malformed text, on empty text and on anything after the first value, and
    // Python then exits with a nonzero status. A missing python3 also gives false.
    return std::system(command.c_str()) == 0;
}

// Two entries for a short league: a program that prints, written into the scratch folder, and the
// keeper, used from the source tree. The unclosed brace in the printed text would spoil a JSON
// report it leaked into.
struct Printing {
    k2test::ScratchDir dir;
    std::string keeper = kSource + "/examples/keeper.kdl";
    Printing() { dir.write("printer.kdl", ";player = Printer\n;composer = test\n?\"hello{\\n\"\n@\n"); }
};

TEST(LeagueHostile, ProgramOutputNeverReachesTheReport) {
    Printing p;
    const std::vector<std::string> base = {"run", "-m1", "--matches", "1", "--jobs", "2", "printer.kdl", p.keeper};
    // Only the extra options differ between calls. Each call works on its own copy of base, so
    // options never pile up.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return league(args, p.dir.path());
    };
    const k2test::RunResult json = with({"--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_TRUE(parses_as_json(p.dir, json.out)) << json.out.substr(0, 400);
    EXPECT_EQ(json.out.find("hello"), std::string::npos);
    // The prefix is the entry's name, taken from the file name printer.kdl, not the player name
    // Printer given inside it.
    EXPECT_NE(json.err.find(" printer: hello{\n"), std::string::npos) << json.err.substr(0, 400);
    EXPECT_NE(json.err.find("seed "), std::string::npos);
    const k2test::RunResult csv = with({"--csv"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("rank,entry,player,", 0), 0u) << csv.out.substr(0, 200);
    EXPECT_EQ(csv.out.find("hello"), std::string::npos);
    const k2test::RunResult quiet = with({"--quiet"});
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ((quiet.out + quiet.err).find("hello"), std::string::npos);
    const k2test::RunResult to_file = with({"--program-output", "lines.txt"});
    EXPECT_EQ(to_file.code, 0) << to_file.err;
    EXPECT_EQ((to_file.out + to_file.err).find("hello"), std::string::npos);
    const std::string lines = p.dir.read("lines.txt");
    EXPECT_NE(lines.find(" printer: hello{\n"), std::string::npos) << lines.substr(0, 200);
    // Every line is whole: the two matches' workers never mix within one.
    size_t start = 0;
    // The ASSERT also keeps the loop finite: without it, a last line lacking its newline would
    // give npos, end + 1 would wrap to 0 and the scan would start over.
    while (start < lines.size()) {
        const size_t end = lines.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(lines.compare(start, 5, "seed "), 0) << lines.substr(start, end - start);
        start = end + 1;
    }
}

TEST(LeagueHostile, FaultyOptionsAndEntriesAreErrors) {
    Printing p;
    // 1,048,577 bytes, one more than the 1 MiB limit, so the case sits right at the boundary.
    p.dir.write("big.kdl", std::string((1u << 20) + 1, ';'));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"ladder", "--only", ","}, "--only wants the opponents' names"},
        {{"ladder", "--only", ""}, "--only wants the opponents' names"},
        {{"run", "-n-", "-m3", "printer.kdl", p.keeper}, "never ends"},
        {{"run", "--quiet", "--program-output", "x.txt", "printer.kdl", p.keeper}, "exclude each other"},
        {{"run", "big.kdl", p.keeper}, "big.kdl: larger than 1 MiB, the most a program file may have"},
        {{"run", "/dev/zero", p.keeper}, "cannot read /dev/zero"},
        {{"run", "--matches", "1", "--plot", ".", "printer.kdl", p.keeper}, "cannot write .: Is a directory"},
    };
    for (const Case& c : cases) {
        // The trace reads the first two arguments, so every case needs at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const k2test::RunResult r = league(c.args, p.dir.path());
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(LeagueHostile, MarkdownEscapesWhatWouldEndARow) {
    Printing p;
    p.dir.make_dir("bots");
    // The name holds a real newline and a pipe. The table must show them as backslash-n and
    // backslash-pipe, since a raw newline would end the row and a raw pipe would end the cell.
    fs::copy_file(kSource + "/examples/chaser.kdl", p.dir / "bots/two\nlines|here.kdl");
    fs::copy_file(p.keeper, p.dir / "bots/keeper.kdl");
    const k2test::RunResult r = league({"run", "--matches", "1", "--jobs", "1", "--markdown", "bots"}, p.dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("| two\\nlines\\|here |"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\nlines"), std::string::npos) << r.out;
}

TEST(LeagueHostile, AKordalErrorIsReportedInBothLanguages) {
    Printing p;
    p.dir.write("divider.kdl", ";player = Divider\n;composer = test\nx0=(1/0)@\n");
    const k2test::RunResult r = league({"run", "--matches", "1", "--jobs", "1", "divider.kdl", p.keeper}, p.dir.path());
    EXPECT_EQ(r.code, 2);
    // Both positions are checked against npos before they are compared: npos is the largest
    // size_t, so a missing English message alone would still satisfy the order check.
    const size_t japanese = r.err.find("ゼロで割ってはいけません。");
    const size_t english = r.err.find(" divider: Division by zero.");
    EXPECT_NE(japanese, std::string::npos) << r.err;
    EXPECT_NE(english, std::string::npos) << r.err;
    EXPECT_LT(japanese, english);
}

}  // namespace
