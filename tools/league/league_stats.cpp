#include "tools/league/league_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace k2::league {

namespace {

constexpr double kMeanRating = 1500.0;
constexpr double kEloPerNat = 400.0 / 2.302585092994046;  // 400 / ln 10: Elo per unit of log strength
constexpr int kFitRounds = 5000;             // iterations of the rating fit
constexpr double kFitTolerance = 1e-12;      // largest relative change that ends the fit early
constexpr double kTwoBelowRate = 0.60;       // a stage against the stage two below: its share
constexpr double kTwoBelowFloor = 0.55;      // ... and what the interval's low end must be above
constexpr int kLargestInversion = 2;         // stages an inversion may span
constexpr double kTopOverFirstRank = 0.95;   // the last opponent against each of the first ten
constexpr int kFirstRank = 10;
constexpr double kPassConfidence = 0.975;    // one side of a two-sided 95% interval

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string share_detail(int won, int games) {
    const Interval i = wilson_interval(won, games);
    return format("%.1f%% of %d, 95%%: %.1f-%.1f%%", games ? 100.0 * won / games : 0.0, games, 100.0 * i.low, 100.0 * i.high);
}

// Inverts the symmetric positive definite matrix `m` (n x n, row by row) in place by Gauss-Jordan
// elimination; false when it is singular.
bool invert(std::vector<double>& m, int n) {
    const auto at = [n](int r, int c) { return static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c); };
    std::vector<double> inv(m.size(), 0.0);
    for (int i = 0; i < n; ++i) inv[at(i, i)] = 1.0;
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(m[at(r, col)]) > std::fabs(m[at(pivot, col)])) pivot = r;
        if (std::fabs(m[at(pivot, col)]) < 1e-12) return false;
        if (pivot != col)
            for (int c = 0; c < n; ++c) {
                std::swap(m[at(pivot, c)], m[at(col, c)]);
                std::swap(inv[at(pivot, c)], inv[at(col, c)]);
            }
        const double d = m[at(col, col)];
        for (int c = 0; c < n; ++c) {
            m[at(col, c)] /= d;
            inv[at(col, c)] /= d;
        }
        for (int r = 0; r < n; ++r) {
            if (r == col || m[at(r, col)] == 0.0) continue;
            const double f = m[at(r, col)];
            for (int c = 0; c < n; ++c) {
                m[at(r, c)] -= f * m[at(col, c)];
                inv[at(r, c)] -= f * inv[at(col, c)];
            }
        }
    }
    m = inv;
    return true;
}

// Log strengths (natural units, geometric mean 1 over the entries that played) by the
// minorisation-maximisation update p_a = W_a / (sum_b m_ab / (p_a + p_b) + 1 / (p_a + 1)): W_a
// counts draws as halves plus the half of the virtual draw against an opponent of strength 1,
// m_ab the games of the pair.
std::vector<double> fit_strengths(const Tally& tally, const std::vector<bool>& played) {
    const int n = tally.size();
    std::vector<double> p(static_cast<size_t>(n), 1.0);
    std::vector<double> score(static_cast<size_t>(n), 0.5);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (a != b) score[static_cast<size_t>(a)] += tally.wins(a, b) + 0.5 * tally.draws(a, b);
    for (int round = 0; round < kFitRounds; ++round) {
        double change = 0.0;
        std::vector<double> next = p;
        for (int a = 0; a < n; ++a) {
            if (!played[static_cast<size_t>(a)]) continue;
            double denominator = 1.0 / (p[static_cast<size_t>(a)] + 1.0);
            for (int b = 0; b < n; ++b) {
                if (a == b || tally.games(a, b) == 0) continue;
                denominator += tally.games(a, b) / (p[static_cast<size_t>(a)] + p[static_cast<size_t>(b)]);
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
    return p;
}

}  // namespace

Tally::Tally(int entries)
    : n_(entries), wins_(static_cast<size_t>(entries * entries), 0), draws_(static_cast<size_t>(entries * entries), 0) {}

void Tally::add_win(int winner, int loser) { ++wins_[index(winner, loser)]; }

void Tally::add_draw(int a, int b) {
    ++draws_[index(a, b)];
    ++draws_[index(b, a)];
}

double Tally::win_rate(int a, int b) const {
    const int g = games(a, b);
    return g == 0 ? 0.0 : static_cast<double>(wins(a, b)) / g;
}

double Tally::overall_win_rate(int a) const {
    const int played = total_wins(a) + total_draws(a) + total_losses(a);
    return played == 0 ? 0.0 : static_cast<double>(total_wins(a)) / played;
}

int Tally::total_wins(int a) const {
    int s = 0;
    for (int b = 0; b < n_; ++b)
        if (b != a) s += wins(a, b);
    return s;
}

int Tally::total_draws(int a) const {
    int s = 0;
    for (int b = 0; b < n_; ++b)
        if (b != a) s += draws(a, b);
    return s;
}

int Tally::total_losses(int a) const {
    int s = 0;
    for (int b = 0; b < n_; ++b)
        if (b != a) s += wins(b, a);
    return s;
}

double Ratings::difference_error(int a, int b) const {
    const double v = cov(a, a) + cov(b, b) - 2.0 * cov(a, b);
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

Ratings fit_ratings(const Tally& tally) {
    const int n = tally.size();
    std::vector<bool> played(static_cast<size_t>(n), false);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (a != b && tally.games(a, b) > 0) played[static_cast<size_t>(a)] = true;
    const std::vector<double> p = fit_strengths(tally, played);

    Ratings r;
    r.n = n;
    r.elo.assign(static_cast<size_t>(n), kMeanRating);
    r.error.assign(static_cast<size_t>(n), std::numeric_limits<double>::quiet_NaN());
    r.covariance.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
    std::vector<int> in;   // the entries that played, in index order
    for (int a = 0; a < n; ++a)
        if (played[static_cast<size_t>(a)]) {
            r.elo[static_cast<size_t>(a)] = kMeanRating + kEloPerNat * std::log(p[static_cast<size_t>(a)]);
            in.push_back(a);
        }
    const int m = static_cast<int>(in.size());
    if (m < 2) return r;

    // The information matrix of the log strengths: for each pair, games q (1 - q) with q the
    // expected share, and the virtual draw's q0 (1 - q0) on the diagonal. Its inverse is the
    // covariance about the virtual opponent; the ratings are shown about their mean, so the
    // covariance is centred: C = P H^-1 P, P = I - J/m, J the all-ones matrix.
    std::vector<double> h(static_cast<size_t>(m) * static_cast<size_t>(m), 0.0);
    const auto at = [m](int i, int j) { return static_cast<size_t>(i) * static_cast<size_t>(m) + static_cast<size_t>(j); };
    for (int i = 0; i < m; ++i) {
        const double pa = p[static_cast<size_t>(in[static_cast<size_t>(i)])];
        const double q0 = pa / (pa + 1.0);
        h[at(i, i)] += q0 * (1.0 - q0);
        for (int j = 0; j < m; ++j) {
            if (i == j) continue;
            const int a = in[static_cast<size_t>(i)], b = in[static_cast<size_t>(j)];
            if (tally.games(a, b) == 0) continue;
            const double q = p[static_cast<size_t>(a)] / (p[static_cast<size_t>(a)] + p[static_cast<size_t>(b)]);
            const double w = tally.games(a, b) * q * (1.0 - q);
            h[at(i, j)] -= w;
            h[at(i, i)] += w;
        }
    }
    const bool ok = invert(h, m);
    std::vector<double> row_mean(static_cast<size_t>(m), 0.0);
    double all_mean = 0.0;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) row_mean[static_cast<size_t>(i)] += h[at(i, j)] / m;
        all_mean += row_mean[static_cast<size_t>(i)] / m;
    }
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            const int a = in[static_cast<size_t>(i)], b = in[static_cast<size_t>(j)];
            const double centred = h[at(i, j)] - row_mean[static_cast<size_t>(i)] - row_mean[static_cast<size_t>(j)] + all_mean;
            const double c = ok ? centred * kEloPerNat * kEloPerNat : std::numeric_limits<double>::infinity();
            r.covariance[static_cast<size_t>(a) * static_cast<size_t>(n) + static_cast<size_t>(b)] = c;
        }
    for (int a : in) {
        const double v = r.cov(a, a);
        r.error[static_cast<size_t>(a)] = v > 0.0 ? std::sqrt(v) : (ok ? 0.0 : std::numeric_limits<double>::infinity());
    }
    return r;
}

std::vector<double> elo_ratings(const Tally& tally) { return fit_ratings(tally).elo; }

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

Interval wilson_interval(int won, int games) {
    if (games <= 0) return {};
    const double n = games, p = won / n, z2 = kZ95 * kZ95;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = kZ95 * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

double share_confidence(int won, int games, double threshold) {
    if (games <= 0) return 0.5;
    const double n = games;
    return normal_cdf((won / n - threshold) / std::sqrt(threshold * (1 - threshold) / n));
}

Verdict verdict_of(double confidence) {
    if (confidence >= kPassConfidence) return Verdict::pass;
    if (confidence <= 1.0 - kPassConfidence) return Verdict::fail;
    return Verdict::open;
}

std::vector<Inversion> inversions(const std::vector<int>& order, const std::vector<double>& ratings) {
    std::vector<Inversion> found;
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (ratings[static_cast<size_t>(order[i])] > ratings[static_cast<size_t>(order[j])])
                found.push_back({order[i], order[j], static_cast<int>(j - i)});
    std::stable_sort(found.begin(), found.end(), [](const Inversion& x, const Inversion& y) { return x.stages > y.stages; });
    return found;
}

namespace {

// A check over shares: every (a, b) of `pairs` must win at least `threshold` (more than it when
// `above`); the worst case is the one with the least confidence.
Check share_check(std::string rule, const Tally& tally, const std::vector<std::pair<int, int>>& pairs, double threshold,
                  const std::vector<std::string>& names, bool with_opponent) {
    Check c{std::move(rule), Verdict::pass, 1.0, ""};
    bool first = true;
    for (const auto& [a, b] : pairs) {
        const double conf = share_confidence(tally.wins(a, b), tally.games(a, b), threshold);
        if (first || conf < c.confidence) {
            c.confidence = conf;
            c.detail = "weakest: " + names[static_cast<size_t>(a)] + (with_opponent ? " against " + names[static_cast<size_t>(b)] : "") +
                       " " + share_detail(tally.wins(a, b), tally.games(a, b));
            first = false;
        }
    }
    c.verdict = verdict_of(c.confidence);
    return c;
}

// The check of a stage against the one two below: every pair's share must be at least `rate`
// and its 95% (Wilson) interval's low end above `floor`. Pass when every pair does both; fail when some
// pair's share is surely below `rate`; open otherwise. The confidence shown is that the worst
// pair's share is above `floor`; the worst pair is the one farthest from passing.
Check rate_and_floor_check(std::string rule, const Tally& tally, const std::vector<std::pair<int, int>>& pairs, double rate,
                           double floor, const std::vector<std::string>& names) {
    Check c{std::move(rule), Verdict::pass, 1.0, ""};
    bool first = true;
    for (const auto& [a, b] : pairs) {
        const int won = tally.wins(a, b), games = tally.games(a, b);
        const bool reaches_rate = games > 0 && won >= rate * games;
        const double above_floor = share_confidence(won, games, floor);
        Verdict v = reaches_rate && wilson_interval(won, games).low > floor ? Verdict::pass : Verdict::open;
        if (share_confidence(won, games, rate) <= 1.0 - kPassConfidence) v = Verdict::fail;
        // fail before open before pass; within a verdict, the least confidence
        const auto rank = [](Verdict x) { return x == Verdict::fail ? 0 : x == Verdict::open ? 1 : 2; };
        if (first || rank(v) < rank(c.verdict) || (rank(v) == rank(c.verdict) && above_floor < c.confidence)) {
            c.verdict = v;
            c.confidence = above_floor;
            c.detail = "weakest: " + names[static_cast<size_t>(a)] + " against " + names[static_cast<size_t>(b)] + " " +
                       share_detail(won, games);
            first = false;
        }
    }
    return c;
}

}  // namespace

std::vector<Check> ladder_checks(const Tally& tally, const Ratings& ratings, const std::vector<int>& order,
                                 const std::vector<std::string>& names, int mirror) {
    std::vector<Check> checks;
    auto name = [&](int i) { return names[static_cast<size_t>(i)]; };

    std::vector<std::pair<int, int>> two_below;
    for (size_t i = 2; i < order.size(); ++i) two_below.push_back({order[i], order[i - 2]});
    checks.push_back(rate_and_floor_check(
        "every opponent beats the one two stages below in at least 60% of their matches, the interval's low end above 55%", tally,
        two_below, kTwoBelowRate, kTwoBelowFloor, names));

    // Every pair more than two stages apart must be rated in order; the worst is the pair whose
    // order the table supports least.
    Check inv{"no rating inversion larger than two stages", Verdict::pass, 1.0, "no pair that far apart"};
    bool first = true;
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + kLargestInversion + 1; j < order.size(); ++j) {
            const int lo = order[i], hi = order[j];
            const double gap = ratings.elo[static_cast<size_t>(hi)] - ratings.elo[static_cast<size_t>(lo)];
            const double se = ratings.difference_error(hi, lo);
            const double conf = se > 0.0 ? normal_cdf(gap / se) : (gap > 0 ? 1.0 : 0.0);
            if (first || conf < inv.confidence) {
                inv.confidence = conf;
                inv.detail = format("closest: %s %+.0f over %s, 95%%: %+.0f to %+.0f, %zu stages", name(hi).c_str(), gap,
                                    name(lo).c_str(), gap - kZ95 * se, gap + kZ95 * se, j - i);
                first = false;
            }
        }
    inv.verdict = verdict_of(inv.confidence);
    checks.push_back(inv);

    if (static_cast<int>(order.size()) > kFirstRank) {
        const int top = order.back();
        std::vector<std::pair<int, int>> sweep;
        for (int i = 0; i < kFirstRank; ++i) sweep.push_back({top, order[static_cast<size_t>(i)]});
        checks.push_back(share_check(name(top) + " beats every opponent of the first rank in at least 95% of their matches", tally, sweep,
                                     kTopOverFirstRank, names, true));
    }

    if (mirror >= 0) {
        std::vector<std::pair<int, int>> against;
        for (int i : order) against.push_back({i, mirror});
        checks.push_back(share_check("every opponent wins more than half of its matches against the \"@\" program", tally, against, 0.5,
                                     names, false));
    }
    return checks;
}

}  // namespace k2::league
