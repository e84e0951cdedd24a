// The league's arithmetic: a tally of match outcomes between entries, the win rates with their
// intervals, a Bradley-Terry fit on the Elo scale with its standard errors, the inversions of an
// intended order and the checks the campaign ladder must pass. Nothing here plays a match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k2::league {

// Outcomes between every ordered pair of entries, indexed [a][b] for entry a against b
// (whatever the seats). A match stopped by the round limit is a draw.
class Tally {
public:
    explicit Tally(int entries);

    int size() const { return n_; }
    void add_win(int winner, int loser);
    void add_draw(int a, int b);

    int wins(int a, int b) const { return wins_[index(a, b)]; }
    int draws(int a, int b) const { return draws_[index(a, b)]; }
    int games(int a, int b) const { return wins(a, b) + wins(b, a) + draws(a, b); }
    // Share of the matches against b that a won, in 0..1 (a draw counts as no win); 0 without
    // matches.
    double win_rate(int a, int b) const;
    // Share of all a's matches that a won.
    double overall_win_rate(int a) const;
    // a's wins, draws and losses against everyone.
    int total_wins(int a) const;
    int total_draws(int a) const;
    int total_losses(int a) const;

private:
    size_t index(int a, int b) const { return static_cast<size_t>(a) * static_cast<size_t>(n_) + static_cast<size_t>(b); }
    int n_;
    std::vector<int> wins_, draws_;
};

// Ratings on the Elo scale with a mean of 1500, fitted to the whole tally at once (the
// Bradley-Terry model: the expected score of a against b is 1 / (1 + 10^((Rb - Ra) / 400))). A
// draw counts half a win each way; every entry also counts one virtual draw against an
// opponent rated 1500, so that a clean sweep gives a large but finite gap while a table of
// many matches is barely moved. Entries without matches rate 1500 with no error.
struct Ratings {
    std::vector<double> elo;
    // Standard error of each rating about the mean, from the fit's information matrix; NaN
    // for an entry without matches.
    std::vector<double> error;
    // Covariance of two ratings (Elo squared), for the error of a difference.
    std::vector<double> covariance;
    int n = 0;

    double cov(int a, int b) const { return covariance[static_cast<size_t>(a) * static_cast<size_t>(n) + static_cast<size_t>(b)]; }
    // Standard error of elo[a] - elo[b].
    double difference_error(int a, int b) const;
};

// The multiple of the standard error for a two-sided 95% interval.
inline constexpr double kZ95 = 1.959963984540054;

Ratings fit_ratings(const Tally& tally);

// Ratings alone (the fit's point estimates).
std::vector<double> elo_ratings(const Tally& tally);

// The Wilson score interval at 95% of a share of `won` in `games` (0..1 both ends; 0..1 for no
// games).
struct Interval {
    double low = 0.0, high = 1.0;
};
Interval wilson_interval(int won, int games);

// The confidence, 0..1, that a true share is at least `threshold`,
// given `won` in `games`: the score test's one-sided level. 0.5 without games.
double share_confidence(int won, int games, double threshold);

// The standard normal distribution function.
double normal_cdf(double z);

// A pair out of its intended order: `lower` is meant to be weaker than `higher` (it comes
// `stages` places earlier) but is rated above it.
struct Inversion {
    int lower = 0, higher = 0, stages = 0;
};

// Every inversion among the entries `order` (indices into the ratings, weakest first), the
// largest first.
std::vector<Inversion> inversions(const std::vector<int>& order, const std::vector<double>& ratings);

// The verdict of a check at 95%: the interval lies wholly on the side the rule wants (pass),
// wholly against it (fail), or across the line (open: more matches would tell).
enum class Verdict { pass, fail, open };

// One check of the ladder, with the confidence that it holds and the case that decided it.
struct Check {
    std::string rule;          // what must hold
    Verdict verdict = Verdict::pass;
    double confidence = 1.0;   // of the worst case, 0..1
    std::string detail;        // the worst case found
    bool passed() const { return verdict == Verdict::pass; }
};

// The verdict for a worst-case confidence c: pass from 97.5%, fail up to 2.5%, open between.
Verdict verdict_of(double confidence);

// The checks of the campaign ladder over `order` (the opponents, weakest first, at least three):
// each beats the one two stages below in at least 60% of their matches with the 95% interval's
// low end above 55%; no rating inversion spans more than two stages; the last beats each of the
// first ten in at least 95%; and, when `mirror` is an entry (not -1), every opponent wins more
// than half of its matches against it.
std::vector<Check> ladder_checks(const Tally& tally, const Ratings& ratings, const std::vector<int>& order,
                                 const std::vector<std::string>& names, int mirror);

}  // namespace k2::league
