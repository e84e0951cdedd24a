// The debugger's commands: one table row each (name, short form, usage, what it does, an
// example), each handler a short function over the session. debug_commands.cpp holds the ones
// that run the match on, go back or set breakpoints, and the table; debug_inspect.cpp the ones
// that look at the match or change it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/lab/debug_session.hpp"

namespace k2::lab {

struct DebugCommands {
    using Session = DebugSession;
    // A handler: false when the command runs the match on (the stop is left).
    using Handler = bool (*)(Session&, std::string);

    struct Row {
        const char* name;
        const char* alias;    // "" none
        const char* usage;
        const char* help;
        const char* example;  // a command line as typed at the prompt
        Handler run;
    };
    static const std::vector<Row>& rows();

    static std::ostream& out(Session& s) { return s.out_; }
    // "left:REST" / "right:REST": the side and the rest; -1 and the whole text without a prefix.
    static std::pair<int, std::string> side_prefix(const std::string& text);
    static std::optional<int> number(const std::string& text);
    static bool is_program(Session& s, int side);
    // The side a command without a prefix means: the stop's, else the last stopped in, else left.
    static int side_for(Session& s, int asked);
    static bool can_run(Session& s);
    // Says so and returns false when `side` is a human.
    static bool has_program(Session& s, int side);
    static const char* side_word(int side) { return side == 1 ? "left" : "right"; }

    // Running on, going back, jumping (debug_commands.cpp).
    static bool step(Session& s, std::string args);
    static bool next(Session& s, std::string args);
    static bool finish(Session& s, std::string args);
    static bool cont(Session& s, std::string args);
    static bool reverse_step(Session& s, std::string args);
    static bool reverse_next(Session& s, std::string args);
    static bool go_to(Session& s, std::string args);
    static bool back(Session& s, std::string args);
    static bool forward(Session& s, std::string args);
    static bool round(Session& s, std::string args);
    static bool tick(Session& s, std::string args);
    // Breakpoints.
    static bool brk(Session& s, std::string args);
    static bool tbreak(Session& s, std::string args);
    static bool watch(Session& s, std::string args);
    static bool condition(Session& s, std::string args);
    static bool ignore(Session& s, std::string args);
    static bool remove(Session& s, std::string args);
    static bool disable(Session& s, std::string args);
    static bool enable(Session& s, std::string args);
    static bool info(Session& s, std::string args);
    static bool help(Session& s, std::string args);
    static bool quit(Session& s, std::string args);

    // Looking and changing (debug_inspect.cpp).
    static bool print(Session& s, std::string args);
    static bool display(Session& s, std::string args);
    static bool undisplay(Session& s, std::string args);
    static bool vars(Session& s, std::string args);
    static bool where(Session& s, std::string args);
    static bool list(Session& s, std::string args);
    static bool set(Session& s, std::string args);
    static bool fork(Session& s, std::string args);
    static bool save(Session& s, std::string args);
    static bool view(Session& s, std::string args);

private:
    static bool add_breakpoint(Session& s, std::string args, bool temporary);
    // enable and disable: switches breakpoints on or off.
    static bool switch_breakpoints(Session& s, const std::string& args, bool on);
    static std::string describe(const Session::Breakpoint& b);
    // The breakpoints a list of numbers names (all of them for none); nullopt after saying which is unknown.
    static std::optional<std::vector<Session::Breakpoint*>> breakpoints_named(Session& s, const std::string& args);
    // Goes back to the statement before the stop, or before it at its nest level or an outer one.
    static bool reverse(Session& s, bool over);
};

}  // namespace k2::lab
