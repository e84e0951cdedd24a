// The lab's subcommands that look into a stored match: trace (a CSV row per tick) and plot (a
// round drawn as a PNG), and fork (the match played on from a tick with other programs).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "match/match_record.hpp"

namespace k2 {
struct Context;
}  // namespace k2

namespace k2::lab {

// One traced variable of a program: its name and where its value is read.
struct TracedVariable {
    std::string name;     // "mx", "x3", "hw"
    enum class Kind { system, user, constant } kind = Kind::system;
    int index = 0;
};

// The variable a name stands for ("bx", "x3", "hw"); nullopt for any other text.
std::optional<TracedVariable> variable_named(const std::string& name);

// The variables of a comma-separated list ("mx,bx,x0,hw"); an unknown name ends with code 2.
std::vector<TracedVariable> parse_variables(const std::string& list);

// The default for a program: every system variable and every user variable its text names.
std::vector<TracedVariable> default_variables(const std::vector<uint8_t>& loaded_text);

// The CSV of round `round` (0: every round) of a match; in a match a program's error ended, the
// rows end before the tick of the error.
std::string trace_csv(const MatchRecord& record, int round, const std::string& variables);

// Sets a match's context up with the screen a match shows, without a window: the background
// picture on both pages and in the store, the font, the palette (a ResimOptions::prepare for a
// tool that draws the match).
void match_screen_without_window(Context& ctx);

int trace_command(std::vector<std::string> args);
int plot_command(std::vector<std::string> args);
int fork_command(std::vector<std::string> args);
int watch_command(std::vector<std::string> args);

// The game's window on round `round` of `m` (opened still at `tick` when given) with the replay
// viewer; the cursor keys move to the next or previous round, any other way out of the viewer
// closes the window. A round the record does not store is played again to its end.
void watch_match(const MatchRecord& m, int round, std::optional<int> tick);

}  // namespace k2::lab
