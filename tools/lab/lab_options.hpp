// What the lab's subcommands share: the arguments after the subcommand, match files read and
// written, the one-line summary of a match, and the ending of a subcommand with its exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/match_record.hpp"

namespace k2 {
struct Context;
struct ProgramExit;
}  // namespace k2

namespace k2::lab {

// A subcommand that cannot go on: the message goes to stderr, the lab exits with `code`
// (2: bad arguments or a damaged file, 1: a check that failed).
struct LabError {
    int code = 2;
    std::string message;
};

// The arguments of a subcommand: options ("--name VALUE" or "--flag") and the rest in order.
class Arguments {
   public:
    Arguments(std::vector<std::string> args) : args_(std::move(args)) {}
    // The value of --name, taken out of the arguments; absent when not given.
    std::optional<std::string> value(const std::string& name);
    std::optional<int> number(const std::string& name, int low, int high);
    bool flag(const std::string& name);
    // What is left; an option that no one took is an error.
    std::vector<std::string> rest(const std::string& command);

   private:
    std::vector<std::string> args_;
};

// The seed of a match played here: `text` as a number 0..4294967295 (an error of `command`
// otherwise), or the time of day's low 16 bits when none was given.
uint32_t match_seed(const std::optional<std::string>& text, const std::string& command);

// A file read whole ("-": the standard input), of at most `limit` bytes (`what` names its kind
// in the error of a larger one), and a file written whole or not at all ("-": the standard
// output), by the rules of tools/common/tool_files.hpp; a failure ends with code 2 naming the
// file and the reason.
std::string read_text_file(const std::string& path, std::size_t limit, std::string_view what);
void write_text_file(const std::string& path, const std::string& text);

// Writes a match file at `path`, its program files named relative to its folder (or by their
// file names when they lie elsewhere).
void save_match(const std::string& path, MatchRecord record);

// Reads and checks a match file; a damaged one ends with code 2 naming the file.
MatchRecord load_match(const std::string& path);
// The same for a match file's text; `label` names it in the error.
MatchRecord checked_match(std::string_view text, const std::string& label);

// Sets a match's context to send its programs' output where the lab's options say
// (tools/common/program_output.hpp): a ResimOptions::prepare, or called on a context directly.
void route_program_lines(Context& ctx);

// "the match ended with exit code 1 when played again", and after it, for a kordal error, the
// error in English (the game's own report of it is on the standard error stream already). `ctx`
// is the match's context, or null when it is gone.
std::string ending_words(const ProgramExit& ending, const Context* ctx, const std::string& when);

// The side's name as the match shows it.
std::string side_name(const MatchRecord& m, int side);

// "chaser 10 - 7 hard_a, left won, 19 rounds": the left side first, as the screen shows it; a
// match a program's error ended says "the left program's error in round 3" for the outcome.
std::string match_summary(const MatchRecord& m);

// "the left program, round 3 tick 232, line 6: Division by zero. [ゼロで割ってはいけません。]"
std::string error_text(const ProgramError& e);

// A side's program read from a path or "@:name" (a built-in of the data file).
SideRecord program_from_argument(const std::string& argument);

// Where a program named for a match file lies: `name` as given when it exists (a name on the
// command line), else beside the match file, else in `path_dir`; absent when none of them holds
// it. A name the match file keeps (`kept`) is relative to the match file's folder, so it is
// looked for there first and never as given. "@:name" is itself.
std::optional<std::string> find_program(const std::string& name, const std::string& match_file,
                                        const std::optional<std::string>& path_dir, bool kept = false);

// program_from_argument of the program find_program finds; a missing one ends with code 2.
SideRecord program_for_match(const std::string& name, const std::string& match_file, const std::optional<std::string>& path_dir);

}  // namespace k2::lab
