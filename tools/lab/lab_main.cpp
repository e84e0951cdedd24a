// korvel2_lab: one tool for match files, a table of subcommands.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lab/lab_check.hpp"
#include "tools/lab/lab_debug.hpp"
#include "tools/lab/lab_new.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/lab/lab_retest.hpp"
#include "tools/lab/lab_trace.hpp"

namespace {

using Handler = int (*)(std::vector<std::string>);

struct Command {
    const char* name;
    const char* usage;   // the arguments after the name
    const char* help;    // one line of what it does
    Handler run;
};

constexpr Command kCommands[] = {
    {"new", "NAME", "write NAME.kdl, a commented starting bot that beats the idle program (never over a file)",
     k2::lab::new_command},
    {"check", "FILE... [--seed N]",
     "each program's load errors, then the run-time errors it reaches in a few thousand match states (with a state "
     "and a debug command line for each), errors no state reached, blocks never entered, variables read before set; "
     "exit 1 on an error",
     k2::lab::check_command},
    {"play", "[game options] LEFT RIGHT [--seed N] --save FILE",
     "play a headless match (options as the game's letters: -m10 -l200 -d+ -n+ -w2 -x+ -c+) and save it",
     k2::lab::play_command},
    {"show", "FILE", "players, seed, settings and a line per round", k2::lab::show_command},
    {"verify", "FILE...", "play every file again and check every stored round; exit 1 on a difference",
     k2::lab::verify_command},
    {"test", "MATCHES... [--left PROG] [--right PROG] [--as NAME=PROG] [--path DIR] [--csv | --json]",
     "play kept matches (files or folders) again from their start with PROG in place of the stored program (none "
     "named: each program file as it is now, by its kept name); the outcome and score stored and now, the first tick "
     "where its controls differ; exit 1 when one got worse",
     k2::lab::test_command},
    {"trace", "FILE [--round R] [--vars LIST] --csv OUT",
     "a CSV row per tick: positions, velocities, controls and each program's variables (default: every system "
     "variable and every user variable its text names)",
     k2::lab::trace_command},
    {"plot", "FILE --round R [--from T] [--to T] --png OUT",
     "the round (or its ticks T to T) drawn on the match screen: paths with a dot every 50 ticks, start positions, "
     "contacts, the programs' marks, goal, a legend",
     k2::lab::plot_command},
    {"fork", "FILE --round R --tick T [--left PROG] [--right PROG] [--keep-vars] [--path DIR] [--save OUT]",
     "play the match again to a tick, put in other programs (@:name for a built-in) and play on to the end",
     k2::lab::fork_command},
    {"watch", "FILE [--round R] [--tick T]",
     "the round in the game's window with its replay viewer (f1..f10); cursor right or left: the next or previous round",
     k2::lab::watch_command},
    {"debug", "FILE [--round R] [--tick T] | [game options] LEFT RIGHT [--seed N]",
     "step through the programs of a match: breakpoints, watches, going back, forks (help at its prompt)",
     k2::lab::debug_command},
};

void print_usage(std::FILE* out) {
    std::fprintf(out, "usage: korvel2_lab COMMAND [ARGUMENTS]   (korvel2_lab COMMAND --help for one)\n\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-7s %s\n          %s\n", c.name, c.usage, c.help);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        print_usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        for (const std::string& a : args) {
            if (a == "--help") {
                std::printf("usage: korvel2_lab %s %s\n%s\n", c.name, c.usage, c.help);
                return 0;
            }
        }
        try {
            return c.run(std::move(args));
        } catch (const k2::lab::LabError& e) {
            std::fprintf(stderr, "korvel2_lab: %s\n", e.message.c_str());
            return e.code;
        }
    }
    std::fprintf(stderr, "korvel2_lab: no command %s\n\n", argv[1]);
    print_usage(stderr);
    return 2;
}
