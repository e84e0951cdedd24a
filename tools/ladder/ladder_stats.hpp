// The ladder's arithmetic: a tally of match outcomes between entrants, the win rates, an Elo
// rating per entrant, the inversions of the intended order and the checks a ladder must pass.
// Nothing here plays a match; the runner fills the tally.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k2::ladder {

// Outcomes between every ordered pair of entrants, indexed [a][b] for entrant a against b
// (whatever the seats). A match stopped by the round limit is a draw.
class Tally {
public:
    explicit Tally(int entrants);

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

private:
    size_t index(int a, int b) const { return static_cast<size_t>(a) * static_cast<size_t>(n_) + static_cast<size_t>(b); }
    int n_;
    std::vector<int> wins_, draws_;
};

// Elo ratings with a mean of 1500, fitted to the whole tally at once (the Bradley-Terry model:
// the expected score of a against b is 1 / (1 + 10^((Rb - Ra) / 400))). A draw counts half a
// win each way; every pair that met also counts one virtual draw, so that a clean sweep gives a
// large but finite gap. Entrants without matches rate 1500.
std::vector<double> elo_ratings(const Tally& tally);

// A pair out of its intended order: `lower` is meant to be weaker than `higher` (it comes
// `stages` places earlier) but is rated above it.
struct Inversion {
    int lower = 0, higher = 0, stages = 0;
};

// Every inversion among the entrants `order` (indices into the ratings, weakest first), the
// largest first.
std::vector<Inversion> inversions(const std::vector<int>& order, const std::vector<double>& ratings);

// One check of the ladder, with the figure that decided it.
struct Check {
    std::string rule;      // what must hold
    bool passed = true;
    std::string detail;    // the worst case found
};

// The checks of the campaign ladder over `order` (the opponents, weakest first, at least three):
// each beats the one two stages below in at least 60% of their matches; no inversion spans more
// than two stages; the last beats each of the first ten in at least 95%; and, when `mirror` is
// an entrant (not -1), every opponent wins more than half of its matches against it.
std::vector<Check> ladder_checks(const Tally& tally, const std::vector<double>& ratings, const std::vector<int>& order,
                                 const std::vector<std::string>& names, int mirror);

}  // namespace k2::ladder
