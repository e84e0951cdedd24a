// The debugger's commands: one table row each (name, short form, usage, what it does), each
// handler a short function over the session.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "kordal/loader.hpp"
#include "kordal/names.hpp"
#include "match/match_file.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tools/lab/debug_line.hpp"
#include "tools/lab/debug_session.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_trace.hpp"

namespace k2::lab {

// Turns one typed line into an action on the debug session. read_commands splits the line into a
// name and an argument text, finds the row in the table and calls its handler, which answers in
// one of three ways. True keeps the prompt open, false leaves it with a goal set for the run that
// follows, and a thrown Rewind or Quit passes out through read_commands. Handlers check their
// arguments before they change the session, so a refused command leaves it as it was. Sides are
// numbers throughout: 1 is left, 0 is right, and -1 is no side named or no stop inside a program.
struct DebugCommands {
    using Session = DebugSession;
    // A handler: false when the command runs the match on (the stop is left).
    using Handler = bool (*)(Session&, std::string);

    struct Row {
        const char* name;
        const char* alias;    // "" none
        const char* usage;
        const char* help;
        Handler run;
    };

    static std::ostream& out(Session& s) { return s.out_; }

    // "left:REST" / "right:REST": the side and the rest; -1 and the whole text without a prefix.
    static std::pair<int, std::string> side_prefix(const std::string& text) {
        // rfind with start 0 can match only at the beginning, so it serves as a prefix test.
        // "left:12" gives {1, "12"}, while "12" falls through to {-1, "12"}.
        for (int side : {1, 0}) {
            const std::string prefix = side == 1 ? "left:" : "right:";
            if (text.rfind(prefix, 0) == 0) return {side, text.substr(prefix.size())};
        }
        return {-1, text};
    }

    // The whole text must be one decimal int. "12x", an empty text, a leading blank or plus sign
    // and a value too large for int all give nullopt; "-3" is accepted, so callers check the lower
    // bound themselves.
    static std::optional<int> number(const std::string& text) {
        int v = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars stops quietly at the first character it cannot use, so comparing end with the
        // end of the text is what refuses "12x".
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return v;
    }

    // Both the match record and the running context must say that the side is not a human.
    // Handlers ask this before they show or change a side's program data.
    static bool is_program(Session& s, int side) {
        return !s.record_.sides[static_cast<size_t>(side)].info.is_human &&
               !s.sim_->context().programs.slot[static_cast<size_t>(side)].human;
    }

    // The side a command without a prefix means: the stop's, else the last stopped in, else left.
    static int side_for(Session& s, int asked) { return asked >= 0 ? asked : s.stop_side_ >= 0 ? s.stop_side_ : s.focus_side(); }

    // Prints the reason itself when the match cannot go on, so a caller only has to return true
    // and the prompt stays. Commands that go back do not ask it, since they are the way out of
    // that state.
    static bool can_run(Session& s) {
        if (!s.dead_ && !s.over_) return true;
        out(s) << "the match is over: go back with back, round or tick\n";
        return false;
    }

    // ---- running on
    static bool step(Session& s, std::string args) {
        // This check comes before goal_ is touched, so a refused step leaves the earlier goal in
        // place.
        if (!can_run(s)) return true;
        if (!args.empty() && args != "left" && args != "right") {
            out(s) << "usage: step [left|right]\n";
            return true;
        }
        // A named side wins, then the side of the present stop, then the session's focus side.
        // stop_side_ is negative between ticks, which is why it needs the fallback.
        const int side = !args.empty() ? (args == "left" ? 1 : 0) : s.stop_side_ >= 0 ? s.stop_side_ : s.focus_side();
        s.goal_ = Session::Goal::step;
        // A human has no statements to step through, so the goal then carries -1 in place of a
        // side.
        s.goal_side_ = is_program(s, side) ? side : -1;
        return false;
    }
    // Needs no goal side: the goal is tied to the tick, not to one player's program.
    static bool next(Session& s, std::string) {
        if (!can_run(s)) return true;
        s.goal_ = Session::Goal::next;
        return false;
    }
    // Takes its side from the stop or the focus as step does without an argument, and also stores
    // -1 if that side is a human.
    static bool finish(Session& s, std::string) {
        if (!can_run(s)) return true;
        const int side = s.stop_side_ >= 0 ? s.stop_side_ : s.focus_side();
        s.goal_ = Session::Goal::finish;
        s.goal_side_ = is_program(s, side) ? side : -1;
        return false;
    }
    static bool cont(Session& s, std::string) {
        if (!can_run(s)) return true;
        s.goal_ = Session::Goal::cont;
        return false;
    }
    // Reads ROUND or ROUND:TICK and prints the error itself. "4:137" gives {4, 137} and "4" gives
    // {4, 0}; "4:" is refused because the text after the colon is not a number.
    static std::optional<MatchPoint> point(Session& s, const std::string& text) {
        const size_t colon = text.find(':');
        // Without a colon, find gives npos and substr(0, npos) is the whole text, so both forms
        // share this line.
        const auto round = number(text.substr(0, colon));
        const auto tick = colon == std::string::npos ? std::optional<int>(0) : number(text.substr(colon + 1));
        if (!round || !tick || *round < 1 || *tick < 0) {
            out(s) << "give a round from 1 and a tick from 0, as ROUND or ROUND:TICK\n";
            return std::nullopt;
        }
        return MatchPoint{*round, *tick};
    }
    static bool until(Session& s, std::string args) {
        const auto p = point(s, args);
        if (!p) return true;
        // A point at or before the present one cannot be reached by running on, so it is handled
        // as a rewind. This stands before can_run so that until can still go back after the match
        // is over.
        if (*p <= s.here()) throw Session::Rewind{*p};
        if (!can_run(s)) return true;
        s.goal_ = Session::Goal::until;
        s.until_ = *p;
        return false;
    }

    // ---- going back and jumping
    static bool back(Session& s, std::string args) {
        int n = 1;
        if (!args.empty()) {
            const auto v = number(args);
            if (!v || *v < 1) {
                out(s) << "back takes a number of ticks from 1\n";
                return true;
            }
            n = *v;
        }
        // Inside tick T the point before it is T - 1, as it is between ticks after tick T.
        MatchPoint p = s.here();
        // The tick may go negative here; the loop below borrows from earlier rounds until it is
        // back in range or round 1 is reached.
        p.tick -= n;
        while (p.tick < 0 && p.round > 1) {
            p.round -= 1;
            const auto r = static_cast<size_t>(p.round - 1);
            // A round of n ticks has n + 1 points, 0 to n. From round 3 tick 2, back 5 gives -3;
            // if round 2 has 400 ticks, adding 401 gives round 2 tick 398. A round with no
            // recorded ticks to look up counts as its start point alone.
            p.tick += r < s.sink_.rounds.size() ? static_cast<int>(s.sink_.rounds[r].ticks.size()) + 1 : 1;
        }
        // Going back further than the match is long ends at the start of round 1.
        p.tick = std::max(0, p.tick);
        throw Session::Rewind{p};
    }
    static bool round(Session& s, std::string args) {
        const auto r = number(args);
        if (!r || *r < 1) {
            out(s) << "round takes a round number from 1\n";
            return true;
        }
        // Thrown for later rounds as well as earlier ones; the session, not this handler, works
        // out how to reach the point.
        throw Session::Rewind{MatchPoint{*r, 0}};
    }
    static bool tick(Session& s, std::string args) {
        const auto t = number(args);
        if (!t || *t < 0) {
            out(s) << "tick takes a tick number from 0\n";
            return true;
        }
        // The round stays the present one, so the tick number is absolute within it, unlike the
        // relative count that back takes.
        throw Session::Rewind{MatchPoint{s.here().round, *t}};
    }

    // ---- breakpoints and displays
    static bool brk(Session& s, std::string args) {
        // One record serves both kinds of breakpoint: with a condition it is tested after a run,
        // without one it stands for a line. describe tells them apart by whether condition is set.
        Session::Breakpoint b;
        // A bare "if" is let in here too, so that it is handled as an empty expression and not as
        // a bad line number.
        if (args.rfind("if ", 0) == 0 || args == "if") {
            auto [side, text] = side_prefix(args.size() > 3 ? args.substr(3) : std::string());
            std::string error;
            auto e = compile_expression(text, error);
            if (!e) {
                out(s) << error << "\n";
                return true;
            }
            // The side stays -1 when no prefix was given; unlike print, a breakpoint is not
            // narrowed to the side of the present stop.
            b.side = side;
            b.condition = std::move(*e);
        } else {
            auto [side, text] = side_prefix(args);
            const auto line = number(text);
            if (!line || *line < 1) {
                out(s) << "usage: break [left:|right:]LINE, or break if [left:|right:]EXPR\n";
                return true;
            }
            b.side = side;
            b.line = *line;
        }
        // Ids come from a counter that delete does not turn back, so a breakpoint keeps its number
        // when others go.
        b.id = s.next_break_id_++;
        s.breaks_.push_back(std::move(b));
        s.note_breaks();
        // The text is made from the stored element because b has been moved from by now and its
        // condition can no longer be relied on.
        out(s) << "breakpoint " << s.breaks_.back().id << ": " << describe(s.breaks_.back()) << "\n";
        return true;
    }
    // Shared by break and info so that both show a breakpoint in the same words. A side of -1 adds
    // no side word.
    static std::string describe(const Session::Breakpoint& b) {
        const std::string side = b.side == 1 ? "left " : b.side == 0 ? "right " : "";
        if (b.condition) return side + "after each run, if " + b.condition->text;
        return side + "line " + std::to_string(b.line);
    }
    static bool remove(Session& s, std::string args) {
        const auto id = number(args);
        // The test on id comes first, so text that is not a number matches nothing and falls into
        // the message below. Past that check, id is known to hold a value and can be read.
        const auto it = std::find_if(s.breaks_.begin(), s.breaks_.end(), [&](const auto& b) { return id && b.id == *id; });
        if (it == s.breaks_.end()) {
            out(s) << "no breakpoint " << args << "\n";
            return true;
        }
        s.breaks_.erase(it);
        // Called after each change to the list, here and in brk, so that what the session derives
        // from its breakpoints follows the list.
        s.note_breaks();
        out(s) << "breakpoint " << *id << " deleted\n";
        return true;
    }
    static bool info(Session& s, std::string args) {
        // An empty argument means the breakpoints.
        if (args == "breaks" || args == "break" || args.empty()) {
            if (s.breaks_.empty()) out(s) << "no breakpoints\n";
            for (const auto& b : s.breaks_) out(s) << b.id << "  " << describe(b) << "  (hit " << b.hits << ")\n";
            return true;
        }
        if (args == "displays" || args == "display") {
            if (s.displays_.empty()) out(s) << "no displays\n";
            // Displays have no id of their own: the number shown is the position plus one, and
            // undisplay takes that same number.
            for (size_t i = 0; i < s.displays_.size(); ++i) out(s) << i + 1 << "  " << s.displays_[i].expression.text << "\n";
            return true;
        }
        out(s) << "usage: info breaks | info displays\n";
        return true;
    }
    static bool display(Session& s, std::string args) {
        auto [side, text] = side_prefix(args);
        std::string error;
        auto e = compile_expression(text, error);
        if (!e) {
            out(s) << error << "\n";
            return true;
        }
        // The side is stored as typed, -1 included, and is not fixed to the side of the present
        // stop.
        s.displays_.push_back({side, std::move(*e)});
        // Shows the displays at once, so the new value can be seen without waiting for the next
        // stop.
        s.show_displays();
        return true;
    }
    static bool undisplay(Session& s, std::string args) {
        const auto n = number(args);
        if (!n || *n < 1 || *n > static_cast<int>(s.displays_.size())) {
            out(s) << "no display " << args << "\n";
            return true;
        }
        // The later displays move down by one: after undisplay 1, the old display 2 is display 1.
        s.displays_.erase(s.displays_.begin() + (*n - 1));
        return true;
    }

    // ---- looking
    static bool print(Session& s, std::string args) {
        auto [asked, text] = side_prefix(args);
        const int side = side_for(s, asked);
        std::string error;
        const auto e = compile_expression(text, error);
        if (!e) {
            out(s) << error << "\n";
            return true;
        }
        // The expression may compile and still have no value, so v.ok has to be checked before
        // v.value is used.
        const Value v = s.evaluate_for(side, *e);
        if (v.ok) out(s) << text << " = " << v.value << "\n";
        else out(s) << "cannot work out " << text << ": " << v.error << "\n";
        return true;
    }
    static bool vars(Session& s, std::string args) {
        auto [asked, kind] = side_prefix(args);
        const int side = side_for(s, asked);
        if (!is_program(s, side)) {
            out(s) << "the " << (side == 1 ? "left" : "right") << " side is a human: it has no program\n";
            return true;
        }
        const Context& ctx = s.sim_->context();
        // The system variables and constants in the context are one set, not one per side. They
        // are read directly only when the stop is in this side's program; otherwise the values
        // come from the frame kept for the side.
        const bool live = s.stop_side_ == side;
        const Frame& frame = s.frames_[static_cast<size_t>(side)];
        const auto& system = live ? ctx.programs.system : frame.system;
        const auto& constants = live ? ctx.programs.constants : frame.constants;
        const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(side)];
        char line[96];
        if (kind.empty() || kind == "system") {
            // The table is still printed after this note, with whatever the unused frame holds.
            if (!live && !frame.valid) out(s) << "(the program has not run yet)\n";
            for (size_t k = 0; k < kSystemVariableNames.size(); ++k) {
                // Seven values to a line: the break falls after k = 6, 13 and so on, and after the
                // last name so that the next section starts on a fresh line.
                std::snprintf(line, sizeof line, "%s = %6d%s", std::string(kSystemVariableNames[k]).c_str(), system[k],
                              k % 7 == 6 || k + 1 == kSystemVariableNames.size() ? "\n" : "   ");
                out(s) << line;
            }
        }
        if (kind.empty() || kind == "user") {
            // The user variables are one array in four blocks of twenty: x from 0, y from 20, z
            // from 40, w from 60. So y3 is element 23. They lie in each side's own slot, so no
            // saved frame is needed.
            for (int i = 0; i < 20; ++i) {
                std::snprintf(line, sizeof line, "x%-2d = %6d   y%-2d = %6d   z%-2d = %6d   w%-2d = %6d\n", i,
                              slot.user[static_cast<size_t>(i)], i, slot.user[static_cast<size_t>(20 + i)], i,
                              slot.user[static_cast<size_t>(40 + i)], i, slot.user[static_cast<size_t>(60 + i)]);
                out(s) << line;
            }
        }
        if (kind.empty() || kind == "const") {
            for (size_t k = 0; k < kConstantNames.size(); ++k) {
                std::snprintf(line, sizeof line, "%s = %6d%s", std::string(kConstantNames[k]).c_str(), constants[k],
                              k + 1 == kConstantNames.size() ? "\n" : "   ");
                out(s) << line;
            }
        }
        // An unknown kind matches none of the sections above, so this usage line is all that is
        // printed.
        if (!kind.empty() && kind != "system" && kind != "user" && kind != "const")
            out(s) << "usage: vars [left:|right:][system|user|const]\n";
        return true;
    }
    static bool where(Session& s, std::string) {
        const MatchPoint p = s.here();
        out(s) << "round " << p.round << ", tick " << p.tick;
        // Returns here between ticks, because stop_side_ is used as an array index below and must
        // not be negative.
        if (s.stop_side_ < 0) {
            out(s) << ", between ticks\n";
            return true;
        }
        const Context& ctx = s.sim_->context();
        const InterpreterState& run = ctx.programs.run;
        const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(s.stop_side_)];
        // At the end of a run there is no current statement, so line, nest level and internal
        // variable are left out.
        if (s.stop_kind_ == Session::StopKind::run_end) {
            out(s) << ", " << (s.stop_side_ == 1 ? "left" : "right") << " player (" << s.program_name(s.stop_side_)
                   << "), at the end of its run\n";
            return true;
        }
        // nest_level is also the index of the internal variable shown. The int{} makes it print as
        // a number even if its type is a narrow character type.
        out(s) << ", " << (s.stop_side_ == 1 ? "left" : "right") << " player (" << s.program_name(s.stop_side_) << "), line "
               << s.stop_line(s.stop_side_) << ", nest level " << int{run.nest_level} << ", internal variable "
               << slot.internal[run.nest_level] << "\n";
        return true;
    }
    static bool list(Session& s, std::string args) {
        auto [asked, text] = side_prefix(args);
        const int side = side_for(s, asked);
        if (!is_program(s, side)) {
            out(s) << "the " << (side == 1 ? "left" : "right") << " side is a human: it has no program\n";
            return true;
        }
        const std::vector<std::string> lines = s.source_lines(side);
        // Zero means no current line. Lines count from 1, so no line gets the '>' mark when the
        // stop is elsewhere.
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
        // Shows up to ten lines: a centre of 20 gives 15 to 24, and 3 gives 1 to 7. If the centre
        // lies far enough past the end, first is greater than last and nothing is printed.
        const int first = std::max(1, centre - 5), last = std::min(static_cast<int>(lines.size()), centre + 4);
        for (int l = first; l <= last; ++l) {
            char head[24];
            std::snprintf(head, sizeof head, "%c%4d | ", l == current ? '>' : ' ', l);
            // Line numbers start at 1 and the vector at 0. The source is Shift-JIS text and is
            // converted for the host's output.
            out(s) << head << sjis_to_host(lines[static_cast<size_t>(l - 1)]) << "\n";
        }
        return true;
    }

    // ---- changing the match
    static bool set(Session& s, std::string args) {
        auto [asked, text] = side_prefix(args);
        const int side = side_for(s, asked);
        const size_t eq = text.find('=');
        const std::string name = eq == std::string::npos ? text : text.substr(0, eq);
        // The part after the letter must be a plain number; a blank before the equals sign, as in
        // "x3 =5", makes it fail and leads to the usage line.
        const int index = name.size() >= 2 ? number(name.substr(1)).value_or(-1) : -1;
        // Setting bit 0x20 turns an ASCII capital into its small letter, so Y3 and y3 are the
        // same. The position in "xyzw" is the number of the variable's block.
        const size_t letter = name.empty() ? std::string::npos : std::string("xyzw").find(static_cast<char>(name[0] | 0x20));
        if (eq == std::string::npos || letter == std::string::npos || index < 0 || index > 20) {
            out(s) << "usage: set [left:|right:]VAR=EXPR, VAR a user variable x0..x19, y0.., z0.., w0..\n";
            return true;
        }
        if (!is_program(s, side)) {
            out(s) << "the " << (side == 1 ? "left" : "right") << " side is a human: it has no program\n";
            return true;
        }
        if (!can_run(s)) return true;
        std::string error;
        const auto e = compile_expression(text.substr(eq + 1), error);
        if (!e) {
            out(s) << error << "\n";
            return true;
        }
        // The value is worked out once, now, in the frame of the side being changed; the edit
        // below keeps the number and not the expression.
        const Value v = s.evaluate_for(side, *e);
        if (!v.ok) {
            out(s) << "cannot work out " << e->text << ": " << v.error << "\n";
            return true;
        }
        // Same layout as vars prints: w5 is 3 * 20 + 5 = 65.
        const int variable = static_cast<int>(letter) * 20 + index;
        Session::Edit edit{s.here(), side, Session::kBetweenTicks, variable, v.value};
        // A stop inside this side's program needs a finer place than the tick: after the run, or
        // the side's current ordinal. A stop in the other side's program keeps kBetweenTicks.
        if (s.stop_side_ == side) edit.ordinal = s.stop_kind_ == Session::StopKind::run_end ? Session::kAfterRun : s.ordinal_[static_cast<size_t>(side)];
        s.edits_.push_back(edit);
        // The edit is stored for the session, and the running match is changed here as well so
        // that the new value counts at once.
        s.sim_->context().programs.slot[static_cast<size_t>(side)].user[static_cast<size_t>(variable)] = v.value;
        // Makes save and watch add a note that their result lacks this change.
        s.changed_ = true;
        out(s) << name << " = " << v.value << " (the match is changed from here on)\n";
        return true;
    }
    static bool fork(Session& s, std::string args) {
        std::istringstream words(args);
        std::string side_word, program, option;
        words >> side_word >> program >> option;
        const int side = side_word == "left" ? 1 : side_word == "right" ? 0 : -1;
        if (side < 0 || program.empty() || (!option.empty() && option != "--keep-vars")) {
            out(s) << "usage: fork left|right PROG [--keep-vars]\n";
            return true;
        }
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
        // Checked only after the trial load, so a bad program is reported first even when no round
        // is in play.
        if (s.sim_->phase() != ResimPhase::in_round || s.dead_ || s.over_) {
            out(s) << "fork works in a round in play\n";
            return true;
        }
        MatchPoint at = s.here();
        if (s.stop_side_ < 0) {
            s.pending_fork_ = std::move(f);
            // Between ticks the match already stands at a clean boundary, so the fork is applied
            // in place without a rewind.
            s.apply_pending_fork();
            return true;
        }
        // Inside a tick: the new program plays this tick, from the end of the tick before.
        at.tick = std::max(0, at.tick - 1);
        // Must be stored before the throw, which leaves this function; the session finds the fork
        // there after the rewind.
        s.pending_fork_ = std::move(f);
        throw Session::Rewind{at};
    }
    static bool save(Session& s, std::string args) {
        if (args.empty()) {
            out(s) << "usage: save FILE\n";
            return true;
        }
        try {
            // The text is built from the match so far, not from the record the session was started
            // on.
            write_text_file(args, write_match_file(s.match_so_far()));
        } catch (const LabError& e) {
            out(s) << e.message << "\n";
            return true;
        }
        out(s) << "saved the match so far to " << args << "\n";
        if (s.changed_) out(s) << "note: set changed this session's match; a match file cannot keep that change\n";
        return true;
    }

    static bool watch(Session& s, std::string) {
        const MatchPoint p = s.here();
        // Pushes out text still waiting in the stream before the window takes over, so that it
        // does not appear late.
        out(s).flush();
        try {
            watch_match(s.record_, p.round, p.tick);
        } catch (const LabError& e) {
            out(s) << e.message << "\n";
        }
        if (s.changed_) out(s) << "note: the window plays the match without the changes made by set\n";
        out(s) << "back at round " << p.round << ", tick " << p.tick << "\n";
        return true;
    }

    static bool quit(Session&, std::string) { throw Session::Quit{}; }
    static bool help(Session& s, std::string args);

    // Built once on first use and shared by read_commands and help, so a new command needs only
    // its handler and a row. Names and short forms must stay distinct, since the first match wins;
    // help prints the rows in this order.
    static const std::vector<Row>& rows() {
        static const std::vector<Row> table = {
            {"step", "s", "step [left|right]", "run one statement of the program (of the side named: from then on that one)", step},
            {"next", "n", "next", "run to the end of this tick (one tick from between ticks)", next},
            {"finish", "", "finish", "run to the end of this program's run", finish},
            {"continue", "c", "continue", "run until a breakpoint or the end of the match", cont},
            {"until", "u", "until ROUND[:TICK]", "run (or go back) to that point between ticks", until},
            {"break", "b", "break [left:|right:]LINE | break if [left:|right:]EXPR",
             "stop before a statement on LINE, or after a run in which EXPR is true (0)", brk},
            {"delete", "d", "delete N", "delete breakpoint N", remove},
            {"info", "", "info breaks | info displays", "list the breakpoints or the displays", info},
            {"print", "p", "print [left:|right:]EXPR", "the value of a kordal expression in the program's frame", print},
            {"display", "", "display [left:|right:]EXPR", "show EXPR at every stop", display},
            {"undisplay", "", "undisplay N", "stop showing display N", undisplay},
            {"vars", "v", "vars [left:|right:][system|user|const]", "the program's variables", vars},
            {"set", "", "set [left:|right:]VAR=EXPR", "change a user variable from here on (the match is changed)", set},
            {"where", "w", "where", "round, tick, player, line, nest level and internal variable", where},
            {"list", "l", "list [left:|right:][LINE]", "the source round the stop (or LINE)", list},
            {"back", "", "back [N]", "go back N ticks (1)", back},
            {"round", "", "round R", "go to the start of round R", round},
            {"tick", "", "tick T", "go to tick T of this round", tick},
            {"fork", "", "fork left|right PROG [--keep-vars]", "from this tick the side plays PROG", fork},
            {"save", "", "save FILE", "save the match so far as a match file", save},
            {"watch", "", "watch", "this round in the game's window from this tick, with the replay viewer (ESC: back here)", watch},
            {"help", "h", "help [COMMAND]", "the commands, or one of them", help},
            {"quit", "q", "quit", "leave the debugger", quit},
        };
        return table;
    }
};

bool DebugCommands::help(Session& s, std::string args) {
    for (const Row& r : rows()) {
        // Without an argument no row is skipped. With one, an empty alias cannot match, because
        // args is not empty here.
        if (!args.empty() && args != r.name && args != r.alias) continue;
        out(s) << "  " << r.usage << "\n      " << r.help << "\n";
        if (!args.empty()) return true;
    }
    if (!args.empty()) out(s) << "no command " << args << "\n";
    return true;
}

// Returns only when a handler gives false, which means a goal is set and the match should run on.
// End of input counts as quit, and blank lines are skipped.
void DebugSession::read_commands() {
    for (;;) {
        const std::optional<std::string> line = input_.read("(kdb) ");
        if (!line) throw Quit{};
        const size_t first = line->find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const size_t end = line->find_first_of(" \t", first);
        const std::string name = line->substr(first, end == std::string::npos ? std::string::npos : end - first);
        std::string args;
        if (end != std::string::npos) {
            const size_t a = line->find_first_not_of(" \t", end);
            // Trims both ends but keeps blanks inside: "  b  if x1 > 3 " gives the name "b" and
            // the arguments "if x1 > 3".
            if (a != std::string::npos) args = line->substr(a, line->find_last_not_of(" \t") + 1 - a);
        }
        const auto& rows = DebugCommands::rows();
        // The name is never empty here, so rows with "" as their short form are found by full name
        // only.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return name == r.name || name == r.alias; });
        if (row == rows.end()) {
            out_ << "no command " << name << " (help lists them)\n";
            continue;
        }
        // Rewind and Quit are not caught here; they go to whoever called read_commands.
        if (!row->run(*this, args)) return;
    }
}

}  // namespace k2::lab
