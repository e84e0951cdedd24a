// What a match leaves behind: the per-round position log k2replay.txt, the one-line summary per
// match laid out by format_str in the result file, and the result screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/match_host.hpp"

namespace k2 {

struct Context;

inline constexpr const char* kReplayLogName = "k2replay.txt";
inline constexpr const char* kDefaultSummaryFormat = "$PL gets $GL goals. $PR gets $GR goals.$n";

// "1st round", "2nd round", "11th round", "22nd round", ...
std::string round_text(int32_t round_number);

// The log of the current round as it is appended to k2replay.txt: the heading, the winner line
// for a goal, one line of screen positions and clock per slot from 85 to tick - 1, the closing
// line. Line ends are CR LF.
std::string replay_log_text(const Context& ctx);

// Appends the current round's log to k2replay.txt in the current directory; a file that cannot
// be opened is skipped silently.
void append_replay_log(Context& ctx);

// The player a selector letter names: R the right (0), L the left (1), w the winner (more goals;
// equal goals: the right player when its weight is smaller, else the left), l the other one;
// -1 for any other letter.
int winner_index(const Context& ctx, char selector);

// The summary line of the match from format_str (or the default format) at the given moment,
// with "\n" line ends. A malformed format ends the program with the format error.
std::string summary_text(Context& ctx, const LocalDateTime& now);

// Appends the summary line to output_file (CR LF line ends), or writes it on the standard output
// when output_result is set without a file name. A file that cannot be opened is fatal.
void write_summary(Context& ctx);

// The result screen over the match screen, then the replay of the last round (a decided match
// without sudden_exec) or a wait for a key.
void show_results(Context& ctx);

}  // namespace k2
