// The endings of the program. A fatal error, a kordal error and the two exits never return:
// they throw ProgramExit, which unwinds to main(); main runs the exit path named in it
// (finish_program) and ends the process with its code. Tests catch ProgramExit to observe an
// ending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k2 {

struct Context;

// Which exit path main() runs for a thrown ending.
enum class ExitPath {
    orderly,  // orderly_exit: graphics off, banner, background put back, then quick
    quick,    // quick_exit: user characters back, exit_commands, then the exit routine
};

struct ProgramExit {
    int code;       // process exit code: 0 ordinary, 1 program or configuration error, 2 fatal
    ExitPath path;
};

// What start-up takes over and the endings give back.
struct ExitState {
    bool running = false;              // set at start-up; an ending that skips quick_exit apologises
    bool exit_commands_armed = false;  // set once start_commands has run
    bool function_key_row_shown = false;  // the console showed its function-key row at start
    std::string usage_reason;          // written on the standard error stream before the usage screen
};

// The version text of the banner.
inline constexpr std::string_view kVersion = "1.14e / Apr 05 1995";

// The banner line, with its line end ("KORVEL II version ..." and the maker's notice).
std::string banner();

// Writes the framed message of the parts on the standard error stream, then ends through the
// orderly exit with code 2. Parts are Shift-JIS text.
[[noreturn]] void fatal_error(std::initializer_list<std::string_view> parts);

// Writes the framed message of a fatal error without ending.
void write_fatal_message(std::initializer_list<std::string_view> parts);

[[noreturn]] void orderly_exit(int code);
[[noreturn]] void quick_exit(int code);

// The exit path of an ending, run by main(): the orderly steps when asked for, the quick steps,
// then the exit routine. Returns the process exit code. An ending thrown inside these steps
// does not stop them.
int finish_program(Context& ctx, const ProgramExit& ending);

// The exit routine alone: what main() runs for an ending that skipped both exits.
void exit_routine(Context& ctx);

// Allocates `size` bytes; the fatal error "out of memory" when that fails.
std::unique_ptr<std::byte[]> checked_alloc(std::size_t size);

// Runs a command string: commands separated by a backslash and "n" (or "N"); a backslash and any
// other character stands for that character. Each runs through the host shell and is waited for,
// with the retrace handler removed meanwhile. Absent or blank text runs nothing.
void run_commands(Context& ctx, const std::optional<std::string>& text);

// The commands a command string holds, in order (blank ones left out).
std::vector<std::string> split_commands(std::string_view text);

// Ends with a fatal error when this copy was started from another copy's child program.
void check_resident(Context& ctx);

}  // namespace k2
