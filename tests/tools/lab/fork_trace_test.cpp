// Forks and traces: a fork at the first tick with the same programs is the stored match; a fork
// with another program is the match a program that switches at that tick plays; the trace's
// positions are those of the position log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "match/match_file.hpp"
#include "match/resimulation.hpp"
#include "tests/support/temp_path.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/lab/lab_trace.hpp"

namespace {

namespace fs = std::filesystem;
using k2::MatchRecord;

std::string example(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/examples/" + name + ".kdl"; }

MatchRecord forked(const MatchRecord& stored, int round, int tick, int side, const k2::SideRecord* program) {
    MatchRecord out;
    k2::Resimulation run(stored, k2::ResimOptions{false, &out, {}});
    EXPECT_TRUE(run.run_to(round, tick));
    if (program != nullptr) run.switch_program(side, *program, false);
    run.run_to_end();
    return out;
}

TEST(Fork, AtTheFirstTickWithTheSameProgramsIsTheStoredMatch) {
    const MatchRecord stored = k2::lab::play_recorded({"-m4", example("striker"), example("counter")}, 31);
    const MatchRecord again = forked(stored, 1, 0, 1, nullptr);
    EXPECT_EQ(again.rounds, stored.rounds);
    EXPECT_EQ(again.outcome, stored.outcome);
    // The left program put in again at tick 0 (its variables cleared, as they are at the start).
    const MatchRecord replaced = forked(stored, 1, 0, 1, &stored.sides[1]);
    EXPECT_EQ(replaced.rounds, stored.rounds);
}

// Chaser until tick T of round R, Keeper from then on, in one program: what a fork of a Chaser
// match to Keeper at that tick must play.
std::string switching_program(int round, int tick) {
    const std::string chase = "re=1 bk=1 di=((bx-mx)@(by-my))";
    const std::string keep =
        "x0=(-1050-mx) x1=(by-my) (by>gs)[{x1=(gs-my)}] (by<-gs)[{x1=(-gs-my)}] di=(x0@x1) bk=1 "
        "((x0,x1)<40)[{di=0 bk=0}] x2=((bx-mx),(by-my)) (x2<260)[{re=0}{re=1}]";
    const std::string r = std::to_string(round), t = std::to_string(tick);
    return ";player = Switcher\n(ro<" + r + ")[{" + chase + "}{(ro>" + r + ")[{" + keep + "}{(nc<" + t + ")[{" + chase +
           "}{" + keep + "}]}]}]\n@\n";
}

TEST(Fork, WithAnotherProgramPlaysWhatTheGamePlaysFromThatState) {
    struct Case {
        int round, tick;
    };
    for (const Case c : {Case{1, 0}, Case{2, 37}, Case{3, 0}}) {
        SCOPED_TRACE("round " + std::to_string(c.round) + " tick " + std::to_string(c.tick));
        const std::string path = k2test::temp_path("switcher.kdl");
        std::ofstream(path) << switching_program(c.round, c.tick);
        const MatchRecord stored = k2::lab::play_recorded({"-m7", example("chaser"), example("striker")}, 41);
        ASSERT_GE(stored.rounds.size(), static_cast<size_t>(c.round));
        const k2::SideRecord keeper = k2::lab::program_from_argument(example("keeper"));
        const MatchRecord fork = forked(stored, c.round, c.tick, 1, &keeper);
        const MatchRecord game = k2::lab::play_recorded({"-m7", path, example("striker")}, 41);
        EXPECT_EQ(fork.rounds, game.rounds);
        EXPECT_NE(fork.rounds, stored.rounds);
        // The forked match, kept with its switch, verifies.
        const MatchRecord read = k2::read_match_file(k2::write_match_file(fork));
        ASSERT_EQ(read.switches.size(), 1u);
        EXPECT_TRUE(k2::lab::verify_record(read).empty());
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Every traced tick's positions, as screen positions, are the position log's line of that slot.
TEST(Trace, PositionsAreThoseOfThePositionLog) {
    const std::string dir = k2test::temp_path("trace");
    fs::create_directories(dir);
    const fs::path back = fs::current_path();
    fs::current_path(dir);
    const MatchRecord m = k2::lab::play_recorded({"-m4", example("keeper"), example("striker")}, 51);
    {
        fs::remove("k2replay.txt");
        k2::Resimulation run(m, k2::ResimOptions{true, nullptr, {}});
        run.run_to_end();
    }
    std::ifstream in("k2replay.txt", std::ios::binary);
    std::ostringstream log_text;
    log_text << in.rdbuf();
    fs::current_path(back);
    fs::remove_all(dir);
    // The log lines of the ticks, round by round: slots 85..89 are the start, then one per tick.
    std::vector<std::vector<std::string>> rounds;
    for (const std::string& line : lines_of(log_text.str())) {
        if (line.find("1st round") != std::string::npos || line.find(" round\r") != std::string::npos) rounds.emplace_back();
        if (line.rfind("\tL(", 0) == 0) rounds.back().push_back(line);
    }
    ASSERT_EQ(rounds.size(), m.rounds.size());
    const std::vector<std::string> csv = lines_of(k2::lab::trace_csv(m, 0, "mx,ex,bx,nc"));
    ASSERT_GT(csv.size(), 1u);
    EXPECT_EQ(csv[0].substr(0, 12), "round,tick,r");
    size_t rows = 0;
    for (size_t i = 1; i < csv.size(); ++i) {
        std::vector<int> v;
        std::istringstream cells(csv[i]);
        for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stoi(cell));
        const int round = v[0], tick = v[1];
        auto col = [](int x) { return x / 4 + 304; };
        auto row = [](int y) { return y / 4 + 216; };
        char expected[80];
        std::snprintf(expected, sizeof expected, "\tL(%6d,%6d)  R(%6d,%6d)  B(%6d,%6d)", col(v[6]), row(v[7]), col(v[2]),
                      row(v[3]), col(v[10]), row(v[11]));
        const std::vector<std::string>& log = rounds[static_cast<size_t>(round - 1)];
        ASSERT_LT(static_cast<size_t>(5 + tick), log.size());
        EXPECT_EQ(log[static_cast<size_t>(5 + tick)].substr(0, std::strlen(expected)), expected) << "round " << round << " tick " << tick;
        // nc as the left program saw it is the tick; mx is its own x, as the left side sees it.
        EXPECT_EQ(v[v.size() - 1], tick);
        EXPECT_EQ(v[v.size() - 4], v[6]);
        ++rows;
    }
    size_t ticks = 0;
    for (const k2::RoundRecord& r : m.rounds) ticks += r.ticks.size();
    EXPECT_EQ(rows, ticks);
}

TEST(Trace, VariablesAreNamedOrRefused) {
    const std::vector<k2::lab::TracedVariable> v = k2::lab::parse_variables("mx,vs,hw,x0,w19");
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[2].kind, k2::lab::TracedVariable::Kind::constant);
    EXPECT_EQ(v[4].index, 79);
    for (const char* bad : {"qq", "x20", "x01", "", "mx,,bx"}) EXPECT_THROW(k2::lab::parse_variables(bad), k2::lab::LabError) << bad;
    // The default names the user variables the text names; a computed subscript names its letter.
    const std::string text = "x3=(1)y(x3)=2";
    const auto d = k2::lab::default_variables(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(d.size(), 28u + 1u + 20u);
}

}  // namespace

namespace {

// watch, headless with a key script: it opens on the round asked for, still at the tick, and
// moves to the next and the previous round with the cursor keys.
TEST(Watch, MovesBetweenRoundsWithTheCursorKeys) {
    const std::string dir = k2test::temp_path("watch");
    std::filesystem::create_directories(dir);
    const MatchRecord m = k2::lab::play_recorded({"-m4", example("chaser"), example("keeper")}, 61);
    ASSERT_GE(m.rounds.size(), 3u);
    std::ofstream(dir + "/m.k2m") << k2::write_match_file(m);
    std::ofstream(dir + "/keys.txt") << "wait 30\ntap RIGHT\nwait 30\ntap RIGHT\nwait 30\ntap LEFT\nwait 30\ntap Q\n";
    const std::string command = "cd " + dir + " && KORVEL2_VIDEO=none KORVEL2_KEYS=keys.txt " + KORVEL2_BUILD_DIR +
                                "/korvel2_lab watch m.k2m --round 1 --tick 5 >out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir + "/out.txt");
    std::vector<std::string> rounds;
    for (std::string line; std::getline(in, line);) rounds.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(rounds, (std::vector<std::string>{"round 1", "round 2", "round 3", "round 2"}));
    std::filesystem::remove_all(dir);
}

}  // namespace
