// korvel2_lab check: each program's load errors, then what an exploration of match states
// found (tools/check/program_check.hpp), one line per finding as a compiler writes them.
#include <cstdio>
#include <string>

#include "kordal/messages.hpp"

#include "tools/check/program_check.hpp"
#include "tools/common/tool_files.hpp"
#include "tools/lab/lab_check.hpp"
#include "tools/lab/lab_options.hpp"

namespace k2::lab {
namespace {

// Any seat other than 0 or 1 gives an empty string, so the finding's line then ends without a
// restriction.
const char* seat_words(int seat) {
    return seat == 0 ? " (right seat only)" : seat == 1 ? " (left seat only)" : "";
}

// Only 1 takes the singular: 0 gives "0 errors" and 1 gives "1 error".
std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void print_report(const std::string& file, const check::CheckReport& report) {
    // Indexed by the numeric value of the severity, so the enum must keep error at 0, warning at 1
    // and note at 2, as the summary below reads them. A further severity would need a larger
    // array.
    size_t counts[3] = {};
    for (const check::Finding& f : report.findings) {
        ++counts[static_cast<size_t>(f.severity)];
        // A language error in the game's text first, then the English one; a finding of the
        // exploration's own in English.
        const std::string said = f.message ? message_text_both(*f.message) : f.english;
        std::printf("%s:%d:%d: %s: %s", file.c_str(), f.line, f.column, check::severity_name(f.severity), said.c_str());
        if (f.kind == check::FindingKind::unreached_error) std::printf(" (no state reached it)");
        std::printf("%s\n", seat_words(f.seat));
        if (!f.state.empty()) std::printf("  state: %s\n", f.state.c_str());
        if (!f.reproduce.empty()) std::printf("  debug: %s\n", f.reproduce.c_str());
    }
    std::printf("%s: ", file.c_str());
    // The exploration's figures appear only for a program that loaded. The counts after them end
    // the line either way, so each report closes with a summary.
    if (report.loaded) {
        std::printf("weight %d of at most %d, %d runs, the heaviest %d statements; ", report.weight,
                    check::kHeaviestWeight, report.states, report.heaviest_run);
    }
    std::printf("%s, %s, %s\n", counted(counts[0], "error", "errors").c_str(),
                counted(counts[1], "warning", "warnings").c_str(), counted(counts[2], "note", "notes").c_str());
}

}  // namespace

int check_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    check::CheckOptions options;
    if (const std::optional<std::string> seed = a.value("--seed")) options.seed = match_seed(seed, "check");
    const std::vector<std::string> files = a.rest("check");
    // Code 2 marks a wrong command line, apart from the 1 returned below for errors found in a
    // program.
    if (files.empty()) throw LabError{2, "check: give one or more program files"};
    options.opponents = check::spread_of_builtins();
    // An empty list does not stop the command: the notice goes to standard error, away from the
    // findings on standard output, and the files are still checked.
    if (options.opponents.empty()) std::fprintf(stderr, "korvel2_lab: check: no data file, so no matches against built-ins\n");
    bool errors = false;
    for (const std::string& file : files) {
        const std::string text = read_text_file(file, tools::kProgramFileLimit, "a program file");
        const std::vector<uint8_t> source(text.begin(), text.end());
        const check::CheckReport report = check::check_program(source, file, options);
        print_report(file, report);
        // The file has been checked and reported by now, so an earlier file's errors do not keep
        // later ones from being looked at. One file with errors is enough for exit code 1.
        errors = errors || report.has_errors();
    }
    return errors ? 1 : 0;
}

}  // namespace k2::lab
