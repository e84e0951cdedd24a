// Child programs of the host: commands through the shell, the interactive shell, and the marker
// that tells a copy of the program started from one of them that another copy is running.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace k2 {

// Set in the environment of every child; a copy of the program that finds it refuses to run.
inline constexpr const char* kResidentVariable = "KORVEL2_RESIDENT";

// A variable given to a child's environment besides this process's own.
struct ChildVariable {
    std::string name;
    std::string value;
};

// Runs `command` (host charset) through /bin/sh -c and waits for it to end, with `variables` in
// its environment. Returns its exit code (128 + the signal when a signal ended it), or -1 when
// it could not be started.
int run_shell_command(std::string_view command, const std::vector<ChildVariable>& variables = {});

// Runs the interactive shell ($SHELL, else /bin/sh) on the terminal the program was started from
// and waits for it. Without such a terminal it writes a message on the standard error stream and
// returns false at once.
bool run_interactive_shell();

// Whether this process was started from one of the program's children.
bool resident_marker_present();

// Appends to the /bin/sh command `text` a reference to the environment variable `name` that the
// shell expands to the variable's value as one word, whatever quoting is open at the end of
// `text`: "${name}" outside quotes (also inside $( ) and backticks), ${name} inside double
// quotes, '"${name}"' inside single quotes. A backslash at the very end is dropped, as it would
// escape the reference. So no value can add a word or run anything.
void append_variable_reference(std::string& text, std::string_view name);

}  // namespace k2
