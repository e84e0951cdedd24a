// The match file (.k2m): a match record as a line-based text that diffs well. Its layout is
// described in docs/lab.md; in short, a header line with the format version, one line per fact
// ("seed 1234", "set max_score 10"), a block per side with the program's source one line per
// source line, and per round the run-length coded key groups ("keys" lines), the retrace counts
// when they are kept ("vs" lines) and an "end" line with how the round ended.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "match/match_record.hpp"

namespace k2 {

inline constexpr int kMatchFileVersion = 1;
inline constexpr size_t kMatchFileLimit = 64u << 20;   // bytes a match file may have
inline constexpr size_t kMatchTickLimit = 4'000'000;   // ticks of all rounds together
inline constexpr size_t kMatchRoundLimit = 100'000;

// A file that is not a well-formed match file: the message names the line.
struct MatchFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string write_match_file(const MatchRecord& record);

// Throws MatchFileError for anything but a well-formed file of a known format version.
MatchRecord read_match_file(std::string_view text);

// "20261221-035901-chaser-vs-hard_a" for a match's date and its left and right players: the
// name a kept match gets (letters, digits, "_" and "-" only).
std::string match_file_stem(const MatchRecord& record);

}  // namespace k2
