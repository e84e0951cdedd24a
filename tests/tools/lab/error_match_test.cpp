// A match that a program's error ends is kept, by the lab's play and by the game with
// KORVEL2_SAVE_MATCHES, with the error's side, round, tick and line; it plays again to the same
// error, and verify says so; a record whose error differs from the replay's fails verify.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "match/match_file.hpp"
#include "tests/tools/lab/damaged_match.hpp"
#include "match/resimulation.hpp"
#include "tests/support/run_game.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/lab/lab_trace.hpp"

namespace {

namespace fs = std::filesystem;
using k2::MatchRecord;

std::string example(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/examples/" + name + ".kdl"; }

// Divides by zero in tick 150 (nc) of round 3, on line 4.
constexpr const char* kErrbot = ";player = Errbot\ndi=((bx-mx)@(by-my))\nre=1\n(nc==150)[{x0=(1/(ro-3))}]\n@\n";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ErrorMatch, IsKeptWithItsPlaceAndPlaysAgainToIt) {
    k2test::ScratchDir dir;
    const std::string bot = dir / "errbot.kdl";
    std::ofstream(bot) << kErrbot;
    const MatchRecord m = k2::lab::play_recorded({bot, example("keeper")}, 53823);
    ASSERT_TRUE(m.error.has_value());
    EXPECT_EQ(m.error->side, 1);
    EXPECT_EQ(m.error->round, 3);
    EXPECT_EQ(m.error->tick, 150);
    EXPECT_EQ(m.error->line, 4);
    EXPECT_EQ(m.error->message, k2::KordalMessage::divide_by_zero);
    ASSERT_EQ(m.rounds.size(), 3u);
    EXPECT_EQ(m.rounds.back().ticks.size(), 151u);   // ticks 0 to 150 of the round

    const std::string text = k2::write_match_file(m);
    EXPECT_NE(text.find("  error left tick 150 line 4 message 3\noutcome -1\n"), std::string::npos);
    const MatchRecord read = k2::read_match_file(text);
    EXPECT_EQ(read.error, m.error);
    EXPECT_EQ(k2::write_match_file(read), text);
    EXPECT_TRUE(k2::lab::verify_record(read).empty());

    // The replay stops at the error's tick with the error in its run.
    MatchRecord again;
    k2::ResimOptions options{false, &again, {}};
    options.quiet_errors = true;
    k2::Resimulation run(read, options);
    EXPECT_THROW(run.run_to_end(), k2::ProgramExit);
    EXPECT_EQ(run.round(), 3);
    EXPECT_EQ(again.error, m.error);

    struct Case {
        const char* name;
        void (*change)(MatchRecord&);
        const char* words;
    };
    const Case cases[] = {
        {"another tick", [](MatchRecord& r) { r.error->tick = 149; r.rounds.back().ticks.pop_back(); }, "round 3: stored"},
        {"another line", [](MatchRecord& r) { r.error->line = 5; }, "stored stopped by the left program, round 3 tick 150, line 5"},
        {"no error stored", [](MatchRecord& r) { r.error.reset(); r.rounds.back().result = 7; }, "round 3: stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchRecord changed = read;
        c.change(changed);
        const std::vector<std::string> d = k2::lab::verify_record(changed);
        ASSERT_FALSE(d.empty());
        EXPECT_NE(d.front().find(c.words), std::string::npos) << d.front();
    }
}

// A trace of the match has every tick before the error, in every round up to it; a record whose
// error comes elsewhere than the replay's is still refused.
TEST(ErrorMatch, TraceEndsBeforeTheStoredError) {
    k2test::ScratchDir dir;
    const std::string bot = dir / "errbot.kdl";
    std::ofstream(bot) << kErrbot;
    const MatchRecord m = k2::lab::play_recorded({bot, example("keeper")}, 53823);
    for (int round : {0, 3}) {
        SCOPED_TRACE(round);
        std::istringstream csv(k2::lab::trace_csv(m, round, "nc"));
        std::string line, last;
        int rows = 0;
        std::getline(csv, line);
        while (std::getline(csv, line)) last = line, ++rows;
        EXPECT_EQ(rows, round == 0 ? 320 + 441 + 150 : 150);
        EXPECT_EQ(last.substr(0, 6), "3,149,") << last;
    }
    MatchRecord later = m;
    later.error->round = 4;
    EXPECT_THROW(k2::lab::trace_csv(later, 0, "nc"), k2::ProgramExit);
}

TEST(ErrorMatch, DamagedErrorLinesAreRefused) {
    k2test::ScratchDir dir;
    const std::string bot = dir / "errbot.kdl";
    std::ofstream(bot) << kErrbot;
    const std::string good = k2::write_match_file(k2::lab::play_recorded({bot, example("keeper")}, 53823));
    k2test::expect_each_edit_refused(good, {
        {"not the round's last tick", "error left tick 150", "error left tick 149", "last tick"},
        {"no side", "error left tick", "error middle tick", "expected"},
        {"a message no error has", "message 3", "message 17", "out of range"},
        {"a round after the error", "outcome -1", "round 4 fast 1\n  keys 1\noutcome -1", "after the error"},
    });
}

TEST(ErrorMatch, TheGameKeepsItAndTheLabPrintsTheSeed) {
    k2test::ScratchDir dir;
    std::ofstream(dir / "errbot.kdl") << kErrbot;
    const k2test::RunResult game = k2test::run_game({.arguments = {"errbot.kdl", example("keeper"), "-s+", "-f+"},
                                                     .environment = {"KORVEL2_SAVE_MATCHES=kept", "KORVEL2_SEED=53823"},
                                                     .directory = dir.path()});
    EXPECT_EQ(game.code, 1) << game.err;
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(dir / "kept")) kept.push_back(e.path().string());
    ASSERT_EQ(kept.size(), 1u);
    const MatchRecord m = k2::read_match_file(slurp(kept[0]));
    ASSERT_TRUE(m.error.has_value());
    EXPECT_EQ(m.error->tick, 150);
    EXPECT_TRUE(k2::lab::verify_record(m).empty());

    // Without --seed the lab draws one and says which, and keeps the match: exit 1 for the error.
    std::ofstream(dir / "early.kdl") << ";player = Early\n(nc==5)[{x0=(1/0)}]\ndi=1\n@\n";
    const k2test::RunResult lab = k2test::run_game({.arguments = {"play", "early.kdl", example("keeper"), "--save", "e.k2m"},
                                                    .directory = dir.path(),
                                                    .program = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab"});
    EXPECT_EQ(lab.code, 1) << lab.err;
    EXPECT_NE(lab.out.find(", seed "), std::string::npos) << lab.out;
    EXPECT_TRUE(fs::exists(dir / "e.k2m"));
}

}  // namespace
