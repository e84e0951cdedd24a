// The endings of the program. A fatal error, a kordal error and the two exits never return:
// they throw ProgramExit, which unwinds to main(); main runs the exit path named in it
// (finish_program) and ends the process with its code. Tests catch ProgramExit to observe an
// ending. Declared at the bottom so that every layer may end the program.
#pragma once

#include <initializer_list>
#include <string_view>

namespace k2 {

// Which exit path main() runs for a thrown ending.
enum class ExitPath {
    orderly,  // orderly_exit: graphics off, banner, background put back, then quick
    quick,    // exit_quickly: user characters back, exit_commands, then the exit routine
};

struct ProgramExit {
    int code;       // process exit code: 0 ordinary, 1 program or configuration error, 2 fatal
    ExitPath path;
};

// Writes the framed message of the parts on the standard error stream, then ends through the
// orderly exit with code 2. Parts are Shift-JIS text.
[[noreturn]] void fatal_error(std::initializer_list<std::string_view> parts);

// Writes the framed message of a fatal error without ending.
void write_fatal_message(std::initializer_list<std::string_view> parts);

[[noreturn]] void orderly_exit(int code);
[[noreturn]] void exit_quickly(int code);

}  // namespace k2
