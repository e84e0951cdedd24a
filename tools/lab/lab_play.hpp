// The lab's subcommands that make and check match files: play, show, verify.
#pragma once

#include <string>
#include <vector>

#include "match/match_record.hpp"

namespace k2::lab {

// How a round ended, as show prints it: "right scored", "left scored", "time up", "suspended".
const char* result_words(int8_t result);

// A difference between a stored round and its re-run, in words; empty when they agree.
std::string round_difference(const RoundRecord& stored, const RoundRecord& now);

// Re-runs a record; the lines of every difference (the first round that differs, the outcome).
std::vector<std::string> verify_record(const MatchRecord& record);

// Plays a headless match as the game's command line would (LEFT RIGHT and game options) with
// the generator seeded by `seed`, and returns its record.
MatchRecord play_recorded(const std::vector<std::string>& game_arguments, uint32_t seed);
// The same set-up; with `play` false the record holds the match's start only (seed, settings,
// sides), for a match that is played from it (every program side, no keys).
MatchRecord record_match(const std::vector<std::string>& game_arguments, uint32_t seed, bool play);

int play_command(std::vector<std::string> args);
int show_command(std::vector<std::string> args);
int verify_command(std::vector<std::string> args);

}  // namespace k2::lab
