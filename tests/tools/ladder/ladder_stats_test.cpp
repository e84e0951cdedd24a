// The ladder's arithmetic on small tallies whose answers are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/ladder/ladder_stats.hpp"

namespace {

using k2::ladder::Tally;

// a beats b in `won` of `games` matches.
void meet(Tally& t, int a, int b, int won, int games) {
    for (int i = 0; i < won; ++i) t.add_win(a, b);
    for (int i = won; i < games; ++i) t.add_win(b, a);
}

TEST(LadderElo, EqualGapsForEqualWinRatesAndAMeanOf1500) {
    // 0 < 1 < 2, each beating the one below 3 times in 4, and 2 beating 0 in 9 of 10.
    Tally t(3);
    meet(t, 1, 0, 30, 40);
    meet(t, 2, 1, 30, 40);
    meet(t, 2, 0, 36, 40);
    const std::vector<double> r = k2::ladder::elo_ratings(t);
    EXPECT_NEAR((r[0] + r[1] + r[2]) / 3, 1500, 1e-6);
    EXPECT_LT(r[0], r[1]);
    EXPECT_LT(r[1], r[2]);
    EXPECT_NEAR(r[2] - r[1], r[1] - r[0], 1.0);
    // 3 in 4 is about 190 Elo; the virtual draw pulls it in a little.
    EXPECT_GT(r[1] - r[0], 150);
    EXPECT_LT(r[1] - r[0], 200);
}

TEST(LadderElo, CleanSweepStaysFiniteAndDrawsCountHalf) {
    Tally sweep(2);
    meet(sweep, 1, 0, 50, 50);
    const std::vector<double> s = k2::ladder::elo_ratings(sweep);
    EXPECT_GT(s[1] - s[0], 400);
    EXPECT_LT(s[1] - s[0], 2000);

    Tally drawn(2);
    for (int i = 0; i < 20; ++i) drawn.add_draw(0, 1);
    const std::vector<double> d = k2::ladder::elo_ratings(drawn);
    EXPECT_NEAR(d[0], d[1], 1e-6);
    EXPECT_EQ(drawn.games(0, 1), 20);
    EXPECT_DOUBLE_EQ(drawn.win_rate(0, 1), 0.0);
}

TEST(LadderInversions, ReportsEveryPairOutOfOrderLargestFirst) {
    // Intended order 0 1 2 3 4; entrant 4 is rated below 1, 2 and 3, and 2 below 1.
    const std::vector<double> ratings = {1000, 1300, 1200, 1400, 1100};
    const auto list = k2::ladder::inversions({0, 1, 2, 3, 4}, ratings);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].lower, 1);
    EXPECT_EQ(list[0].higher, 4);
    EXPECT_EQ(list[0].stages, 3);
    EXPECT_EQ(list.back().stages, 1);
    EXPECT_TRUE(k2::ladder::inversions({0, 1, 2}, {1, 2, 3}).empty());
}

// Twelve opponents of rising strength and a mirror (index 12), from which each case breaks one
// rule of the ladder.
struct LadderCase {
    std::string what;
    int a, b, a_wins_of_20;   // the pairing the case changes
    std::vector<bool> passed;  // two below, inversions, last over the first ten, mirror
};

TEST(LadderChecks, EachRuleFailsOnItsOwnCounterexample) {
    const std::vector<LadderCase> cases = {
        {"a sound ladder", -1, -1, 0, {true, true, true, true}},
        {"stage 5 wins only 11 of 20 against stage 3", 5, 3, 11, {false, true, true, true}},
        {"the last wins only 18 of 20 against stage 4", 11, 4, 18, {true, true, false, true}},
        {"stage 2 loses half its matches to the mirror", 2, 12, 10, {true, true, true, false}},
    };
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("op" + std::to_string(i));
    names.push_back("@");
    std::vector<int> order;
    for (int i = 0; i < 12; ++i) order.push_back(i);
    for (const LadderCase& c : cases) {
        Tally t(13);
        for (int a = 0; a < 12; ++a) {
            for (int b = 0; b < a; ++b) meet(t, a, b, a - b >= 2 ? 20 : 14, 20);
            meet(t, a, 12, 20, 20);
        }
        if (c.a >= 0) {
            Tally fixed(13);
            for (int a = 0; a < 13; ++a)
                for (int b = 0; b < a; ++b) {
                    const bool changed = (a == c.a && b == c.b) || (a == c.b && b == c.a);
                    if (!changed) {
                        meet(fixed, a, b, t.wins(a, b), 20);
                    } else {
                        const int wins_of_a = a == c.a ? c.a_wins_of_20 : 20 - c.a_wins_of_20;
                        meet(fixed, a, b, wins_of_a, 20);
                    }
                }
            t = fixed;
        }
        const auto checks = k2::ladder::ladder_checks(t, k2::ladder::elo_ratings(t), order, names, 12);
        ASSERT_EQ(checks.size(), c.passed.size()) << c.what;
        for (size_t i = 0; i < checks.size(); ++i)
            EXPECT_EQ(checks[i].passed, c.passed[i]) << c.what << ": " << checks[i].rule << " (" << checks[i].detail << ")";
    }
}

TEST(LadderChecks, AnInversionOfThreeStagesFails) {
    // Ratings given directly: stage 0 rated above stage 3.
    Tally t(4);
    const std::vector<double> ratings = {1600, 1400, 1500, 1550};
    const auto checks = k2::ladder::ladder_checks(t, ratings, {0, 1, 2, 3}, {"a", "b", "c", "d"}, -1);
    ASSERT_GE(checks.size(), 2u);
    EXPECT_FALSE(checks[1].passed) << checks[1].detail;
    EXPECT_NE(checks[1].detail.find("3 stages"), std::string::npos) << checks[1].detail;
}

}  // namespace
