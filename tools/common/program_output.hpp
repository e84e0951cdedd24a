// Where the programs' own output goes in a tool's run (what their output statements print): never
// into the stream that carries the tool's report. By default each line goes to the standard
// error stream behind the match and the side that printed it ("seed 7 right chaser: "),
// to a file instead with --program-output FILE, or nowhere with --quiet. A line is written whole
// in one write, so lines of workers that share the stream or the file never mix.
//
// The route is one record for the process (a tool runs one match at a time per process); the
// tool sets it up once from its options and names each match before it plays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host_text.hpp"

namespace k2 {
struct Context;
}

namespace k2::tools {

enum class ProgramOutputMode : uint8_t {
    prefixed,   // lines to `fd` behind the match and the side
    quiet,      // dropped
};

// Sets where lines go: `fd` (2, the standard error stream, or a file's) or nowhere.
void route_program_output(ProgramOutputMode mode, int fd);

// The first error of a write to the file the lines go to, in this process or a worker it forked
// after routing them (0: none), after the lines begun are ended: the file is then not complete.
int program_output_error();

// Names the match that plays from now on; the lines begun by the one before end first.
void set_program_output_match(std::string label);

// Ends the line each side has begun, as if it printed a line end.
void end_program_output_lines();

// The output sink for ctx.programs.output: the bytes of the current player's statement.
void program_output_sink(Context& ctx, HostStream stream, std::string_view bytes);

// The line a kordal error adds in English after the game's own report of it, or "" when the
// context's last ending was no kordal error: "right chaser: Division by zero.".
std::string english_kordal_error(const Context& ctx);

}  // namespace k2::tools
