// The debugger's commands that look at the match or change it.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "kordal/names.hpp"
#include "match/match_file.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tools/lab/debug_commands.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_trace.hpp"

namespace k2::lab {

// Compiles and evaluates for one side, then adds a note on where the value comes from.
// "right:ep>0" gives side 0 and the text "ep>0"; without a prefix side_for picks the side. Like
// the other handlers here it returns true on errors too, which keeps the stop.
bool DebugCommands::print(Session& s, std::string args) {
    auto [asked, text] = side_prefix(args);
    const int side = side_for(s, asked);
    std::string error;
    const auto e = compile_expression(text, error);
    if (!e) {
        out(s) << error << "\n";
        return true;
    }
    const Value v = s.evaluate_for(side, *e);
    if (!v.ok) {
        out(s) << "cannot work out " << text << ": " << v.error << "\n";
        return true;
    }
    out(s) << text << " = " << v.value;
    // A bare variable name gets that variable's own note. A longer expression gets the general
    // one, and only when it reads system variables outside the side's run, where they come from
    // the frame.
    const std::optional<TracedVariable> var = variable_named(text);
    std::string note = var ? s.value_note(side, *var) : "";
    const RunFrame& f = s.runs_[static_cast<size_t>(side)];
    if (!var && !s.live(side) && reads_system_variables(e->loaded))
        note = "with the system variables as the run of tick " + std::to_string(f.tick) + " left them";
    out(s) << (note.empty() ? "" : "   (" + note + ")") << "\n";
    return true;
}

// The side is stored as typed, -1 included, where print settles it at once. The expression is
// compiled here, so text that cannot be loaded never enters the list.
bool DebugCommands::display(Session& s, std::string args) {
    auto [side, text] = side_prefix(args);
    std::string error;
    auto e = compile_expression(text, error);
    if (!e) {
        out(s) << error << "\n";
        return true;
    }
    s.displays_.push_back({side, std::move(*e)});
    s.show_displays();
    return true;
}

// Displays count from 1 and close up after a removal: with three of them, "undisplay 2" makes the
// third number 2.
bool DebugCommands::undisplay(Session& s, std::string args) {
    const auto n = number(args);
    if (!n || *n < 1 || *n > static_cast<int>(s.displays_.size())) {
        out(s) << "no display " << args << "\n";
        return true;
    }
    s.displays_.erase(s.displays_.begin() + (*n - 1));
    return true;
}

namespace {

// Every word of a table, in rows of `per_row`.
template <typename Names>
void show_table(std::ostream& out, const Names& names, const int16_t* values, size_t per_row) {
    // snprintf cuts a cell at 39 characters. With 7 to a row the line ends after k = 6, 13 and so
    // on, and after the last name however short its row; `values` must hold at least as many words
    // as there are names.
    char cell[40];
    for (size_t k = 0; k < names.size(); ++k) {
        std::snprintf(cell, sizeof cell, "%s = %6d%s", std::string(names[k]).c_str(), values[k],
                      k % per_row == per_row - 1 || k + 1 == names.size() ? "\n" : "   ");
        out << cell;
    }
}

}  // namespace

// Without a kind it lists the variables the program's text uses, a kind narrows that list, and
// "all" prints the whole tables instead. Values come from the context while this side runs and
// from its last run's frame otherwise, except user variables, which are read from the slot.
bool DebugCommands::vars(Session& s, std::string args) {
    auto [asked, kind] = side_prefix(args);
    const int side = side_for(s, asked);
    if (!has_program(s, side)) return true;
    if (!kind.empty() && kind != "system" && kind != "user" && kind != "const" && kind != "all") {
        out(s) << "usage: vars [left:|right:][system|user|const|all]\n";
        return true;
    }
    const Context& ctx = s.sim_->context();
    const auto i = static_cast<size_t>(side);
    const bool now = s.live(side);
    const RunFrame& f = s.runs_[i];
    const ProgramSlot& slot = ctx.programs.slot[i];
    const auto& system = now ? ctx.programs.system : f.system;
    const auto& constants = now ? ctx.programs.constants : f.constants;
    // Round 0 in the frame means no run yet. A frame from an earlier round does not count either:
    // after a last run in round 1, the system variables stay hidden in round 2 until the program
    // runs there.
    const bool system_set = now || (f.round != 0 && f.round == s.here().round);
    const std::string who = std::string("the ") + side_word(side) + " program";
    if (!now && f.round == 0) out(s) << who << " has not run yet: its system variables are not set\n";
    else if (!system_set) out(s) << who << " has not run in this round yet: its system variables are not set\n";
    else if (!now) out(s) << "between ticks: the system variables as the run of tick " << f.tick << " left them\n";
    if (kind == "all") {
        if (system_set) show_table(out(s), kSystemVariableNames, system.data(), 7);
        char line[96];
        // The user words lie in four blocks of twenty, x from 0, y from 20, z from 40 and w from
        // 60, so y3 is user[23].
        for (int k = 0; k < 20; ++k) {
            std::snprintf(line, sizeof line, "x%-2d = %6d   y%-2d = %6d   z%-2d = %6d   w%-2d = %6d\n", k,
                          slot.user[static_cast<size_t>(k)], k, slot.user[static_cast<size_t>(20 + k)], k,
                          slot.user[static_cast<size_t>(40 + k)], k, slot.user[static_cast<size_t>(60 + k)]);
            out(s) << line;
        }
        // Here the constants of any past run will do, even one from an earlier round.
        if (f.round != 0 || now) show_table(out(s), kConstantNames, constants.data(), 8);
        return true;
    }
    using Kind = TracedVariable::Kind;
    // An empty kind also ends up as system, without effect: the loop compares with `wanted` only
    // when a kind was given.
    const Kind wanted = kind == "user" ? Kind::user : kind == "const" ? Kind::constant : Kind::system;
    int shown = 0;
    for (const TracedVariable& v : used_variables(slot.text)) {
        if (!kind.empty() && v.kind != wanted) continue;
        // User variables are listed even before the first run, since the slot holds them at all
        // times.
        if (v.kind != Kind::user && !system_set) continue;
        const auto k = static_cast<size_t>(v.index);
        const int16_t value = v.kind == Kind::system ? system[k] : v.kind == Kind::user ? slot.user[k] : constants[k];
        const std::string note = now ? s.value_note(side, v) : "";   // between ticks the heading says it
        char line[64];
        std::snprintf(line, sizeof line, "%-3s = %6d", v.name.c_str(), value);
        out(s) << line << (note.empty() ? "" : "   (" + note + ")") << "\n";
        ++shown;
    }
    if (shown == 0) out(s) << "(the program uses none of these)\n";
    return true;
}

bool DebugCommands::where(Session& s, std::string) {
    const MatchPoint p = s.here();
    out(s) << "round " << p.round << ", tick " << s.shown_tick();
    // A negative stop side means no program is stopped, so this has to return before the side is
    // used as an index below.
    if (s.stop_side_ < 0) {
        out(s) << ", between ticks (tick " << s.shown_tick() << " runs next)\n";
        return true;
    }
    const Context& ctx = s.sim_->context();
    const InterpreterState& run = ctx.programs.run;
    const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(s.stop_side_)];
    out(s) << ", " << side_word(s.stop_side_) << " player (" << s.program_name(s.stop_side_) << "), line "
           << s.stop_line(s.stop_side_);
    // At the end of a run the nest level and internal variable are left out.
    if (s.stop_kind_ == Session::StopKind::run_end) {
        out(s) << ", at the end of its run\n";
        return true;
    }
    out(s) << ", nest level " << int{run.nest_level} << ", internal variable " << slot.internal[run.nest_level] << "\n";
    return true;
}

bool DebugCommands::list(Session& s, std::string args) {
    auto [asked, text] = side_prefix(args);
    const int side = side_for(s, asked);
    if (!has_program(s, side)) return true;
    const std::vector<std::string> lines = s.source_lines(side);
    // 0 when the stop is not in this program; lines count from 1, so no line then gets the ">"
    // mark.
    const int current = s.stop_side_ == side ? s.stop_line(side) : 0;
    int centre = current > 0 ? current : 1;
    if (!text.empty()) {
        const auto n = number(text);
        if (!n || *n < 1) {
            out(s) << "usage: list [left:|right:][LINE]\n";
            return true;
        }
        centre = *n;
    }
    const int first = std::max(1, centre - 5), last = std::min(static_cast<int>(lines.size()), centre + 4);
    for (int l = first; l <= last; ++l) {
        char head[24];
        std::snprintf(head, sizeof head, "%c%4d | ", l == current ? '>' : ' ', l);
        out(s) << head << sjis_to_host(lines[static_cast<size_t>(l - 1)]) << "\n";
    }
    return true;
}

// Every check and the evaluation come before the first write, so a refused command leaves the
// match as it was. The text is split at the first "=", so "x0=x1=2" sets x0 to the value of
// "x1=2".
bool DebugCommands::set(Session& s, std::string args) {
    auto [asked, text] = side_prefix(args);
    const int side = side_for(s, asked);
    const size_t eq = text.find('=');
    const std::string name = eq == std::string::npos ? text : text.substr(0, eq);
    const std::optional<TracedVariable> var = variable_named(name);
    if (eq == std::string::npos || !var || var->kind != TracedVariable::Kind::user) {
        out(s) << "usage: set [left:|right:]VAR=EXPR, VAR a user variable x0..x19, y0.., z0.., w0..\n";
        return true;
    }
    if (!has_program(s, side) || !can_run(s)) return true;
    std::string error;
    const auto e = compile_expression(text.substr(eq + 1), error);
    if (!e) {
        out(s) << error << "\n";
        return true;
    }
    const Value v = s.evaluate_for(side, *e);
    if (!v.ok) {
        out(s) << "cannot work out " << e->text << ": " << v.error << "\n";
        return true;
    }
    // The edit records where in the match the word changed, not just its value. The between-ticks
    // mark stays when the stop is in the other program; stopped in this one, it becomes the
    // after-run mark or the side's current ordinal.
    Session::Edit edit{s.here(), side, Session::kBetweenTicks, var->index, v.value};
    if (s.stop_side_ == side)
        edit.ordinal = s.stop_kind_ == Session::StopKind::run_end ? Session::kAfterRun : s.ordinal_[static_cast<size_t>(side)];
    s.edits_.push_back(edit);
    s.sim_->context().programs.slot[static_cast<size_t>(side)].user[static_cast<size_t>(var->index)] = v.value;
    // A watch on the same variable takes the new value as already seen; otherwise the edit itself
    // would look like a change.
    for (auto& b : s.breaks_)
        if (b.kind == Session::Breakpoint::Kind::watch && b.variable->kind == var->kind && b.variable->index == var->index)
            b.seen[static_cast<size_t>(side)] = v.value;
    // save and view test this flag to warn that the edit is not in what they write or play.
    s.changed_ = true;
    out(s) << name << " = " << v.value << " (the match is changed from here on)\n";
    return true;
}

// Words are split at blanks, so a program name cannot contain one: "fork left my prog" reads
// "prog" as the option and prints the usage.
bool DebugCommands::fork(Session& s, std::string args) {
    std::istringstream words(args);
    std::string side_text, program, option;
    words >> side_text >> program >> option;
    const int side = side_text == "left" ? 1 : side_text == "right" ? 0 : -1;
    if (side < 0 || program.empty() || (!option.empty() && option != "--keep-vars")) {
        out(s) << "usage: fork left|right PROG [--keep-vars]\n";
        return true;
    }
    // Loading into a scratch context first means a program that fails leaves the session
    // untouched, with nothing pending.
    Session::PendingFork f{side, {}, option == "--keep-vars"};
    try {
        f.program = program_from_argument(program);
        // The program must load before the match takes it.
        Context trial;
        load_side_program(trial, side, f.program);
    } catch (const LabError& e) {
        out(s) << e.message << "\n";
        return true;
    } catch (const ProgramExit&) {
        out(s) << program << " does not load\n";
        return true;
    }
    if (s.sim_->phase() != ResimPhase::in_round || s.dead_ || s.over_) {
        out(s) << "fork works in a round in play\n";
        return true;
    }
    MatchPoint at = s.here();
    // Between ticks no run is half done, so the new program can go in at once.
    if (s.stop_side_ < 0) {
        s.pending_fork_ = std::move(f);
        s.apply_pending_fork();
        return true;
    }
    // Inside a tick: the new program plays this tick, from the end of the tick before.
    at.tick = std::max(0, at.tick - 1);
    // The throw leaves this handler for good, so the fork must be stored before it. A stop in tick
    // 12 rewinds to tick 11; tick 0 stays at 0.
    s.pending_fork_ = std::move(f);
    throw Session::Rewind{at, std::nullopt};
}

// The whole argument is the file name, blanks included. A LabError is printed and the session goes
// on.
bool DebugCommands::save(Session& s, std::string args) {
    if (args.empty()) {
        out(s) << "usage: save FILE\n";
        return true;
    }
    try {
        save_match(args, s.match_so_far());
    } catch (const LabError& e) {
        out(s) << e.message << "\n";
        return true;
    }
    out(s) << "saved the match so far to " << args << "\n";
    if (s.changed_) out(s) << "note: set changed this session's match; a match file cannot keep that change\n";
    return true;
}

bool DebugCommands::view(Session& s, std::string) {
    const MatchPoint p = s.here();
    // Flushed so that text already printed is on the terminal before the window opens.
    out(s).flush();
    try {
        // Plays the session's record and not the live simulation, so the stop stays where it is;
        // an error is printed and the closing line still follows.
        watch_match(s.record_, p.round, p.tick);
    } catch (const LabError& e) {
        out(s) << e.message << "\n";
    }
    if (s.changed_) out(s) << "note: the window plays the match without the changes made by set\n";
    out(s) << "back at round " << p.round << ", tick " << s.shown_tick() << "\n";
    return true;
}

}  // namespace k2::lab
