// The command line of korvel2_league: a table of subcommands (run, gauntlet, ladder, merge,
// help), the options they share, and the output every one of them ends with.
#pragma once

#include <string>
#include <vector>

namespace k2::league {

// Runs the command line (without the program's name) and returns the exit code; nothing it meets
// escapes as an exception (a fault is a message and exit code 2).
int league_command(const std::vector<std::string>& args);

}  // namespace k2::league
