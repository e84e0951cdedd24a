/*
 * Turns counted match results into ratings and pass or fail verdicts. The tally is filled one
 * match at a time; elo_ratings fits strengths to the whole of it, inversions compares those
 * ratings with the intended order, and ladder_checks draws on win rates and inversions for its
 * list. Entrants are plain indices, so the tally, the ratings and the names must share one
 * numbering. Ratings are not kept up to date: compute them again once the tally changes.
 */
#include "tools/ladder/ladder_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace k2::ladder {

namespace {

// Match results fix only the differences between ratings, so the mean has to be chosen; the fit
// centres the entrants that played on this value.
constexpr double kMeanRating = 1500.0;
constexpr int kFitRounds = 2000;             // iterations of the rating fit
constexpr double kFitTolerance = 1e-10;      // largest relative change that ends the fit early
constexpr double kTwoBelowRate = 0.60;       // a stage against the stage two below
constexpr int kLargestInversion = 2;         // stages an inversion may span
constexpr double kTopOverFirstRank = 0.95;   // the last opponent against each of the first ten
constexpr int kFirstRank = 10;

// Rounds for display only. The checks compare the unrounded rate, so 0.5996 prints as 60.0% and
// still fails a 0.60 limit.
std::string percent(double rate) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", rate * 100.0);
    return text;
}

}  // namespace

Tally::Tally(int entrants)
    : n_(entrants), wins_(static_cast<size_t>(entrants * entrants), 0), draws_(static_cast<size_t>(entrants * entrants), 0) {}

void Tally::add_win(int winner, int loser) { ++wins_[index(winner, loser)]; }

// Both cells are raised so that draws(a, b) equals draws(b, a); games() reads just one of them and
// so counts the draw once.
void Tally::add_draw(int a, int b) {
    ++draws_[index(a, b)];
    ++draws_[index(b, a)];
}

double Tally::win_rate(int a, int b) const {
    const int g = games(a, b);
    return g == 0 ? 0.0 : static_cast<double>(wins(a, b)) / g;
}

double Tally::overall_win_rate(int a) const {
    int won = 0, played = 0;
    for (int b = 0; b < n_; ++b) {
        if (b == a) continue;
        won += wins(a, b);
        played += games(a, b);
    }
    return played == 0 ? 0.0 : static_cast<double>(won) / played;
}

// Two entrants that met 10 times, one winning all, score 10.5 and 0.5 over 11 counted games. The
// strengths settle at a ratio of 21, a gap of 400 log10 21 or about 529 points, so they rate near
// 1764 and 1236.
std::vector<double> elo_ratings(const Tally& tally) {
    const int n = tally.size();
    // Strengths p (rating = 400 log10 p) by the minorisation-maximisation update
    // p_a = W_a / sum_b (n_ab / (p_a + p_b)), W_a counting draws as halves plus the virtual draw.
    std::vector<double> p(static_cast<size_t>(n), 1.0);
    std::vector<double> score(static_cast<size_t>(n), 0.0);
    std::vector<bool> played(static_cast<size_t>(n), false);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            if (a == b || tally.games(a, b) == 0) continue;
            // The last 0.5 is this side's half of the virtual draw, matched by the + 1.0 in the
            // denominator below. It keeps the score of a played entrant above zero, so the
            // logarithm taken later stays finite.
            score[static_cast<size_t>(a)] += tally.wins(a, b) + 0.5 * tally.draws(a, b) + 0.5;
            played[static_cast<size_t>(a)] = true;
        }
    for (int round = 0; round < kFitRounds; ++round) {
        double change = 0.0;
        // A round reads only the old strengths in p; writing into p directly would make its result
        // depend on the order of the entrants.
        std::vector<double> next = p;
        for (int a = 0; a < n; ++a) {
            // Without games the denominator would stay 0.
            if (!played[static_cast<size_t>(a)]) continue;
            double denominator = 0.0;
            for (int b = 0; b < n; ++b) {
                if (a == b || tally.games(a, b) == 0) continue;
                denominator += (tally.games(a, b) + 1.0) / (p[static_cast<size_t>(a)] + p[static_cast<size_t>(b)]);
            }
            next[static_cast<size_t>(a)] = score[static_cast<size_t>(a)] / denominator;
        }
        // Keep the geometric mean at 1 so the strengths neither drift nor overflow.
        double log_sum = 0.0;
        int counted = 0;
        for (int a = 0; a < n; ++a)
            if (played[static_cast<size_t>(a)]) {
                log_sum += std::log(next[static_cast<size_t>(a)]);
                ++counted;
            }
        const double scale = counted ? std::exp(-log_sum / counted) : 1.0;
        for (int a = 0; a < n; ++a) {
            if (!played[static_cast<size_t>(a)]) continue;
            next[static_cast<size_t>(a)] *= scale;
            change = std::max(change, std::fabs(next[static_cast<size_t>(a)] / p[static_cast<size_t>(a)] - 1.0));
        }
        p = next;
        if (change < kFitTolerance) break;
    }
    std::vector<double> ratings(static_cast<size_t>(n), kMeanRating);
    for (int a = 0; a < n; ++a)
        if (played[static_cast<size_t>(a)]) ratings[static_cast<size_t>(a)] = kMeanRating + 400.0 * std::log10(p[static_cast<size_t>(a)]);
    return ratings;
}

std::vector<Inversion> inversions(const std::vector<int>& order, const std::vector<double>& ratings) {
    std::vector<Inversion> found;
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (ratings[static_cast<size_t>(order[i])] > ratings[static_cast<size_t>(order[j])])
                found.push_back({order[i], order[j], static_cast<int>(j - i)});
    // Ties keep the scan order. ladder_checks relies on the widest inversion being at the front.
    std::stable_sort(found.begin(), found.end(), [](const Inversion& x, const Inversion& y) { return x.stages > y.stages; });
    return found;
}

// A pair without matches has a win rate of 0 and so fails its check. mirror must not appear in
// order, since an entrant has no matches against itself.
std::vector<Check> ladder_checks(const Tally& tally, const std::vector<double>& ratings, const std::vector<int>& order,
                                 const std::vector<std::string>& names, int mirror) {
    std::vector<Check> checks;
    auto name = [&](int i) { return names[static_cast<size_t>(i)]; };

    Check two{"every opponent beats the one two stages below in at least 60% of their matches", true, ""};
    // Above any possible rate, so the first pair looked at fills in the detail.
    double worst = 2.0;
    for (size_t i = 2; i < order.size(); ++i) {
        const double r = tally.win_rate(order[i], order[i - 2]);
        if (r < worst) {
            worst = r;
            two.detail = "lowest: " + name(order[i]) + " against " + name(order[i - 2]) + " " + percent(r);
        }
        if (r < kTwoBelowRate) two.passed = false;
    }
    checks.push_back(two);

    Check inv{"no Elo inversion larger than two stages", true, "none"};
    const std::vector<Inversion> list = inversions(order, ratings);
    if (!list.empty()) {
        const Inversion& w = list.front();
        inv.detail = "largest: " + name(w.lower) + " above " + name(w.higher) + ", " + std::to_string(w.stages) + (w.stages == 1 ? " stage" : " stages");
        inv.passed = w.stages <= kLargestInversion;
    }
    checks.push_back(inv);

    // With ten or fewer opponents the last one would itself be among the first ten, so the check
    // is left out; eleven is the smallest ladder that gets it.
    if (static_cast<int>(order.size()) > kFirstRank) {
        const int top = order.back();
        Check sweep{name(top) + " beats every opponent of the first rank in at least 95% of their matches", true, ""};
        double low = 2.0;
        for (int i = 0; i < kFirstRank; ++i) {
            const double r = tally.win_rate(top, order[static_cast<size_t>(i)]);
            if (r < low) {
                low = r;
                sweep.detail = "lowest: against " + name(order[static_cast<size_t>(i)]) + " " + percent(r);
            }
            if (r < kTopOverFirstRank) sweep.passed = false;
        }
        checks.push_back(sweep);
    }

    if (mirror >= 0) {
        Check m{"every opponent wins more than half of its matches against the \"@\" program", true, ""};
        double low = 2.0;
        for (int i : order) {
            const double r = tally.win_rate(i, mirror);
            if (r < low) {
                low = r;
                m.detail = "lowest: " + name(i) + " " + percent(r);
            }
            // Exactly half is not enough, and draws count as no win: 10 wins, 1 loss and 9 draws
            // give 0.5 and fail.
            if (r <= 0.5) m.passed = false;
        }
        checks.push_back(m);
    }
    return checks;
}

}  // namespace k2::ladder
