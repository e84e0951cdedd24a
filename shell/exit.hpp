// The exit path the endings run and what start-up takes over for it; the endings themselves
// (ProgramExit, fatal_error, the two exits) are in platform/host/ending.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/ending.hpp"
#include "settings/version.hpp"

namespace k2 {

struct Context;

// What start-up takes over and the endings give back.
struct ExitState {
    bool running = false;              // set at start-up; an ending that skips exit_quickly apologises
    bool exit_commands_armed = false;  // set once start_commands has run
    bool function_key_row_shown = false;  // the console showed its function-key row at start
    std::string usage_reason;          // written on the standard error stream before the usage screen
};

// The exit path of an ending, run by main(): the orderly steps when asked for, the quick steps,
// then the exit routine. Returns the process exit code. An ending thrown inside these steps
// does not stop them.
int finish_program(Context& ctx, const ProgramExit& ending);

// The exit routine alone: what main() runs for an ending that skipped both exits.
void exit_routine(Context& ctx);

// Runs a command string: commands separated by a backslash and "n" (or "N"); a backslash and any
// other character stands for that character. Each runs through the host shell and is waited for,
// with the retrace handler removed meanwhile. Absent or blank text runs nothing.
void run_commands(Context& ctx, const std::optional<std::string>& text);

// The commands a command string holds, in order (blank ones left out).
std::vector<std::string> split_commands(std::string_view text);

// Ends with a fatal error when this copy was started from another copy's child program.
void check_resident(Context& ctx);

}  // namespace k2
