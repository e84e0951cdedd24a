// korvel2_lab test, the regression suite of kept matches: the stored program itself changes
// nothing; a program with its brake inverted makes outcomes worse, and the command says so with
// exit code 1; the first tick where the controls part is found; a name finds its side.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "match/match_file.hpp"
#include "tests/support/run_game.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/lab/lab_retest.hpp"

namespace {

using k2::MatchRecord;
using k2::lab::Standing;
using k2::lab::Substitution;
using k2::lab::Verdict;

std::string example(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/examples/" + name + ".kdl"; }
std::string opponent(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/assets/opponents/" + name + ".kdl"; }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a side from a name and source text alone; the other fields keep their defaults.
k2::SideRecord program(const std::string& name, const std::string& text) {
    k2::SideRecord s;
    s.program_name = name;
    s.source.assign(text.begin(), text.end());
    return s;
}

// Striker on the left against four of the easy rank, five points each.
const std::vector<MatchRecord>& kept() {
    // The matches are played on the first call and then shared by the tests that run in this
    // process. They are const, so no test can change what another one sees.
    static const std::vector<MatchRecord> matches = [] {
        std::vector<MatchRecord> m;
        for (int s = 1; s <= 4; ++s)
            m.push_back(k2::lab::play_recorded({"-m5", example("striker"), opponent("easy_" + std::to_string(s))}, static_cast<uint32_t>(s)));
        return m;
    }();
    return matches;
}

// Striker with its brake the other way round.
std::string inverted_striker() {
    // Swapping the two blocks makes the selection set bk=1 where it set bk=0, and the reverse. The
    // pattern is 14 characters long. If striker.kdl no longer contains it, find gives npos and
    // replace throws, so an unchanged program cannot pass for the inverted one.
    std::string text = slurp(example("striker"));
    const size_t at = text.find("[{bk=0}{bk=1}]");
    text.replace(at, 14, "[{bk=1}{bk=0}]");
    return text;
}

TEST(Retest, TheStoredProgramChangesNothing) {
    // Side 1 is the left, chosen here by its index, so the name stays empty. The tests that search
    // by name pass -1 as the side instead.
    const Substitution same{1, "", program(example("striker"), slurp(example("striker")))};
    for (const MatchRecord& m : kept()) {
        const k2::lab::Retest t = k2::lab::retest_match(m, {same});
        EXPECT_EQ(t.sides, std::vector<int>{1});
        EXPECT_EQ(t.verdict, Verdict::same);
        EXPECT_EQ(t.stored, t.now);
        // An equal score alone would not show that the play was the same; no first round means
        // that the controls never parted.
        EXPECT_FALSE(t.first_round.has_value());
    }
}

TEST(Retest, AnInvertedBrakeMakesOutcomesWorse) {
    const Substitution inverted{-1, "striker", program("inverted.kdl", inverted_striker())};
    int worse = 0;
    for (const MatchRecord& m : kept()) {
        const k2::lab::Retest t = k2::lab::retest_match(m, {inverted});
        ASSERT_EQ(t.sides, std::vector<int>{1});   // found by its name on the left
        // The controls must part in each of the four matches, even in one whose outcome does not
        // get worse.
        ASSERT_TRUE(t.first_round.has_value());
        if (t.verdict == Verdict::worse) {
            ++worse;
            // Pairs compare the result first and the goal difference second, so a win by 3 that
            // becomes a win by 1 also counts as less. This relies on Standing::Result listing its
            // values from worse to better.
            EXPECT_LT(std::pair(static_cast<int>(t.now.result), t.now.own - t.now.other),
                      std::pair(static_cast<int>(t.stored.result), t.stored.own - t.stored.other));
        }
    }
    EXPECT_GE(worse, 3);

    // The command: a folder of the kept matches, a table, exit code 1.
    k2test::ScratchDir dir;
    std::filesystem::create_directory(dir / "suite");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the command reads them.
    for (size_t i = 0; i < kept().size(); ++i)
        std::ofstream(dir / ("suite/m" + std::to_string(i + 1) + ".k2m")) << k2::write_match_file(kept()[i]);
    std::ofstream(dir / "inverted.kdl") << inverted_striker();
    const auto lab = [&](std::vector<std::string> arguments) {
        return k2test::run_game({.arguments = std::move(arguments), .directory = dir.path(),
                                 .program = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab"});
    };
    const k2test::RunResult bad = lab({"test", "suite", "--left", "inverted.kdl"});
    EXPECT_EQ(bad.code, 1) << bad.err;
    EXPECT_NE(bad.out.find("WORSE"), std::string::npos) << bad.out;
    // Replacing Striker with its own source must give exit code 0. The CSV writes verdicts in
    // lower case, unlike the table's WORSE, hence the lower-case search below.
    const k2test::RunResult good = lab({"test", "suite", "--as", "Striker=" + example("striker"), "--csv"});
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(good.out.find("worse"), std::string::npos) << good.out;
    EXPECT_EQ(good.out.rfind("match,side,stored_result,", 0), 0u) << good.out;
    // A single file is given instead of a folder. m2.k2m is kept()[1], so this check needs that
    // particular match to get worse.
    const k2test::RunResult json = lab({"test", "suite/m2.k2m", "--left", "inverted.kdl", "--json"});
    EXPECT_NE(json.out.find("\"verdict\": \"worse\""), std::string::npos) << json.out;
}

TEST(Retest, FindsTheFirstTickWhereTheControlsPart) {
    // Striker until tick 50 of round 2, then still: the controls part at round 2 tick 50.
    const std::string striker = slurp(example("striker"));
    // Cuts out the statements from the first assignment up to the line that starts with the
    // closing @, so that they can be placed inside a block of another program.
    const std::string body = striker.substr(striker.find("x0=(bx-mx)"), striker.find("\n@") - striker.find("x0=(bx-mx)"));
    // Striker's statements in block 0 of a selection on x9, which is 0 until then.
    const std::string late = ";player = Late\nx9=1 (ro<2)[{x9=0}{(nc<50)[{x9=0}]}]\n(x9)[{\n" + body + "\n}{di=0 re=1 bk=1}]\n@\n";
    const MatchRecord& m = kept()[1];
    // The stored match must reach past round 2 tick 50, or there would be nothing to compare
    // there. Rounds count from 1 in the result but from 0 in the vector, so round 2 is rounds[1].
    ASSERT_GE(m.rounds.size(), 2u);
    ASSERT_GT(m.rounds[1].ticks.size(), 60u);
    const k2::lab::Retest t = k2::lab::retest_match(m, {{1, "", program("late.kdl", late)}});
    ASSERT_TRUE(t.first_round.has_value());
    EXPECT_EQ(*t.first_round, 2);
    EXPECT_EQ(*t.first_tick, 50);
}

TEST(Retest, ANameFindsItsSideAndStandingsFollowTheScore) {
    // Striker plays on the right here, so its name must lead to side 0. The search ignores case
    // and accepts the .kdl ending.
    const MatchRecord m = k2::lab::play_recorded({"-m3", opponent("easy_2"), example("striker")}, 9);
    EXPECT_EQ(k2::lab::substituted_sides(m, {-1, "STRIKER.KDL", {}}), std::vector<int>{0});
    EXPECT_EQ(k2::lab::substituted_sides(m, {-1, "nobody", {}}), std::vector<int>{});
    // A name that fits neither side is no failure: the retest comes back with an empty list of
    // sides.
    EXPECT_TRUE(k2::lab::retest_match(m, {{-1, "nobody", {}}}).sides.empty());

    struct Case {
        const char* name;
        int8_t outcome;
        std::array<int8_t, 2> score;   // [0] right
        std::optional<int> error_side;
        Standing::Result left;
    };
    // Every case is judged from the left side. At the round limit the score decides, so 2 to 1 for
    // the left is a win. An error of the other side does not give the left a win: behind by 0 to
    // 1, it has still lost.
    const Case cases[] = {
        {"left won", k2::round_left_scored, {3, 5}, {}, Standing::Result::won},
        {"right won", k2::round_right_scored, {5, 3}, {}, Standing::Result::lost},
        {"round limit, level", k2::round_max_round, {2, 2}, {}, Standing::Result::drawn},
        {"round limit, ahead", k2::round_max_round, {1, 2}, {}, Standing::Result::won},
        {"its own error", k2::round_in_play, {0, 0}, 1, Standing::Result::error},
        {"the other's error, behind", k2::round_in_play, {1, 0}, 0, Standing::Result::lost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchRecord r;
        r.outcome = c.outcome;
        r.rounds.resize(2);
        r.rounds[0].score = c.score;
        // With an error the second round's score is left untouched, so the expected score can come
        // only from the round before it. Without one, both rounds carry the score.
        if (c.error_side) r.error = k2::ProgramError{*c.error_side, 2, 0, 1, k2::KordalMessage::divide_by_zero};
        else r.rounds[1].score = c.score;
        EXPECT_EQ(k2::lab::standing_of(r, 1).result, c.left);
        EXPECT_EQ(k2::lab::standing_of(r, 1).own, c.score[1]);
    }
}

}  // namespace
