// Reporting an error in a player's program: the file and line (found by reading the source
// again with the loader's rules), the message, the internal variable and the nest level.
#pragma once

#include "kordal/program_slot.hpp"

namespace k2 {

struct Context;

// Reports `message` for the current player at the current position of ctx.programs.run and
// ends the process: exit code 1 after the report, or a fatal error (code 2) for a built-in
// program, in campaign mode, or when the source file has gone.
[[noreturn]] void kordal_error(Context& ctx, KordalMessage message);

// Prints the loaded text round the current position on the standard output: from 10 bytes
// before it to 9 after it, jump slots left out, only bytes inside the text.
void print_context(Context& ctx);

}  // namespace k2
