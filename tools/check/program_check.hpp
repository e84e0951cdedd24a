// Checking a kordal program before it plays: what the loader rejects, then an exploration that
// runs the program in a few thousand match states and keeps every error it reaches, with what
// the program's text shows without running (errors of statements no run reached, user variables
// read before any assignment) and what the runs saw (blocks never entered, the heaviest run).
//
// The result is a list of findings, each with its line and column in the program's source, its
// severity, and for an error of the language the game's message and the English one. The same
// source, opponents and seed give the same findings in the same order. Nothing is printed: the
// lab's `check` and the language server format the findings themselves.
//
//   CheckOptions options;
//   options.opponents = spread_of_builtins();      // or none: no matches, only states
//   const CheckReport report = check_program(source, "mybot.kdl", options);
//   for (const Finding& f : report.findings) ... f.line, f.column, f.text, f.english
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kordal/program_slot.hpp"
#include "match/match_record.hpp"

namespace k2::check {

enum class Severity : uint8_t {
    error,     // the game stops with this error when a run gets there
    warning,   // worth mending, though the game goes on
    note,      // worth a look: a block no state entered, a variable read before it is assigned
};

enum class FindingKind : uint8_t {
    load_error,        // the loader rejects the text (the game ends before the match)
    too_heavy,         // weighs more than a program may (the game cannot load it)
    run_error,         // a run reached an error of the language
    unreached_error,   // an error that a run always meets at this place, but no state got there
    bad_direction,     // a run left di outside 0..8: the physics stops the match
    read_before_set,   // a user variable read before any statement assigns it (it reads 0)
    never_entered,     // a block with statements that no state entered
};

struct Finding {
    Severity severity = Severity::error;
    FindingKind kind = FindingKind::run_error;
    int32_t line = 0;                        // from 1; 0: no place in the source
    int32_t column = 0;                      // from 1, in bytes of the source line; 0 with line 0
    std::optional<KordalMessage> message;    // the language's error, for load and run errors
    std::string text;                        // the game's message (UTF-8), or the finding in English
    std::string english;                     // the English message (the same as text for the rest)
    int seat = -1;                           // the side that met it: 0 right, 1 left, -1 either
    std::string state;                       // a state that reaches it: "mx=-400 my=0 ..." (errors)
    std::string reproduce;                   // a korvel2_lab debug command line that reaches it,
                                             //   for an error found in a match; empty otherwise
};

struct CheckOptions {
    uint32_t seed = 1;                       // the exploration's random states and match seeds
    int random_states = 1500;                // random states tried, each in both seats
    int match_rounds = 3;                    // max_score of each exploration match
    int32_t match_ticks = 3000;              // at most this many ticks of each match are run
    std::vector<SideRecord> opponents;       // played against in both seats (none: no matches)
};

struct CheckReport {
    std::vector<Finding> findings;           // errors first, then warnings, then notes; by line
    int16_t weight = 0;                      // the program's weight (-1: too heavy)
    int32_t states = 0;                      // runs made (states tried, match ticks included)
    int32_t heaviest_run = 0;                // the most statements one run executed
    int32_t statements = 0;                  // the statements of the program's text
    bool loaded = false;                     // the loader accepted the text (exploration ran)
    bool has_errors() const;                 // a finding of severity error
};

// The weight no program may exceed: the heaviest that loads (a compacted text of 30001 bytes).
inline constexpr int16_t kHeaviestWeight = 30007;

// Checks the program of `source` (the bytes of a .kdl file). `file_name` is how the program is
// named in reproduce lines. The options' opponents are kept as given; built-in ones are loaded
// from their scrambled blocks.
CheckReport check_program(std::span<const uint8_t> source, const std::string& file_name, const CheckOptions& options);

// A spread of the built-in opponents (one of each rank and a middle stage), read from the data
// file found as the game finds it; empty when it cannot be read.
std::vector<SideRecord> spread_of_builtins();

// "error", "warning", "note".
const char* severity_name(Severity s);
// A short name of the kind: "load error", "run-time error", ...
const char* kind_name(FindingKind k);

}  // namespace k2::check
