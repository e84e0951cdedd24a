// The endings of the program. A fatal error, a kordal error and the two exits never return:
// they throw ProgramExit, which unwinds to main(); main runs the exit path named in it
// (finish_program) and ends the process with its code. Tests catch ProgramExit to observe an
// ending. Declared at the bottom so that every layer may end the program.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/host/fatal_texts.hpp"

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

// A fatal error about a file the game names by its DOS path: the framed message, then the host
// path of that file on a line of its own ("host file: " and the path; left out where it is
// empty or the message shows it already), so that a user of the host can find it; then the
// orderly exit with code 2.
[[noreturn]] void fatal_file_error(std::initializer_list<std::string_view> parts, std::string_view host_path);

// Writes the framed message of a fatal error without ending.
void write_fatal_message(std::initializer_list<std::string_view> parts);

// The text in the edition's language, in Shift-JIS.
std::string fatal_text(FatalText text);

// "バグです。ごめんなさい。(routine)": a state the named routine should never meet.
[[noreturn]] void internal_fault(std::string_view routine);
// "name の値が異常です。(routine)": a setting or value outside what the routine knows.
[[noreturn]] void bad_value(std::string_view name, std::string_view routine);

[[noreturn]] void orderly_exit(int code);
[[noreturn]] void exit_quickly(int code);

}  // namespace k2
