/*
 * Turns typed debugger lines into changes of a DebugSession. read_commands finds the row of the
 * typed word and calls its function: a result of true keeps the prompt open, and false ends the
 * reading so that the match runs on towards the goal the command set in goal_, goal_side_ or
 * until_. Going back is not a result: the command throws Rewind with the point to start from and,
 * for a statement, the stop to reach from there. Breakpoints live in breaks_, and the commands
 * that add, delete or switch them call note_breaks afterwards.
 */
#include "tools/lab/debug_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "shell/context.hpp"
#include "tools/lab/debug_line.hpp"

namespace k2::lab {
namespace {

std::string trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    // Blank text has to leave here, because substr with npos as its start would throw.
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(" \t") + 1 - a);
}

}  // namespace

// Splits an optional side off the front: "left:12" gives {1, "12"}, "right:12" gives {0, "12"} and
// plain "12" gives {-1, "12"}, where -1 means that no side was named. rfind from position 0 can
// match only at the start, so a prefix further in stays part of the text, as do blanks after the
// colon.
std::pair<int, std::string> DebugCommands::side_prefix(const std::string& text) {
    for (int side : {1, 0}) {
        const std::string prefix = side == 1 ? "left:" : "right:";
        if (text.rfind(prefix, 0) == 0) return {side, text.substr(prefix.size())};
    }
    return {-1, text};
}

// Accepts the text only if all of it is one decimal int. "12" and "-3" pass; "", "12x", "+3", " 3"
// and a value too large for an int give nullopt. Negative numbers come through, so the callers
// check their own ranges.
std::optional<int> DebugCommands::number(const std::string& text) {
    int v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Both sources must agree: the record's side information and the slot in the running simulation.
// If either marks the side as human, it counts as having no program.
bool DebugCommands::is_program(Session& s, int side) {
    return !s.record_.sides[static_cast<size_t>(side)].info.is_human &&
           !s.sim_->context().programs.slot[static_cast<size_t>(side)].human;
}

// The side asked for wins, then the side of the stop, then the focus side. A negative number means
// none in the first two places, so commands pass -1 when no side was typed.
int DebugCommands::side_for(Session& s, int asked) { return asked >= 0 ? asked : s.stop_side_ >= 0 ? s.stop_side_ : s.focus_side(); }

// Guards the commands that run forward. It prints the reason itself, so a caller that gets false
// only has to return true to keep the prompt. Rewinding commands do not ask it, which is why they
// still work after the match is over.
bool DebugCommands::can_run(Session& s) {
    if (!s.dead_ && !s.over_) return true;
    out(s) << "the match is over: go back with back, goto, round or tick\n";
    return false;
}

bool DebugCommands::has_program(Session& s, int side) {
    if (is_program(s, side)) return true;
    out(s) << "the " << side_word(side) << " side is a human: it has no program\n";
    return false;
}

// ---- running on

bool DebugCommands::step(Session& s, std::string args) {
    if (!can_run(s)) return true;
    if (!args.empty() && args != "left" && args != "right") {
        out(s) << "usage: step [left|right]\n";
        return true;
    }
    const int side = !args.empty() ? (args == "left" ? 1 : 0) : side_for(s, -1);
    s.goal_ = Session::Goal::step;
    // A human side has no statements to stop at, so it is turned into -1 instead of being refused.
    s.goal_side_ = is_program(s, side) ? side : -1;
    return false;
}

bool DebugCommands::next(Session& s, std::string) {
    if (!can_run(s)) return true;
    const int side = side_for(s, -1);
    s.goal_side_ = is_program(s, side) ? side : -1;
    // Between ticks and at the end of a run the next statement is the next run's first.
    const bool in_statement = s.stop_kind_ == Session::StopKind::statement && s.stop_side_ >= 0;
    s.goal_ = in_statement ? Session::Goal::next : Session::Goal::step;
    // Keeps the nest level of the statement at the stop, so that statements of a deeper block can
    // be told apart and run through. Outside a statement there is no such level, and the goal
    // above has become a plain step.
    s.goal_level_ = in_statement ? s.sim_->context().programs.run.nest_level : 0;
    return false;
}

bool DebugCommands::finish(Session& s, std::string) {
    if (!can_run(s)) return true;
    const int side = side_for(s, -1);
    s.goal_ = Session::Goal::finish;
    s.goal_side_ = is_program(s, side) ? side : -1;
    return false;
}

bool DebugCommands::cont(Session& s, std::string) {
    if (!can_run(s)) return true;
    // Sets the goal alone; goal_side_ and goal_level_ keep what an earlier command left in them.
    s.goal_ = Session::Goal::cont;
    return false;
}

// Going back means playing forward again from an earlier point. Each successful path throws a
// Rewind to one tick below the wanted run, plus a RunStop that names the run's point, its side and
// the ordinal of the statement to stop at. A return of true therefore means only that the request
// was refused with a message.
bool DebugCommands::reverse(Session& s, bool over) {
    using Kind = Session::StopKind;
    if (s.stop_kind_ == Kind::ended) {
        out(s) << "the match has ended: go back with back, goto, round or tick first\n";
        return true;
    }
    const int side = side_for(s, -1);
    if (!has_program(s, side)) return true;
    const MatchPoint at = s.here();
    // The ordinal is a place to count back from only when the stop lies inside this side's own
    // run. At a boundary, or when the other side is the one that stopped, the search starts at the
    // end of an earlier run instead.
    const bool in_run = s.stop_side_ == side && s.stop_kind_ != Kind::boundary;
    const int k = s.ordinal_[static_cast<size_t>(side)];
    // At an error the target is ordinal k itself, not k - 1: standing before that statement is
    // already one step back from its failure. From the end of a run, likewise, the first step back
    // is to the "@" of the same run.
    if (in_run && s.stop_kind_ == Kind::error) throw Session::Rewind{{at.round, at.tick - 1}, Session::RunStop{at, side, k}};
    if (in_run && s.stop_kind_ == Kind::run_end)
        throw Session::Rewind{{at.round, at.tick - 1}, Session::RunStop{at, side, Session::kAtEnd}};
    if (in_run && k > 0) {
        int j = k - 1;
        const std::vector<uint8_t>& levels = s.trails_[static_cast<size_t>(side)].levels;
        // Skips back over a block that ran, by the nest levels noted for this run. With levels 1,
        // 2, 2, 1 and k = 3, j starts at 2, passes the two deeper statements and rests at 0,
        // whereas reverse-step would stop at 2. Without a noted level for k there is nothing to
        // compare, and j stays k - 1.
        if (over && static_cast<size_t>(k) < levels.size()) {
            while (j > 0 && levels[static_cast<size_t>(j)] > levels[static_cast<size_t>(k)]) --j;
        }
        throw Session::Rewind{{at.round, at.tick - 1}, Session::RunStop{at, side, j}};
    }
    // The "@" of the side's run before: in the tick before this one (or before this point).
    MatchPoint previous{at.round, in_run ? at.tick - 1 : at.tick};
    // Crosses into the round before. From the first statement at point 3:1, previous is 3:0 and
    // becomes the last tick of round 2; if that round has 84 ticks, the throw below rewinds to
    // 2:83 and stops at the end of the run at 2:84.
    if (previous.tick < 1) {
        previous.round -= 1;
        previous.tick = s.round_ticks(previous.round);
    }
    // Catches the start of the match, where the round has dropped to 0, and a previous round
    // without ticks.
    if (previous.round < 1 || previous.tick < 1) {
        out(s) << "there is no statement before this point\n";
        return true;
    }
    throw Session::Rewind{{previous.round, previous.tick - 1}, Session::RunStop{previous, side, Session::kAtEnd}};
}

bool DebugCommands::reverse_step(Session& s, std::string) { return reverse(s, false); }
bool DebugCommands::reverse_next(Session& s, std::string) { return reverse(s, true); }

// ---- going back and jumping

bool DebugCommands::go_to(Session& s, std::string args) {
    const size_t colon = args.find(':');
    const auto round = number(args.substr(0, colon));
    // A missing tick means 0, so "3" is 3:0. A colon with nothing after it is refused, since
    // number finds no digits there.
    const auto tick = colon == std::string::npos ? std::optional<int>(0) : number(args.substr(colon + 1));
    if (!round || !tick || *round < 1 || *tick < 0) {
        out(s) << "give a round from 1 and a tick from 0, as ROUND or ROUND:TICK\n";
        return true;
    }
    const MatchPoint p{*round, *tick};
    // The present point counts as going back too. This comes before can_run so that a finished
    // match can still be left backwards; only a point ahead needs a match that can run.
    if (p <= s.here()) throw Session::Rewind{p, std::nullopt};
    if (!can_run(s)) return true;
    s.goal_ = Session::Goal::until;
    s.until_ = p;
    return false;
}

bool DebugCommands::back(Session& s, std::string args) {
    const auto n = args.empty() ? std::optional<int>(1) : number(args);
    if (!n || *n < 1) {
        out(s) << "back takes a number of ticks from 1\n";
        return true;
    }
    MatchPoint p{s.here().round, s.shown_tick() - *n};
    // Round R stands at ticks 0 to its tick count (after its last tick, before its end is found).
    while (p.tick < 0 && p.round > 1) {
        p.round -= 1;
        // The extra 1 counts tick 0 as a place of its own. From 3:5, "back 10" gives tick -5; if
        // round 2 has 84 ticks, -5 + 84 + 1 is 80, hence 2:80. The max keeps a negative tick count
        // from pushing the tick further down.
        p.tick += std::max(0, s.round_ticks(p.round)) + 1;
    }
    // Going back beyond the start of the match ends at 1:0 instead of failing.
    p.tick = std::max(0, p.tick);
    throw Session::Rewind{p, std::nullopt};
}

bool DebugCommands::forward(Session& s, std::string args) {
    const auto n = args.empty() ? std::optional<int>(1) : number(args);
    if (!n || *n < 1) {
        out(s) << "forward takes a number of ticks from 1\n";
        return true;
    }
    if (!can_run(s)) return true;
    s.goal_ = Session::Goal::until;
    // The target stays in the present round, however large N is; there is no carrying into the
    // next round as back does in the other direction.
    s.until_ = MatchPoint{s.here().round, s.shown_tick() + *n};
    return false;
}

bool DebugCommands::round(Session& s, std::string args) {
    const auto r = number(args);
    if (!r || *r < 1) {
        out(s) << "round takes a round number from 1\n";
        return true;
    }
    // Does not compare with the present point as go_to does: a later round is also thrown as a
    // Rewind.
    throw Session::Rewind{MatchPoint{*r, 0}, std::nullopt};
}

bool DebugCommands::tick(Session& s, std::string args) {
    const auto t = number(args);
    if (!t || *t < 0) {
        out(s) << "tick takes a tick number from 0\n";
        return true;
    }
    // Goes through go_to's text form, so its choice between rewinding and running on holds here
    // too.
    return go_to(s, std::to_string(s.here().round) + ":" + std::to_string(*t));
}

// ---- breakpoints

std::string DebugCommands::describe(const Session::Breakpoint& b) {
    using Kind = Session::Breakpoint::Kind;
    const std::string side = b.side == 1 ? "left " : b.side == 0 ? "right " : "";
    switch (b.kind) {
        // Reads the condition without a test, which relies on an after_run breakpoint never losing
        // it: add_breakpoint refuses to make one without, and condition refuses to clear it.
        case Kind::after_run: return side + "after each run, if " + b.condition->text;
        case Kind::watch:
            return side + b.variable->name + (b.value ? " becomes " + b.value->text : " changes") +
                   (b.condition ? " if " + b.condition->text : "");
        case Kind::line: break;
    }
    return side + "line " + std::to_string(b.line) + (b.condition ? " if " + b.condition->text : "");
}

// Parses everything into a local Breakpoint and touches the session only at the end, so a refused
// command leaves the list as it was and uses up no number. It returns true in every case, because
// setting a breakpoint does not run the match.
bool DebugCommands::add_breakpoint(Session& s, std::string args, bool temporary) {
    const char* usage = temporary ? "usage: tbreak [left:|right:]LINE [if EXPR], or tbreak if [left:|right:]EXPR\n"
                                  : "usage: break [left:|right:]LINE [if EXPR], or break if [left:|right:]EXPR\n";
    Session::Breakpoint b;
    b.temporary = temporary;
    std::string condition;
    // A bare "if" is let in here so that its empty condition reaches compile_expression, whose
    // message is printed instead of the usage.
    if (args.rfind("if ", 0) == 0 || args == "if") {
        auto [side, text] = side_prefix(trimmed(args.substr(2)));
        b.kind = Session::Breakpoint::Kind::after_run;
        b.side = side;
        condition = text;
    } else {
        const size_t cut = args.find(" if ");
        auto [side, text] = side_prefix(trimmed(args.substr(0, cut)));
        const auto line = number(text);
        if (!line || *line < 1) {
            out(s) << usage;
            return true;
        }
        b.side = side;
        b.line = *line;
        if (cut != std::string::npos) condition = trimmed(args.substr(cut + 4));
        if (cut != std::string::npos && condition.empty()) {
            out(s) << usage;
            return true;
        }
    }
    if (b.kind == Session::Breakpoint::Kind::after_run || !condition.empty()) {
        std::string error;
        auto e = compile_expression(condition, error);
        if (!e) {
            out(s) << error << "\n";
            return true;
        }
        b.condition = std::move(*e);
    }
    b.id = s.next_break_id_++;
    s.breaks_.push_back(std::move(b));
    s.note_breaks();
    // b has been moved from by now, so the text is built from the stored element.
    out(s) << (temporary ? "temporary breakpoint " : "breakpoint ") << s.breaks_.back().id << ": " << describe(s.breaks_.back())
           << "\n";
    return true;
}

bool DebugCommands::brk(Session& s, std::string args) { return add_breakpoint(s, args, false); }
bool DebugCommands::tbreak(Session& s, std::string args) { return add_breakpoint(s, args, true); }

bool DebugCommands::watch(Session& s, std::string args) {
    auto [side, text] = side_prefix(args);
    // The name ends at the first blank or "=", so "x1==0" and "x1 == 0" both give the name x1 and
    // a rest that starts with "==".
    const size_t end = text.find_first_of(" =");
    const std::string name = text.substr(0, end);
    const std::string rest = end == std::string::npos ? "" : trimmed(text.substr(end));
    const std::optional<TracedVariable> v = variable_named(name);
    // Constants are refused as nothing to watch for changes, and so is a rest that does not begin
    // with "==", such as a single "=".
    if (!v || v->kind == TracedVariable::Kind::constant || (!rest.empty() && rest.rfind("==", 0) != 0)) {
        out(s) << "usage: watch [left:|right:]VAR [== EXPR], VAR a system or user variable\n";
        return true;
    }
    Session::Breakpoint b;
    b.kind = Session::Breakpoint::Kind::watch;
    b.side = side;
    b.variable = v;
    if (!rest.empty()) {
        std::string error;
        auto e = compile_expression(rest.substr(2), error);
        if (!e) {
            out(s) << error << "\n";
            return true;
        }
        // The text after "==" still has its leading blank; it is trimmed only so that describe
        // prints it neatly.
        e->text = trimmed(e->text);
        b.value = std::move(*e);
    }
    // From the value each side's variable has now, so that the next change is the first seen.
    const Context& ctx = s.sim_->context();
    for (size_t i = 0; i < 2; ++i) {
        const bool system = v->kind == TracedVariable::Kind::system;
        // User variables lie in a slot for each side, but the system variables are one array that
        // both sides share. It is read directly only for a side that is live; for the other one
        // the value comes from the frame kept in runs_. Both sides are filled even if the
        // watchpoint names one.
        const auto& f = s.runs_[i];
        b.seen[i] = system ? (s.live(static_cast<int>(i)) ? ctx.programs.system : f.system)[static_cast<size_t>(v->index)]
                           : ctx.programs.slot[i].user[static_cast<size_t>(v->index)];
    }
    b.id = s.next_break_id_++;
    s.breaks_.push_back(std::move(b));
    s.note_breaks();
    out(s) << "watchpoint " << s.breaks_.back().id << ": " << describe(s.breaks_.back()) << "\n";
    return true;
}

// Finds the breakpoints for a list of numbers. One unknown word makes the whole list fail with a
// message and nullopt, so callers change nothing in part. The pointers lead into breaks_ and hold
// only until that vector grows or shrinks; a number typed twice appears twice.
std::optional<std::vector<DebugSession::Breakpoint*>> DebugCommands::breakpoints_named(Session& s, const std::string& args) {
    std::vector<Session::Breakpoint*> named;
    std::istringstream words(args);
    for (std::string word; words >> word;) {
        const auto id = number(word);
        const auto it = std::find_if(s.breaks_.begin(), s.breaks_.end(), [&](const auto& b) { return id && b.id == *id; });
        if (it == s.breaks_.end()) {
            out(s) << "no breakpoint " << word << "\n";
            return std::nullopt;
        }
        named.push_back(&*it);
    }
    // No words at all means every breakpoint, which is how a bare delete, disable or enable works.
    // With an empty list the result is an empty vector, not nullopt.
    if (args.find_first_not_of(" \t") == std::string::npos)
        for (auto& b : s.breaks_) named.push_back(&b);
    return named;
}

bool DebugCommands::condition(Session& s, std::string args) {
    const size_t cut = args.find(' ');
    const auto named = breakpoints_named(s, args.substr(0, cut));
    // The test for empty args is needed besides the count: with a single breakpoint set, no number
    // at all would also name exactly one. After a nullopt the message is already out, so the usage
    // is left off.
    if (!named || named->size() != 1 || args.empty()) {
        if (named) out(s) << "usage: condition N [EXPR]\n";
        return true;
    }
    Session::Breakpoint& b = *named->front();
    const std::string text = cut == std::string::npos ? "" : trimmed(args.substr(cut));
    if (text.empty()) {
        // The condition is what makes this kind stop, and describe reads it unchecked, so it can
        // be replaced but not taken away.
        if (b.kind == Session::Breakpoint::Kind::after_run) {
            out(s) << "breakpoint " << b.id << " is its condition: delete it instead\n";
            return true;
        }
        b.condition.reset();
        out(s) << "breakpoint " << b.id << ": " << describe(b) << "\n";
        return true;
    }
    std::string error;
    auto e = compile_expression(text, error);
    if (!e) {
        out(s) << error << "\n";
        return true;
    }
    // Assigned only after the expression has compiled; a mistyped one leaves the old condition in
    // force.
    b.condition = std::move(*e);
    out(s) << "breakpoint " << b.id << ": " << describe(b) << "\n";
    return true;
}

bool DebugCommands::ignore(Session& s, std::string args) {
    std::istringstream words(args);
    std::string id, count, extra;
    words >> id >> count >> extra;
    const auto n = number(count);
    // The third word is read only to refuse surplus input. Since id is one non-empty word, the
    // list found below has exactly one entry and front() is valid.
    if (id.empty() || !n || *n < 0 || !extra.empty()) {
        out(s) << "usage: ignore N COUNT\n";
        return true;
    }
    const auto named = breakpoints_named(s, id);
    if (!named) return true;
    // Replaces the remaining count instead of adding to it, so a COUNT of 0 cancels an earlier
    // ignore.
    named->front()->ignore = *n;
    out(s) << "breakpoint " << id << " passes over its next " << *n << " hits\n";
    return true;
}

bool DebugCommands::remove(Session& s, std::string args) {
    const auto named = breakpoints_named(s, args);
    if (!named) return true;
    std::vector<int> ids;
    // Numbers are copied out first, because erase_if moves elements about in breaks_ and the
    // pointers would then no longer lead to the breakpoints that were named.
    for (const auto* b : *named) ids.push_back(b->id);
    std::erase_if(s.breaks_, [&](const auto& b) { return std::find(ids.begin(), ids.end(), b.id) != ids.end(); });
    s.note_breaks();
    if (ids.empty()) out(s) << "no breakpoints\n";
    for (int id : ids) out(s) << "breakpoint " << id << " deleted\n";
    return true;
}

bool DebugCommands::switch_breakpoints(Session& s, const std::string& args, bool on) {
    const auto named = breakpoints_named(s, args);
    if (!named) return true;
    for (auto* b : *named) {
        b->enabled = on;
        out(s) << "breakpoint " << b->id << (on ? " enabled\n" : " disabled\n");
    }
    s.note_breaks();
    return true;
}

bool DebugCommands::disable(Session& s, std::string args) { return switch_breakpoints(s, args, false); }
bool DebugCommands::enable(Session& s, std::string args) { return switch_breakpoints(s, args, true); }

bool DebugCommands::info(Session& s, std::string args) {
    if (args == "breakpoints" || args == "breaks" || args == "break" || args == "b" || args.empty()) {
        if (s.breaks_.empty()) {
            out(s) << "no breakpoints\n";
            return true;
        }
        out(s) << "num  type        on   hits  what\n";
        for (const auto& b : s.breaks_) {
            char head[48];
            // With the widest 32-bit values, 11 characters each for the number and the hits, the
            // row head takes 43 characters and its terminator, which fits in the 48.
            std::snprintf(head, sizeof head, "%3d  %-10s  %-3s  %4d  ", b.id,
                          b.kind == Session::Breakpoint::Kind::watch ? "watchpoint" : "breakpoint", b.enabled ? "yes" : "no", b.hits);
            out(s) << head << describe(b);
            if (b.temporary) out(s) << ", once";
            if (b.ignore > 0) out(s) << ", passes over the next " << b.ignore;
            out(s) << "\n";
        }
        return true;
    }
    if (args == "displays" || args == "display") {
        if (s.displays_.empty()) out(s) << "no displays\n";
        for (size_t i = 0; i < s.displays_.size(); ++i) {
            const Session::Display& d = s.displays_[i];
            // Displays are numbered by their place in the list, from 1, so unlike breakpoints they
            // carry no number of their own here.
            out(s) << i + 1 << "  " << (d.side >= 0 ? std::string(side_word(d.side)) + ":" : "") << d.expression.text << "\n";
        }
        return true;
    }
    out(s) << "usage: info breakpoints | info displays\n";
    return true;
}

// Leaves by exception, past read_commands, just as the end of the input does.
bool DebugCommands::quit(Session&, std::string) { throw Session::Quit{}; }

const std::vector<DebugCommands::Row>& DebugCommands::rows() {
    // Built once, at the first call. The order of the rows is the order in which help prints them,
    // and a lookup takes the first row whose name or short form fits, so both must stay unique. An
    // empty short form matches nothing, as a looked-up word is never empty. A new command needs
    // only its row here to be found and listed.
    static const std::vector<Row> table = {
        {"step", "s", "step [left|right]",
         "run to the next statement, into a selection's block and on into the next run; with a side, follow that "
         "program from now on", "step left", step},
        {"next", "n", "next",
         "run to the next statement of this run at this nest level or an outer one (over a selection's block), or to "
         "the end of the run", "next", next},
        {"finish", "", "finish", "run to the end of this program's run (its @)", "finish", finish},
        {"continue", "c", "continue", "run until a breakpoint, a watchpoint, an error or the end of the match", "continue",
         cont},
        {"reverse-step", "rs", "reverse-step", "go back to the statement before this one, into blocks, across runs",
         "reverse-step", reverse_step},
        {"reverse-next", "rn", "reverse-next",
         "go back to the statement before this one at this nest level or an outer one (over a block that ran)",
         "reverse-next", reverse_next},
        {"forward", "", "forward [N]", "run on N ticks (1), to just before tick T + N of the tick T of the stop",
         "forward 10", forward},
        {"back", "", "back [N]", "go back N ticks (1), to just before tick T - N, across rounds when needed", "back 40",
         back},
        {"goto", "u", "goto ROUND[:TICK]",
         "go to just before tick TICK of round ROUND runs (tick 0: the round is set up), forward or back", "goto 3:84",
         go_to},
        {"until", "", "until ROUND[:TICK]", "the same as goto", "until 2:10", go_to},
        {"round", "", "round R", "go to round R as it is set up, before its tick 0", "round 3", round},
        {"tick", "", "tick T", "go to just before tick T of this round runs", "tick 20", tick},
        {"break", "b", "break [left:|right:]LINE [if EXPR] | break if [left:|right:]EXPR",
         "stop before a statement on LINE (when EXPR is true, 0), or after each run in which EXPR is true",
         "break left:12 if x1<0", brk},
        {"tbreak", "", "tbreak [left:|right:]LINE [if EXPR] | tbreak if [left:|right:]EXPR",
         "a breakpoint that is deleted when it first stops the match", "tbreak 8", tbreak},
        {"watch", "", "watch [left:|right:]VAR [== EXPR]",
         "stop after the statement that changes VAR (to the value of EXPR)", "watch left:x1 == 0", watch},
        {"condition", "", "condition N [EXPR]", "stop at breakpoint N only when EXPR is true; without EXPR, always",
         "condition 1 bx<0", condition},
        {"ignore", "", "ignore N COUNT", "pass over the next COUNT hits of breakpoint N", "ignore 1 5", ignore},
        {"delete", "d", "delete [N...]", "delete breakpoints N (all of them without N)", "delete 2", remove},
        {"disable", "", "disable [N...]", "keep breakpoints N (all without N) but stop at them no more", "disable 1",
         disable},
        {"enable", "", "enable [N...]", "stop at breakpoints N (all without N) again", "enable 1", enable},
        {"info", "i", "info breakpoints | info displays", "list the breakpoints with their hits, or the displays",
         "info breakpoints", info},
        {"print", "p", "print [left:|right:]EXPR", "the value of a kordal expression in the program's frame",
         "print right:ex-bx", print},
        {"display", "", "display [left:|right:]EXPR", "show EXPR at every stop", "display di", display},
        {"undisplay", "", "undisplay N", "stop showing display N", "undisplay 1", undisplay},
        {"vars", "v", "vars [left:|right:][system|user|const|all]",
         "the variables the program uses, as it sees them here (all: every word)", "vars left:user", vars},
        {"set", "", "set [left:|right:]VAR=EXPR", "change a user variable from here on (the match is changed)",
         "set x0=(bx-mx)", set},
        {"where", "w", "where", "round, tick, player, line, nest level and internal variable", "where", where},
        {"list", "l", "list [left:|right:][LINE]", "ten source lines round the stop (or LINE), > on the stop's line",
         "list right:20", list},
        {"fork", "", "fork left|right PROG [--keep-vars]", "from this tick the side plays PROG (a file or @:name)",
         "fork left fixed.kdl", fork},
        {"save", "", "save FILE", "save the match so far as a match file", "save so_far.k2m", save},
        {"view", "", "view",
         "this round in the game's window from this tick, with the replay viewer (ESC: back here)", "view", view},
        {"help", "h", "help [COMMAND]", "the commands, or one of them with an example", "help break", help},
        {"quit", "q", "quit", "leave the debugger (the end of the input leaves too)", "quit", quit},
    };
    return table;
}

bool DebugCommands::help(Session& s, std::string args) {
    for (const Row& r : rows()) {
        // Without an argument no row is skipped and each prints its usage and help. With one, the
        // first row that fits also prints its short form and example, and the function returns
        // there, so the message after the loop is reached only by an unknown name.
        if (!args.empty() && args != r.name && args != r.alias) continue;
        out(s) << "  " << r.usage << "\n      " << r.help << "\n";
        if (args.empty()) continue;
        if (r.alias[0] != '\0') out(s) << "      short form: " << r.alias << "\n";
        out(s) << "      example: " << r.example << "\n";
        return true;
    }
    if (!args.empty()) out(s) << "no command " << args << " (help lists them)\n";
    return true;
}

// The prompt loop. It is left in two ways: by return, when a command has set a goal and the match
// should run, or by an exception such as Quit or Rewind, which passes through uncaught.
void DebugSession::read_commands() {
    for (;;) {
        const std::optional<std::string> line = input_.read("(kdb) ");
        if (!line) throw Quit{};
        const size_t first = line->find_first_not_of(" \t");
        // A blank line asks again; it does not repeat the last command.
        if (first == std::string::npos) continue;
        const size_t end = line->find_first_of(" \t", first);
        const std::string name = line->substr(first, end == std::string::npos ? std::string::npos : end - first);
        std::string args;
        if (end != std::string::npos) {
            const size_t a = line->find_first_not_of(" \t", end);
            // Trims both ends, so commands can compare args directly: "  break  left:12 " gives
            // the name "break" and the args "left:12". Blanks inside args are kept.
            if (a != std::string::npos) args = line->substr(a, line->find_last_not_of(" \t") + 1 - a);
        }
        const auto& rows = DebugCommands::rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return name == r.name || name == r.alias; });
        if (row == rows.end()) {
            out_ << "no command " << name << " (help lists them)\n";
            continue;
        }
        if (!row->run(*this, args)) return;
    }
}

}  // namespace k2::lab
