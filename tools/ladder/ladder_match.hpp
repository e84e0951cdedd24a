// One ladder match: two program files, a seed, the campaign's match settings, fast and headless.
#pragma once

#include <cstdint>
#include <string>

namespace k2::ladder {

// How a match ended.
enum class Outcome : int8_t {
    right_won,    // the right player reached max_score
    left_won,     // the left player reached max_score
    round_limit,  // max_round stopped the match: a draw
    failed,       // a program or the engine ended the process (the report went to stderr)
};

struct MatchResult {
    Outcome outcome = Outcome::failed;
    int32_t rounds = 0;       // rounds counted
    int exit_code = 0;        // when failed: the code the ending carried
};

// Plays one match between the program files on the right and the left side with the match
// generator seeded by `seed`, as the campaign sets a match up (max_score 10 with deuce, max_round
// 200, normal game) but in fast mode, with no replays, waits or result files.
MatchResult play_ladder_match(const std::string& right_path, const std::string& left_path, uint32_t seed);

}  // namespace k2::ladder
