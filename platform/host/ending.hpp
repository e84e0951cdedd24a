// The endings of the program. A fatal error, a kordal error and the two exits never return:
// they throw ProgramExit, which unwinds to main(); main runs the exit path named in it
// (finish_program) and ends the process with its code. Tests catch ProgramExit to observe an
// ending. Declared at the bottom so that every layer may end the program.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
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

// A fatal error about a file the game names by its DOS path: the framed message, then the host
// path of that file on a line of its own ("host file: " and the path; left out where it is
// empty or the message shows it already), so that a user of the host can find it; then the
// orderly exit with code 2.
[[noreturn]] void fatal_file_error(std::initializer_list<std::string_view> parts, std::string_view host_path);

// Writes the framed message of a fatal error without ending.
void write_fatal_message(std::initializer_list<std::string_view> parts);

// The texts that several fatal errors share, in the order of FatalText. UTF-8 here;
// fatal_text gives them in Shift-JIS.
enum class FatalText : uint8_t { internal_fault, bad_value, damaged, no_memory, not_found };
inline constexpr std::array<std::string_view, 5> kFatalTexts = {
    "バグです。ごめんなさい。",   // internal_fault: a state the program never reaches; the routine follows
    "の値が異常です。",           // bad_value: after the name of a setting or a value
    "が異常です。",               // damaged: after a part of the data file
    "メモリが足りません。",       // no_memory
    "> が見つかりません。",       // not_found: after "<" and a file name
};
static_assert(kFatalTexts.size() == static_cast<size_t>(FatalText::not_found) + 1);
// The same in the English edition (KORVEL2_LANG=en), in the same order and places.
inline constexpr std::array<std::string_view, 5> kFatalTextsEnglish = {
    "This is a bug. We are sorry.",  // internal_fault
    " has a wrong value.",           // bad_value
    " is damaged.",                  // damaged
    "Not enough memory.",            // no_memory
    "> was not found.",              // not_found
};
static_assert(kFatalTextsEnglish.size() == kFatalTexts.size());

// The text in the edition's language, in Shift-JIS.
std::string fatal_text(FatalText text);

// "バグです。ごめんなさい。(routine)": a state the named routine should never meet.
[[noreturn]] void internal_fault(std::string_view routine);
// "name の値が異常です。(routine)": a setting or value outside what the routine knows.
[[noreturn]] void bad_value(std::string_view name, std::string_view routine);

[[noreturn]] void orderly_exit(int code);
[[noreturn]] void exit_quickly(int code);

}  // namespace k2
