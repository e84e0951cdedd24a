// Child programs of the host: commands through the shell, the interactive shell, and the marker
// that tells a copy of the program started from one of them that another copy is running.
#pragma once

#include <string>
#include <string_view>

namespace k2 {

// Set in the environment of every child; a copy of the program that finds it refuses to run.
inline constexpr const char* kResidentVariable = "KORVEL2_RESIDENT";

// Runs `command` (host charset) through /bin/sh -c and waits for it to end. Returns its exit code
// (128 + the signal when a signal ended it), or -1 when it could not be started.
int run_shell_command(std::string_view command);

// Runs the interactive shell ($SHELL, else /bin/sh) on the terminal the program was started from
// and waits for it. Without such a terminal it writes a message on the standard error stream and
// returns false at once.
bool run_interactive_shell();

// Whether this process was started from one of the program's children.
bool resident_marker_present();

// `host_path` quoted for /bin/sh so that no character in it changes what a command does.
std::string shell_quote(std::string_view host_path);

}  // namespace k2
