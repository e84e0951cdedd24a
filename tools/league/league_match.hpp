// One league match: two program files, a seed and the match rules, played fast and headless.
#pragma once

#include <cstdint>
#include <string>

namespace k2::league {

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
    int right_goals = 0;      // goals scored by each side (of a failed match: until it ended)
    int left_goals = 0;

    bool operator==(const MatchResult&) const = default;
};

// The settings a league changes, as the game's option letters set them (-m, -l, -d, -n).
// The defaults are the campaign's: 10 points with deuce, at most 200 rounds, a normal game.
struct MatchRules {
    int16_t max_score = 10;   // m: score that wins
    int16_t max_round = 200;  // l: rounds of a match
    int16_t deuce = 1;        // d: 1 deuce at match point
    int16_t game_type = 1;    // n: 1 normal, 0 never_end

    bool operator==(const MatchRules&) const = default;
};

// The rules as one word, such as "m10,l200,d+,n+": the journal keeps it beside every match.
std::string rules_text(const MatchRules& rules);
// Reads rules_text's form back; false when the text is not of that form.
bool parse_rules_text(const std::string& text, MatchRules& rules);
// Applies one game option of the command line ("-m7", "-d-", ...: m, l, d or n) as the game
// would, its value raised to the game's steps. False, with `error` set, for any other text.
bool apply_rule_option(const std::string& option, MatchRules& rules, std::string& error);

// Plays one match between the program files on the right and the left side with the match
// generator seeded by `seed`, in fast mode with no replays, waits or result files.
MatchResult play_match_between(const std::string& right_path, const std::string& left_path, uint32_t seed,
                               const MatchRules& rules = {});

// Loads a program file as a match would, without playing: the exit code of the ending its
// loading threw (its report went to stderr), or 0 when it loads.
int load_check(const std::string& path);

}  // namespace k2::league
