#include "tools/lab/lab_debug.hpp"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "tools/lab/debug_line.hpp"
#include "tools/lab/debug_session.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"

namespace k2::lab {

int debug_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::optional<int> round = a.number("--round", 1, 32767);
    const std::optional<int> tick = a.number("--tick", 0, 32767);
    const std::optional<std::string> seed_text = a.value("--seed");
    const std::optional<std::string> batch = a.value("--batch");
    const std::vector<std::string> rest = a.rest("debug");
    MatchRecord record;
    if (rest.size() == 1) {
        if (seed_text) throw LabError{2, "debug: --seed is for a match played here, not for a match file"};
        record = load_match(rest[0]);
    } else {
        if (round || tick) throw LabError{2, "debug: --round and --tick are for a match file; use until at the prompt"};
        record = record_match(rest, match_seed(seed_text, "debug"), false);
    }
    std::optional<MatchPoint> start;
    if (round || tick) start = MatchPoint{round.value_or(1), tick.value_or(0)};
    // A match a program's error ended opens at the tick of the error, before its runs.
    else if (record.error) start = MatchPoint{record.error->round, record.error->tick};
    // A command file (--batch) or standard input: each command echoed after the prompt, so
    // that the output is the session's transcript; a terminal gets line editing instead.
    std::ifstream commands;
    if (batch) {
        commands.open(*batch, std::ios::binary);
        if (!commands) throw LabError{2, "debug: cannot read " + *batch};
    }
    TerminalLineReader terminal;
    StreamLineReader stream(batch ? static_cast<std::istream&>(commands) : std::cin, std::cout);
    LineReader& input = !batch && ::isatty(STDIN_FILENO) ? static_cast<LineReader&>(terminal) : stream;
    DebugSession session(std::move(record), input, std::cout);
    const int code = session.run(start);
    std::cout.flush();
    return code;
}

}  // namespace k2::lab
