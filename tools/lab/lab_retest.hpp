// The bot writer's regression suite: kept matches played again from their start with another
// program in place of a stored one (by side, or wherever a player of a name played), the rest
// as stored (seed, settings, keys, the other side's program), and the outcome and the score
// compared for the program put in. `korvel2_lab test` is its command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "match/match_record.hpp"

namespace k2::lab {

// A program put in: at a side (0 right, 1 left), or (side -1) wherever a player whose name or
// file name is `name` played.
struct Substitution {
    int side = -1;
    std::string name;
    SideRecord program;
};

// How a match went for one side: the result, then the goals for and against.
struct Standing {
    enum class Result { error, lost, drawn, won } result = Result::drawn;   // worse to better
    int own = 0;
    int other = 0;
    bool operator==(const Standing&) const = default;
};

enum class Verdict { same, better, worse, changed };

struct Retest {
    std::vector<int> sides;             // the sides the program was put in at; empty: none
    Standing stored;                    // for the first of them
    Standing now;
    std::optional<int> first_round;     // the first tick where its controls differ from the
    std::optional<int> first_tick;      //   stored match's (nc), if any
    Verdict verdict = Verdict::same;
};

// Which sides of `m` a substitution takes (a side with a human never).
std::vector<int> substituted_sides(const MatchRecord& m, const Substitution& s);

// The standing of `side` in a match record.
Standing standing_of(const MatchRecord& m, int side);

// `stored` played again from its start with the substitutions; a side that two of them take
// gets the first. A match none of them applies to has no sides and is not played.
Retest retest_match(const MatchRecord& stored, const std::vector<Substitution>& substitutions);

int test_command(std::vector<std::string> args);

}  // namespace k2::lab
