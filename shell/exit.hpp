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
#include "settings/command_strings.hpp"
#include "state/exit_state.hpp"

namespace k2 {

struct Context;

// The exit path of an ending, run by main(): the orderly steps when asked for, the quick steps,
// then the exit routine. Returns the process exit code. An ending thrown inside these steps
// does not stop them.
int finish_program(Context& ctx, const ProgramExit& ending);

// The exit routine alone: what main() runs for an ending that skipped both exits.
void exit_routine(Context& ctx);

// Ends with a fatal error when this copy was started from another copy's child program.
void check_resident(Context& ctx);

}  // namespace k2
