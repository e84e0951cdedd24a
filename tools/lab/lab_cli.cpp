// korvel2_lab's command line: a table of subcommands, the options every command takes, and
// the guarded way out of every command.
#include "tools/lab/lab_cli.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/program_output.hpp"
#include "tools/common/tool_files.hpp"
#include "tools/common/tool_main.hpp"
#include "tools/lab/lab_check.hpp"
#include "tools/lab/lab_debug.hpp"
#include "tools/lab/lab_new.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/lab/lab_retest.hpp"
#include "tools/lab/lab_share.hpp"
#include "tools/lab/lab_trace.hpp"

namespace k2::lab {
namespace {

using Handler = int (*)(std::vector<std::string>);

// One row of the command table, which serves dispatch, the full usage text and the help of a
// single command alike.
struct Command {
    const char* name;
    const char* usage;   // the arguments after the name
    const char* help;    // one line of what it does
    // Gets the arguments after the command's name, once `run_command` has taken out the output
    // options, and returns the exit code.
    Handler run;
};

// Searched from the top by exact name and listed by `print_usage` in this order. A new command
// needs a row here to be both reachable and documented. The usage strings leave out the output
// options, which are handled before the handler runs and described once in `kOutputHelp`.
constexpr Command kCommands[] = {
    {"new", "NAME", "write NAME.kdl, a commented starting bot that beats the idle program (never over a file)",
     new_command},
    {"check", "FILE... [--seed N]",
     "each program's load errors, then the run-time errors it reaches in a few thousand match states (with a state "
     "and a debug command line for each), errors no state reached, blocks never entered, variables read before set; "
     "exit 1 on an error",
     check_command},
    {"play", "[game options] LEFT RIGHT [--seed N] --save FILE",
     "play a headless match (options as the game's letters: -m10 -l200 -d+ -n+ -w2 -x+ -c+) and save it",
     play_command},
    {"show", "FILE", "players, seed, settings and a line per round", show_command},
    {"verify", "FILE...", "play every file again and check every stored round; exit 1 on a difference",
     verify_command},
    {"test", "MATCHES... [--left PROG] [--right PROG] [--as NAME=PROG] [--path DIR] [--csv | --json]",
     "play kept matches (files or folders) again from their start with PROG in place of the stored program (none "
     "named: each program file as it is now, by its kept name); the outcome and score stored and now, the first tick "
     "where its controls differ; exit 1 when one got worse",
     test_command},
    {"trace", "FILE [--round R] [--vars LIST] --csv OUT",
     "a CSV row per tick: positions, velocities, controls and each program's variables (default: every system "
     "variable and every user variable its text names)",
     trace_command},
    {"plot", "FILE --round R [--from T] [--to T] --png OUT",
     "the round (or its ticks T to T) drawn on the match screen: paths with a dot every 50 ticks, start positions, "
     "contacts, the programs' marks, goal, a legend",
     plot_command},
    {"fork", "FILE --round R --tick T [--left PROG] [--right PROG] [--keep-vars] [--path DIR] [--save OUT]",
     "play the match again to a tick, put in other programs (@:name for a built-in) and play on to the end",
     fork_command},
    {"watch", "FILE [--round R] [--tick T]",
     "the round in the game's window with its replay viewer (f1..f10); cursor right or left: the next or previous round",
     watch_command},
    {"debug", "FILE [--round R] [--tick T] | [game options] LEFT RIGHT [--seed N]",
     "step through the programs of a match: breakpoints, watches, going back, forks (help at its prompt)",
     debug_command},
    {"share", "FILE [--base URL] [--opponent PROG] [--seed N]",
     "the playground's link for a match file, or for a program with its opponent (@:name, an example's name or a "
     "file; default @:normal_5) and seed (default 1); the page is build/web/playground.html unless --base names one",
     share_command},
};

// The options of every command that plays a match: where its programs' output goes.
constexpr const char* kOutputHelp =
    "--program-output FILE: the programs' output (what their ? statements print) to FILE, each line behind its side\n"
    "(by default to the standard error stream); --quiet: that output dropped";

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was wrong.
void print_usage(std::FILE* out) {
    std::fprintf(out, "usage: korvel2_lab COMMAND [ARGUMENTS]   (korvel2_lab COMMAND --help for one)\n\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-7s %s\n          %s\n", c.name, c.usage, c.help);
    // The dash help is printed by length, through its size and data, so it need not end in a null
    // byte.
    std::fprintf(out, "\n%s\n%.*s\n", kOutputHelp, static_cast<int>(tools::kDashHelp.size()), tools::kDashHelp.data());
}

// Runs one command with its arguments, the programs' output routed as its options say.
int run_command(const Command& c, std::vector<std::string> args) {
    // Parses a copy: `a` only reads the two output options, while `args` stays a plain list that
    // is trimmed below and handed to the command, which parses it afresh.
    Arguments a(args);
    const bool quiet = a.flag("--quiet");
    const std::optional<std::string> output = a.value("--program-output");
    // Taken out wherever it stands, so that the command does not meet an option it has no part in.
    std::erase(args, std::string("--quiet"));
    if (output) {
        const auto at = std::find(args.begin(), args.end(), std::string("--program-output"));
        // The option and its file name are two separate words, so two elements go:
        // `--program-output out.txt a.kdl b.kdl` leaves `a.kdl b.kdl`.
        args.erase(at, at + 2);
    }
    // Tested before the output file is opened, so a contradictory command line ends here without
    // touching that file.
    if (quiet && output) throw LabError{2, std::string(c.name) + ": --quiet and --program-output exclude each other"};
    // Declared outside the `if` because the routing uses its descriptor for as long as the command
    // runs; it must outlive the call to `c.run`.
    std::optional<tools::OutputFile> file;
    if (output) file.emplace(*output);
    // With neither option the output goes to descriptor 2, standard error, in prefixed mode.
    // Routing has to be in place before the command starts, since its programs may print at once.
    tools::route_program_output(quiet ? tools::ProgramOutputMode::quiet : tools::ProgramOutputMode::prefixed,
                                file ? file->fd() : 2);
    tools::set_program_output_match(c.name);
    const int code = c.run(std::move(args));
    // Read only after the command has returned, so that it covers the whole run, and then passed
    // to `commit`. A command that throws skips both steps.
    const int error = tools::program_output_error();
    if (file) file->commit(error);
    return code;
}

}  // namespace

// Everything runs inside `guarded_command`. A LabError from a command is turned into its own
// message and code below, while other exceptions pass on to that guard.
int lab_command(std::vector<std::string> args) {
    return tools::guarded_command("korvel2_lab", [&]() -> int {
        // The emptiness test comes first because `args[0]` may not be read from an empty list. No
        // arguments at all is a usage error with code 2; asking for help is a success with code 0.
        if (args.empty() || args[0] == "--help" || args[0] == "help") {
            print_usage(args.empty() ? stderr : stdout);
            return args.empty() ? 2 : 0;
        }
        for (const Command& c : kCommands) {
            if (args[0] != c.name) continue;
            std::vector<std::string> rest(args.begin() + 1, args.end());
            // `--help` counts at any place among the arguments and wins over the rest: `play a.kdl
            // b.kdl --help` prints the help of play and plays nothing. This happens before output
            // is routed or a file is opened.
            for (const std::string& a : rest) {
                if (a == "--help") {
                    std::printf("usage: korvel2_lab %s %s\n%s\n%s\n", c.name, c.usage, c.help, kOutputHelp);
                    std::printf("%.*s\n", static_cast<int>(tools::kDashHelp.size()), tools::kDashHelp.data());
                    return 0;
                }
            }
            try {
                return run_command(c, std::move(rest));
            } catch (const LabError& e) {
                // Program output is finished off and standard output flushed before the message is
                // written, so that the error comes after what the command had already printed and
                // not in the middle of it.
                tools::end_program_output_lines();
                std::fflush(stdout);
                std::fprintf(stderr, "korvel2_lab: %s\n", e.message.c_str());
                return e.code;
            }
        }
        // Reached only when no row matched, since a matching row returns from inside the loop on
        // every path. The unknown name is given first, then the full usage, and code 2 as for
        // other wrong command lines.
        std::fprintf(stderr, "korvel2_lab: no command %s\n\n", args[0].c_str());
        print_usage(stderr);
        return 2;
    });
}

}  // namespace k2::lab
