// The league's arithmetic on small tallies whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/league/league_stats.hpp"

namespace {

using k2::league::Tally;
using k2::league::Verdict;

// a beats b in `won` of `games` matches.
void meet(Tally& t, int a, int b, int won, int games) {
    for (int i = 0; i < won; ++i) t.add_win(a, b);
    for (int i = won; i < games; ++i) t.add_win(b, a);
}

TEST(LeagueElo, EqualGapsForEqualWinRatesAndAMeanOf1500) {
    // 0 < 1 < 2, each beating the one below 3 times in 4, and 2 beating 0 in 9 of 10.
    Tally t(3);
    meet(t, 1, 0, 30, 40);
    meet(t, 2, 1, 30, 40);
    meet(t, 2, 0, 36, 40);
    const std::vector<double> r = k2::league::elo_ratings(t);
    EXPECT_NEAR((r[0] + r[1] + r[2]) / 3, 1500, 1e-6);
    EXPECT_LT(r[0], r[1]);
    EXPECT_LT(r[1], r[2]);
    EXPECT_NEAR(r[2] - r[1], r[1] - r[0], 1.0);
    // 3 in 4 is about 190 Elo; the virtual draws pull it in a little.
    EXPECT_GT(r[1] - r[0], 150);
    EXPECT_LT(r[1] - r[0], 200);
}

TEST(LeagueElo, CleanSweepStaysFiniteAndDrawsCountHalf) {
    Tally sweep(2);
    meet(sweep, 1, 0, 50, 50);
    const std::vector<double> s = k2::league::elo_ratings(sweep);
    EXPECT_GT(s[1] - s[0], 400);
    EXPECT_LT(s[1] - s[0], 2000);

    Tally drawn(2);
    for (int i = 0; i < 20; ++i) drawn.add_draw(0, 1);
    const std::vector<double> d = k2::league::elo_ratings(drawn);
    EXPECT_NEAR(d[0], d[1], 1e-6);
    EXPECT_EQ(drawn.games(0, 1), 20);
    EXPECT_DOUBLE_EQ(drawn.win_rate(0, 1), 0.0);
}

TEST(LeagueInversions, ReportsEveryPairOutOfOrderLargestFirst) {
    // Intended order 0 1 2 3 4; entrant 4 is rated below 1, 2 and 3, and 2 below 1.
    const std::vector<double> ratings = {1000, 1300, 1200, 1400, 1100};
    const auto list = k2::league::inversions({0, 1, 2, 3, 4}, ratings);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].lower, 1);
    EXPECT_EQ(list[0].higher, 4);
    EXPECT_EQ(list[0].stages, 3);
    EXPECT_EQ(list.back().stages, 1);
    EXPECT_TRUE(k2::league::inversions({0, 1, 2}, {1, 2, 3}).empty());
}

// Tables worked out by hand. Strengths 1, 2 and 4 (0, 120.4 and 240.8 Elo apart) give these
// shares exactly: 2 of 3 between neighbours, 4 of 5 across. A pair alone at 3 wins in 4 is
// 400 log10 3 = 190.8 Elo apart, and the error of that gap is 400 / ln 10 / sqrt(g q (1 - q)):
// 12.69 Elo for 1000 matches. The virtual draws move these by well under an Elo.
TEST(LeagueElo, FitsTablesWorkedOutByHand) {
    Tally three(3);
    meet(three, 1, 0, 200, 300);
    meet(three, 2, 1, 200, 300);
    meet(three, 2, 0, 400, 500);
    const k2::league::Ratings r3 = k2::league::fit_ratings(three);
    EXPECT_NEAR(r3.elo[1] - r3.elo[0], 120.4, 0.5);
    EXPECT_NEAR(r3.elo[2] - r3.elo[1], 120.4, 0.5);
    EXPECT_NEAR(r3.elo[0] + r3.elo[1] + r3.elo[2], 4500.0, 1e-6);

    Tally two(2);
    meet(two, 0, 1, 750, 1000);
    const k2::league::Ratings r2 = k2::league::fit_ratings(two);
    EXPECT_NEAR(r2.elo[0] - r2.elo[1], 190.8, 0.5);
    EXPECT_NEAR(r2.difference_error(0, 1), 12.69, 0.05);
    // About the mean, each of the two carries half the gap and half its error.
    EXPECT_NEAR(r2.error[0], 12.69 / 2, 0.05);
    EXPECT_NEAR(r2.error[1], 12.69 / 2, 0.05);
}

// a beats b `won` times, draws `drawn` and loses the rest of `games`.
void meet_with_draws(Tally& t, int a, int b, int won, int drawn, int games) {
    meet(t, a, b, won, won + (games - won - drawn));
    for (int i = 0; i < drawn; ++i) t.add_draw(a, b);
}

// Tables with draws, worked out by hand. A draw is half a win each way and a match all the same:
// 600 wins, 200 draws and 200 losses of 1000 are a share of 0.7, 400 log10(0.7 / 0.3) = 147.2 Elo,
// with an error of 400 / ln 10 / sqrt(1000 * 0.7 * 0.3) = 11.99 (dropping the draws would give
// 3 in 4, 190.8 Elo, error 14.18). Against a third entry met only through the second, draws
// carry the gap on: 0 draws 1 always, and 1 wins 250 and draws 750 of 1000 against 2, a share
// of 0.625, so 0 and 1 rate alike and both 400 log10(0.625 / 0.375) = 88.7 Elo above 2.
TEST(LeagueElo, FitsTablesWithDrawsWorkedOutByHand) {
    Tally pair(2);
    meet_with_draws(pair, 0, 1, 600, 200, 1000);
    EXPECT_EQ(pair.games(0, 1), 1000);
    EXPECT_EQ(pair.total_draws(0), 200);
    EXPECT_EQ(pair.total_losses(0), 200);
    EXPECT_DOUBLE_EQ(pair.win_rate(0, 1), 0.6);
    const k2::league::Ratings r = k2::league::fit_ratings(pair);
    EXPECT_NEAR(r.elo[0] - r.elo[1], 147.2, 0.5);
    EXPECT_NEAR(r.difference_error(0, 1), 11.99, 0.05);

    Tally chain(3);
    meet_with_draws(chain, 0, 1, 0, 1000, 1000);
    meet_with_draws(chain, 1, 2, 250, 750, 1000);
    const k2::league::Ratings c = k2::league::fit_ratings(chain);
    EXPECT_EQ(chain.games(0, 2), 0);
    EXPECT_NEAR(c.elo[0] - c.elo[1], 0.0, 0.5);
    EXPECT_NEAR(c.elo[1] - c.elo[2], 400 * std::log10(0.625 / 0.375), 0.5);
    EXPECT_NEAR(c.elo[0] - c.elo[2], c.elo[1] - c.elo[2], 0.5) << "a pair that never met is rated through the chain";
    EXPECT_GT(c.difference_error(0, 2), c.difference_error(1, 2)) << "a gap through a chain is the less sure";
}

// One-sided pairs: each pair met in one seat order only (the first named always the right
// player), the strengths 1, 2 and 4 of the table above; the tally has no seats, so the same
// shares give the same ratings whichever side of each pair was recorded first.
TEST(LeagueElo, OneSidedPairsRateAsTheirShares) {
    Tally one_way(3), other_way(3);
    meet(one_way, 1, 0, 200, 300);
    meet(one_way, 2, 1, 200, 300);
    meet(one_way, 2, 0, 400, 500);
    meet(other_way, 0, 1, 100, 300);
    meet(other_way, 1, 2, 100, 300);
    meet(other_way, 0, 2, 100, 500);
    const k2::league::Ratings a = k2::league::fit_ratings(one_way), b = k2::league::fit_ratings(other_way);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.elo[static_cast<size_t>(i)], b.elo[static_cast<size_t>(i)], 1e-9) << i;
        EXPECT_NEAR(a.error[static_cast<size_t>(i)], b.error[static_cast<size_t>(i)], 1e-9) << i;
    }
    EXPECT_NEAR(a.elo[2] - a.elo[0], 240.8, 1.0);
}

// Ties: entries with the same results rate the same to the last digit, with the same errors, and
// a tie is no inversion of an intended order whichever of the two comes first.
TEST(LeagueElo, EntriesWithTheSameResultsTie) {
    Tally t(4);
    for (int tied : {1, 2}) {
        meet_with_draws(t, tied, 0, 6, 2, 10);   // both beat 0 alike
        meet_with_draws(t, 3, tied, 7, 1, 10);   // and lose to 3 alike
    }
    meet_with_draws(t, 1, 2, 3, 4, 10);          // and are even with each other
    const k2::league::Ratings r = k2::league::fit_ratings(t);
    EXPECT_NEAR(r.elo[1], r.elo[2], 1e-9);
    EXPECT_NEAR(r.error[1], r.error[2], 1e-9);
    EXPECT_LT(r.elo[0], r.elo[1]);
    EXPECT_GT(r.elo[3], r.elo[2]);
    std::vector<double> exact = r.elo;
    exact[2] = exact[1];
    EXPECT_TRUE(k2::league::inversions({0, 1, 2, 3}, exact).empty());
    EXPECT_TRUE(k2::league::inversions({0, 2, 1, 3}, exact).empty());
}

TEST(LeagueElo, AnEntryWithoutMatchesRatesTheMeanWithoutAnInterval) {
    Tally t(3);
    meet(t, 0, 1, 6, 10);
    const k2::league::Ratings r = k2::league::fit_ratings(t);
    EXPECT_DOUBLE_EQ(r.elo[2], 1500.0);
    EXPECT_TRUE(std::isnan(r.error[2]));
    EXPECT_GT(r.error[0], 0.0);
}

// A simulated league of known strengths: the 95% intervals hold the true (mean-centred)
// ratings about 95% of the time.
TEST(LeagueElo, IntervalsCoverTheTrueStrengthsAboutNineteenTimesInTwenty) {
    const std::vector<double> truth = {1000, 1150, 1300, 1450, 1550, 1700, 1850, 2000};
    const int n = static_cast<int>(truth.size());
    double mean = 0;
    for (double v : truth) mean += v / n;
    std::mt19937 rng(20261221);
    int covered = 0, intervals = 0;
    for (int rep = 0; rep < 300; ++rep) {
        Tally t(n);
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                for (int k = 0; k < 60; ++k) {
                    const double p = 1.0 / (1.0 + std::pow(10.0, (truth[static_cast<size_t>(b)] - truth[static_cast<size_t>(a)]) / 400.0));
                    if (rng() / 4294967296.0 < p) t.add_win(a, b);
                    else t.add_win(b, a);
                }
        const k2::league::Ratings r = k2::league::fit_ratings(t);
        for (int a = 0; a < n; ++a) {
            const double centred = truth[static_cast<size_t>(a)] - mean + 1500.0;
            covered += std::fabs(r.elo[static_cast<size_t>(a)] - centred) <= k2::league::kZ95 * r.error[static_cast<size_t>(a)];
            ++intervals;
        }
    }
    const double rate = static_cast<double>(covered) / intervals;
    EXPECT_GT(rate, 0.93) << rate;
    EXPECT_LT(rate, 0.97) << rate;
}

TEST(LeagueShares, WilsonIntervalsAndConfidences) {
    struct Case {
        int won, games;
        double low, high;   // the 95% Wilson interval
    };
    const std::vector<Case> cases = {
        {50, 100, 0.4038, 0.5962},
        {100, 100, 0.9630, 1.0},
        {0, 10, 0.0, 0.2775},
        {0, 0, 0.0, 1.0},   // no games: nothing known
    };
    for (const Case& c : cases) {
        const k2::league::Interval i = k2::league::wilson_interval(c.won, c.games);
        EXPECT_NEAR(i.low, c.low, 1e-4) << c.won << "/" << c.games;
        EXPECT_NEAR(i.high, c.high, 1e-4) << c.won << "/" << c.games;
    }
    // The one-sided confidence reaches 97.5% exactly where the interval's low end reaches the line.
    const double at_line = k2::league::share_confidence(50, 100, 0.4038);
    EXPECT_NEAR(at_line, 0.975, 0.01);
    EXPECT_NEAR(k2::league::share_confidence(60, 100, 0.6), 0.5, 1e-12);
    EXPECT_EQ(k2::league::verdict_of(0.99), Verdict::pass);
    EXPECT_EQ(k2::league::verdict_of(0.5), Verdict::open);
    EXPECT_EQ(k2::league::verdict_of(0.01), Verdict::fail);
}

// Twelve opponents of rising strength and a mirror (index 12), 100 matches a pair; each case
// changes one pairing so that one rule fails, or is left open by the interval.
struct LadderCase {
    std::string what;
    int a, b, a_wins_of_100;        // the pairing the case changes
    std::vector<Verdict> verdicts;  // two below, inversions, last over the first ten, mirror
};

TEST(LadderChecks, EachRuleFailsOrStaysOpenOnItsOwnCounterexample) {
    const Verdict P = Verdict::pass, F = Verdict::fail, O = Verdict::open;
    const std::vector<LadderCase> cases = {
        {"a sound ladder", -1, -1, 0, {P, P, P, P}},
        {"stage 5 wins 50 of 100 against stage 3", 5, 3, 50, {F, P, P, P}},
        {"stage 5 wins 62 of 100 against stage 3: 60% reached, the interval's low end 52%", 5, 3, 62, {O, P, P, P}},
        {"stage 5 wins 66 of 100 against stage 3: 60% reached, the interval's low end 56%", 5, 3, 66, {P, P, P, P}},
        {"stage 5 wins 58 of 100 against stage 3: short of 60%, not surely", 5, 3, 58, {O, P, P, P}},
        {"the last wins only 90 of 100 against stage 4", 11, 4, 90, {P, P, F, P}},
        {"stage 2 wins 40 of 100 against the mirror", 2, 12, 40, {P, P, P, F}},
        {"stage 2 wins 55 of 100 against the mirror", 2, 12, 55, {P, P, P, O}},
    };
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("op" + std::to_string(i));
    names.push_back("@");
    std::vector<int> order;
    for (int i = 0; i < 12; ++i) order.push_back(i);
    for (const LadderCase& c : cases) {
        Tally t(13);
        for (int a = 0; a < 13; ++a)
            for (int b = 0; b < a; ++b) {
                int wins_of_a = a == 12 ? 0 : a - b >= 2 ? 100 : 70;
                if ((a == c.a && b == c.b) || (a == c.b && b == c.a)) wins_of_a = a == c.a ? c.a_wins_of_100 : 100 - c.a_wins_of_100;
                meet(t, a, b, wins_of_a, 100);
            }
        const auto checks = k2::league::ladder_checks(t, k2::league::fit_ratings(t), order, names, 12);
        ASSERT_EQ(checks.size(), c.verdicts.size()) << c.what;
        for (size_t i = 0; i < checks.size(); ++i)
            EXPECT_EQ(checks[i].verdict, c.verdicts[i]) << c.what << ": " << checks[i].rule << " (" << checks[i].detail << ")";
    }
}

TEST(LadderChecks, AnInversionOfThreeStagesFailsWhenSureAndStaysOpenWhenNot) {
    // Stage 0 rated 50 above stage 3, with small or large errors.
    struct Case {
        double variance;
        Verdict verdict;
    };
    for (const Case c : std::vector<Case>{{100.0, Verdict::fail}, {10000.0, Verdict::open}}) {
        k2::league::Ratings r;
        r.n = 4;
        r.elo = {1600, 1400, 1500, 1550};
        r.error.assign(4, std::sqrt(c.variance));
        r.covariance.assign(16, 0.0);
        for (int i = 0; i < 4; ++i) r.covariance[static_cast<size_t>(i * 5)] = c.variance;
        const auto checks = k2::league::ladder_checks(Tally(4), r, {0, 1, 2, 3}, {"a", "b", "c", "d"}, -1);
        ASSERT_GE(checks.size(), 2u);
        EXPECT_EQ(checks[1].verdict, c.verdict) << checks[1].detail;
        EXPECT_NE(checks[1].detail.find("3 stages"), std::string::npos) << checks[1].detail;
    }
}

}  // namespace
