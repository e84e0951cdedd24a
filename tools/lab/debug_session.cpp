/*
 * Drives a resimulation of the match one step at a time and reads commands wherever it stops.
 * Control reaches a stop in two ways: play_on stops between steps, while the observer callbacks
 * stop in the middle of one, with the interpreter waiting below them on the call stack. Going back
 * is an exception that unwinds to run, which builds a new simulation and plays it silently to the
 * target. The session's edits are made before the silent check in each callback, so a replay
 * repeats them. Commands may change the goal, breakpoints or edits, so the reader is chosen again
 * after them.
 */
#include "tools/lab/debug_session.hpp"

#include <algorithm>
#include <ostream>

#include "datafile/scramble.hpp"
#include "kordal/messages.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tools/lab/debug_line.hpp"

namespace k2::lab {
namespace {

// Program output of the match being debugged: to the session, with the side that wrote it.
void session_output(Context& ctx, HostStream, std::string_view bytes) {
    // The output hook carries no session pointer, so the session is found through the observer.
    // Under another observer the bytes are dropped.
    if (auto* session = dynamic_cast<DebugSession*>(ctx.programs.run.observer))
        session->program_output(ctx.programs.run.current_player, bytes);
}

const char* side_word(int side) { return side == 1 ? "left" : "right"; }

// The bytes of a source line as the terminal shows them, tabs as spaces to the next eighth column.
std::string shown_line(std::string_view sjis) {
    // Tabs are widened before the conversion because columns are counted in Shift-JIS bytes. The
    // loop adds at least one space: "ab" and a tab give six spaces, and a tab at column 8 goes on
    // to 16.
    std::string spaced;
    for (char c : sjis) {
        if (c == '\t') {
            do spaced += ' ';
            while (spaced.size() % 8 != 0);
        } else {
            spaced += c;
        }
    }
    return sjis_to_host(spaced);
}

// The column of byte `at` of a line as shown_line lays it out. A Shift-JIS character takes as
// many columns as it has bytes (double-width characters two, half-width katakana one).
size_t shown_column(std::string_view sjis, size_t at) {
    size_t column = 0;
    // The arithmetic has to agree with shown_line or the caret drifts: a tab at column 3 gives (3
    // / 8 + 1) * 8 = 8.
    for (size_t i = 0; i < at && i < sjis.size(); ++i) column = sjis[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
}

}  // namespace

DebugSession::DebugSession(MatchRecord record, LineReader& input, std::ostream& out)
    : record_(std::move(record)), input_(input), out_(out) {}

DebugSession::~DebugSession() = default;

// Rewind and Quit may be thrown from deep inside a step, so the abandoned simulation is not
// resumed: a Rewind only sets the target and the loop plays the match afresh. A pending fork is
// made after the replay and before the first stop shows the position.
int DebugSession::run(std::optional<MatchPoint> start) {
    MatchPoint target = start.value_or(MatchPoint{1, 0});
    for (;;) {
        try {
            replay_to(target);
            if (pending_fork_) apply_pending_fork();
            stop(dead_ || over_ ? StopKind::ended : StopKind::boundary, -1);
            play_on();
        } catch (const Rewind& rewind) {
            target = rewind.target;
        } catch (const Quit&) {
            return 0;
        }
    }
}

MatchPoint DebugSession::here() const {
    // A round number below 1 counts as round 1, the lowest round a target names by default.
    return {std::max(1, sim_->round()), sim_->tick()};
}

void DebugSession::replay_to(MatchPoint target) {
    // What belongs to the old play is cleared before the new simulation starts writing to sink_.
    // Breakpoints, displays, edits and record_ stay, since they belong to the session.
    sink_ = MatchRecord{};
    sim_.reset();
    in_run_ = {};
    frames_ = {};
    output_at_line_start_ = {true, true};
    dead_ = over_ = false;
    stop_error_.reset();
    goal_ = Goal::none;
    silent_ = true;
    try {
        sim_ = std::make_unique<Resimulation>(record_, ResimOptions{.replay_log = false, .sink = &sink_, .prepare = {}});
        Context& ctx = sim_->context();
        ctx.programs.run.observer = this;
        ctx.programs.output = session_output;
        choose_reader();
        for (;;) {
            const bool in_round = sim_->phase() == ResimPhase::in_round;
            // Points compare by round and then by tick, so a target that is never reached exactly
            // still ends the replay. If round 2 lasts 300 ticks, a target of round 2, tick 500
            // stops at the first point inside round 3.
            if (in_round && here() >= target) break;
            if (!sim_->step()) {
                over_ = true;
                break;
            }
            // Made before the loop tests the target again, so changes set at the target itself are
            // in place when the replay stops there.
            apply_edits_between_ticks();
        }
    } catch (const ProgramExit& ending) {
        dead_ = true;
        exit_code_ = ending.code;
    }
    silent_ = false;
    // sim_ is still null only when the constructor threw, which tells a program that does not load
    // from one that ended the match during play.
    if (sim_ == nullptr) {
        out_ << "the match cannot be played: a program does not load\n";
        throw Quit{};
    }
}

void DebugSession::play_on() {
    for (;;) {
        // Once the match has ended there is nothing to step, so a command that tries to run on
        // comes back here. Only Rewind or Quit leaves this state.
        if (dead_ || over_) {
            out_ << "the match is over: go back with back, round or tick, or quit\n";
            stop(StopKind::ended, -1);
            continue;
        }
        const MatchPoint before{sim_->round(), sim_->tick()};
        const bool was_in_round = sim_->phase() == ResimPhase::in_round;
        const int rounds_before = static_cast<int>(sink_.rounds.size());
        bool more = false;
        try {
            more = sim_->step();
        } catch (const ProgramExit& ending) {
            dead_ = true;
            exit_code_ = ending.code;
            stop(StopKind::ended, -1);
            continue;
        }
        if (!more) {
            over_ = true;
            stop(StopKind::ended, -1);
            continue;
        }
        apply_edits_between_ticks();
        const Context& ctx = sim_->context();
        if (sim_->phase() == ResimPhase::between_rounds && static_cast<int>(sink_.rounds.size()) >= rounds_before &&
            !sink_.rounds.empty() && sink_.rounds.back().result != round_in_play) {
            const RoundRecord& r = sink_.rounds.back();
            const char* how = r.result == round_left_scored ? "left scored" : r.result == round_right_scored ? "right scored"
                              : r.result == round_time_up ? "time up" : "suspended";
            // Index 1 is the left side, so the score is printed left first.
            out_ << "round " << ctx.match.round_number << " ends: " << how << " after " << r.ticks.size() << " ticks, score "
                 << int{ctx.match.score[1]} << "-" << int{ctx.match.score[0]} << "\n";
        }
        // A step may change the phase without finishing a tick. Entering a round counts as a tick
        // here, which lets next stop at tick 0, and inside a round the point must have moved.
        const bool ticked = sim_->phase() == ResimPhase::in_round &&
                            (!was_in_round || MatchPoint{sim_->round(), sim_->tick()} != before);
        if (!ticked) continue;
        if (goal_ == Goal::next || (goal_ == Goal::until && here() >= until_)) stop(StopKind::boundary, -1);
    }
}

void DebugSession::apply_edits_between_ticks() {
    if (sim_->phase() != ResimPhase::in_round) return;
    Context& ctx = sim_->context();
    // Edits are made in list order, so of two changes to one variable at the same point the later
    // entry stands.
    for (const Edit& e : edits_) {
        if (e.ordinal < 0 && e.point == here())
            ctx.programs.slot[static_cast<size_t>(e.side)].user[static_cast<size_t>(e.variable)] = e.value;
    }
}

void DebugSession::apply_pending_fork() {
    // When the replay ended outside a round there is no place to switch programs, and the fork is
    // dropped instead of being kept for a later stop.
    if (!pending_fork_ || dead_ || over_ || sim_->phase() != ResimPhase::in_round) {
        pending_fork_.reset();
        return;
    }
    PendingFork f = std::move(*pending_fork_);
    pending_fork_.reset();
    sim_->switch_program(f.side, f.program, f.keep_variables);
    // The switch is copied back into the session's record, so later replays make the fork again by
    // themselves.
    record_.switches = sim_->record().switches;
    // The new program first plays in the next tick: a fork at tick 40 is reported as from tick 41.
    out_ << "from round " << here().round << ", tick " << here().tick + 1 << " the " << side_word(f.side) << " side plays "
         << f.program.program_name << (f.keep_variables ? " (variables kept)" : "") << "\n";
}

// Finished rounds are kept and an unfinished one is replaced by an empty round suspended at its
// start. Stopped in round 3, the result holds rounds 1 and 2 and then the empty round.
MatchRecord DebugSession::match_so_far() {
    MatchRecord m = sink_;
    while (!m.rounds.empty() && m.rounds.back().result == round_in_play) m.rounds.pop_back();
    if (!over_ && !dead_) {
        RoundRecord broken;
        // The empty round takes over the fast mode of the last finished round, or 1 when none has
        // finished.
        broken.fast_mode = m.rounds.empty() ? 1 : m.rounds.back().fast_mode;
        broken.suspended_at_start = true;
        broken.result = round_suspended;
        m.rounds.push_back(broken);
        m.outcome = round_suspended;
    }
    // Played again, the record takes the exact ends of its rounds.
    MatchRecord played;
    try {
        Resimulation again(m, ResimOptions{.replay_log = false, .sink = &played, .prepare = {}});
        again.run_to_end();
    } catch (const ProgramExit&) {
        // A program that ends the match during this second play leaves no complete copy, so the
        // record as assembled is returned.
        return m;
    }
    return played;
}

void DebugSession::before_statement(Context& ctx) {
    if (evaluating_) return;
    const int side = ctx.programs.run.current_player;
    const auto s = static_cast<size_t>(side);
    // after_run clears in_run_, so a false value marks the first statement of a new run.
    // Statements count from 0: the third has ordinal 2. last_line_ starts at 0, which is no real
    // line, so the first line reached counts as new.
    if (!in_run_[s]) {
        in_run_[s] = true;
        ordinal_[s] = 0;
        last_line_[s] = 0;
        source_points(side);   // a program loaded since the last run is mapped now, once
    } else {
        ++ordinal_[s];
    }
    // Edits and the count of statements come before the silent check. Skipping either during a
    // replay would put a change at the wrong statement or lose it.
    for (const Edit& e : edits_) {
        if (e.ordinal == ordinal_[s] && e.side == side && e.point == here())
            ctx.programs.slot[s].user[static_cast<size_t>(e.variable)] = e.value;
    }
    if (silent_) return;
    if (goal_ == Goal::step && (goal_side_ < 0 || goal_side_ == side)) {
        // Kept up while stepping too, so that continuing from here does not stop at a breakpoint
        // on this same line for its next statement.
        last_line_[s] = line_at(side, ctx.programs.run.position);
        stop(StopKind::statement, side);
        return;
    }
    if (!has_line_breaks_) return;
    const int line = line_at(side, ctx.programs.run.position);
    // A line with several statements stops once, when it is entered. Leaving it and coming back
    // stops again.
    const bool new_line = line != last_line_[s];
    last_line_[s] = line;
    if (new_line && line_break_hit(side, line)) stop(StopKind::statement, side);
}

void DebugSession::choose_reader() {
    if (sim_ == nullptr) return;
    // An ordinal of 0 or more names a statement, and statements are counted only in
    // before_statement, so such an edit is lost unless the byte reader runs.
    const bool mid_run_edits = std::any_of(edits_.begin(), edits_.end(), [](const Edit& e) { return e.ordinal >= 0; });
    const bool statements = goal_ == Goal::step || has_line_breaks_ || mid_run_edits;
    sim_->context().programs.reader = statements ? ProgramReader::bytes : ProgramReader::decoded;
}

// Has to follow a change to breaks_, because before_statement tests only this flag before it looks
// up lines.
void DebugSession::note_breaks() {
    has_line_breaks_ = std::any_of(breaks_.begin(), breaks_.end(), [](const Breakpoint& b) { return b.line > 0; });
}

bool DebugSession::line_break_hit(int side, int line) {
    // The first match takes the hit and ends the search, so a second breakpoint on the same line
    // is not counted.
    for (Breakpoint& b : breaks_) {
        if (b.line <= 0 || b.line != line || (b.side >= 0 && b.side != side)) continue;
        ++b.hits;
        out_ << "breakpoint " << b.id << ", " << side_word(side) << ":" << line << "\n";
        return true;
    }
    return false;
}

void DebugSession::after_run(Context& ctx) {
    if (evaluating_) return;
    const int side = ctx.programs.run.current_player;
    const auto s = static_cast<size_t>(side);
    in_run_[s] = false;
    // Taken during silent play as well, so that displays have a frame to read after going back.
    frames_[s] = Frame{ctx.programs.system, ctx.programs.constants, true};
    for (const Edit& e : edits_) {
        if (e.ordinal == kAfterRun && e.side == side && e.point == here())
            ctx.programs.slot[s].user[static_cast<size_t>(e.variable)] = e.value;
    }
    if (silent_) return;
    // A finish that ends here comes first, and the condition breakpoints are then neither tested
    // nor counted for this run.
    if (goal_ == Goal::finish && (goal_side_ < 0 || goal_side_ == side)) {
        stop(StopKind::run_end, side);
        return;
    }
    for (Breakpoint& b : breaks_) {
        if (!b.condition || (b.side >= 0 && b.side != side)) continue;
        // in_run_ is already false, so the condition is worked out on the frame stored above, at
        // nest level 0. A condition that raises an error counts as not met.
        const Value v = evaluate_for(side, *b.condition);
        if (!v.ok || !is_true(v.value)) continue;
        ++b.hits;
        out_ << "breakpoint " << b.id << ", " << side_word(side) << " if " << b.condition->text << "\n";
        stop(StopKind::run_end, side);
        return;
    }
}

// During a replay nothing stops here, and the ending is shown once the replay is over. In open
// play the stop comes while the failed run's position and nest level are still in place for
// show_stop.
void DebugSession::on_error(Context& ctx, KordalMessage message) {
    if (silent_ || evaluating_) return;
    stop_error_ = message;
    stop(StopKind::error, ctx.programs.run.current_player);
}

void DebugSession::program_output(int side, std::string_view sjis) {
    if (silent_) return;
    // A reference into the session, so a line written in several calls gets its side's prefix
    // once: "12\n3" from the left shows as "left> 12" and "left> 3", and later bytes continue the
    // second line.
    auto& at_start = output_at_line_start_[static_cast<size_t>(side)];
    std::string text;
    for (char c : sjis) {
        if (c == '\r') continue;
        if (at_start) text += std::string(side_word(side)) + "> ";
        text += c;
        at_start = c == '\n';
    }
    out_ << sjis_to_host(text);
    out_.flush();
}

// goal_ is cleared before the commands, which set the next one. stop_side_ stays set while they
// are read, because evaluate_for uses it to find the live run, and is cleared before play goes on.
void DebugSession::stop(StopKind kind, int side) {
    stop_kind_ = kind;
    stop_side_ = kind == StopKind::boundary || kind == StopKind::ended ? -1 : side;
    if (stop_side_ >= 0) last_side_ = stop_side_;
    goal_ = Goal::none;
    // An unfinished line of program output is closed first, so the report starts on a line of its
    // own.
    for (bool& at_start : output_at_line_start_) {
        if (!at_start) out_ << "\n";
        at_start = true;
    }
    show_stop();
    show_displays();
    read_commands();
    choose_reader();
    out_.flush();   // before the match goes on and writes to the standard streams itself
    stop_side_ = -1;
}

int DebugSession::focus_side() const {
    // Before the first stop inside a run, the left side is chosen unless it is a human.
    if (last_side_ >= 0) return last_side_;
    return record_.sides[1].info.is_human ? 0 : 1;
}

const std::vector<SourcePoint>& DebugSession::source_points(int side) {
    const auto s = static_cast<size_t>(side);
    const ProgramSlot& slot = sim_->context().programs.slot[s];
    // The map is kept until the side's source or the size of its text differs, as after a fork, so
    // calls made at each run or stop normally cost a comparison.
    if (mapped_source_[s] != slot.source || points_[s].size() != slot.text.size()) {
        mapped_source_[s] = slot.source;
        points_[s] = map_source_points(slot.source, slot.text.size());
    }
    return points_[s];
}

int DebugSession::stop_line(int side) {
    // line_at only reads points_, so the map has to be brought up to date first.
    source_points(side);
    return line_at(side, sim_->context().programs.run.position);
}

int DebugSession::line_at(int side, uint32_t at) const {
    const std::vector<SourcePoint>& points = points_[static_cast<size_t>(side)];
    if (at < points.size() && points[at].line > 0) return points[at].line;
    // Walks back from the position to the nearest byte with a line. With 100 points and position
    // 120 the search begins at index 99. The result is 0 when no byte has a line.
    for (size_t i = std::min<size_t>(at, points.size()); i-- > 0;) {
        if (points[i].line > 0) return points[i].line;   // past the text: the last significant byte
    }
    return 0;
}

std::vector<std::string> DebugSession::source_lines(int side) {
    const ProgramSlot& slot = sim_->context().programs.slot[static_cast<size_t>(side)];
    std::string text(slot.source.begin(), slot.source.end());
    if (slot.builtin) {
        // A built-in program is kept scrambled; its listing is the loader's reading of it.
        for (char& c : text) {
            const auto b = static_cast<uint8_t>(c);
            // Bytes are replaced one for one and line ends lie outside this range, so offsets and
            // line numbers still fit slot.source. Capitals become small letters by setting bit
            // 0x20.
            if (b >= 0x21 && b <= 0x7E) {
                const char plain = scramble_table[b - 0x21];
                c = plain >= 'A' && plain <= 'Z' ? static_cast<char>(plain | 0x20) : plain;
            }
        }
    }
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // The text after the last line end is kept even when empty: "a\nb\n" gives "a", "b" and
        // "".
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

std::string DebugSession::program_name(int side) const {
    const SideRecord& r = record_.sides[static_cast<size_t>(side)];
    const ProgramSlot& slot = sim_->context().programs.slot[static_cast<size_t>(side)];
    if (r.info.is_human) return "human";
    if (slot.file_name) {
        const std::string& f = *slot.file_name;
        const size_t cut = f.find_last_of("/\\");
        return sjis_to_host(cut == std::string::npos ? f : f.substr(cut + 1));
    }
    return r.program_name.empty() ? "built-in" : r.program_name;
}

Value DebugSession::evaluate_for(int side, const Expression& e) {
    Context& ctx = sim_->context();
    // stop_side_ makes a stop at the end of a run count as live too, although in_run_ is false by
    // then.
    const bool live = stop_side_ == side || (ctx.programs.run.current_player == side && in_run_[static_cast<size_t>(side)]);
    if (ctx.programs.slot[static_cast<size_t>(side)].human || record_.sides[static_cast<size_t>(side)].info.is_human)
        return Value{false, 0, "the " + std::string(side_word(side)) + " side is a human: it has no program"};
    if (!live && !frames_[static_cast<size_t>(side)].valid) return Value{false, 0, "the program has not run yet"};
    // Holds back the session's own callbacks while the term is read. A language error comes back
    // inside the Value, so the flag is cleared after it as well.
    evaluating_ = true;
    Value v = evaluate(ctx, side, e, live, frames_[static_cast<size_t>(side)]);
    evaluating_ = false;
    return v;
}

void DebugSession::show_displays() {
    for (size_t i = 0; i < displays_.size(); ++i) {
        const Display& d = displays_[i];
        // The display's own side comes first, then the side of the stop, then the focus side when
        // the match stands between ticks.
        const int side = d.side >= 0 ? d.side : (stop_side_ >= 0 ? stop_side_ : focus_side());
        const Value v = evaluate_for(side, d.expression);
        out_ << i + 1 << ": " << side_word(side) << " " << d.expression.text << " = ";
        if (v.ok) out_ << v.value << "\n";
        else out_ << "(" << v.error << ")\n";
    }
}

void DebugSession::show_stop() {
    const Context& ctx = sim_->context();
    const MatchPoint p = here();
    if (stop_kind_ == StopKind::boundary) {
        out_ << "round " << p.round << ", tick " << p.tick << (p.tick == 0 ? " (the round is set up)" : "") << ", score "
             << int{ctx.match.score[1]} << "-" << int{ctx.match.score[0]} << "\n";
        return;
    }
    if (stop_kind_ == StopKind::ended) {
        if (dead_) {
            const InterpreterState& run = ctx.programs.run;
            const ProgramSlot& slot = ctx.programs.slot[run.current_player];
            // An error and a ":" both arrive as a ProgramExit, so they are told apart by the byte
            // at which the interpreter stands.
            const bool dump = run.position < slot.text.size() && slot.text[run.position] == ':';
            out_ << "the match has ended: the " << side_word(run.current_player) << " program "
                 << (dump ? "ended it with \":\"" : "raised an error") << " in round " << p.round << ", tick " << p.tick
                 << " (exit code " << exit_code_ << ")\n";
        } else {
            const int8_t outcome = ctx.match.round_result;
            const char* how = outcome == round_left_scored ? "left won" : outcome == round_right_scored ? "right won"
                              : outcome == round_max_round ? "max_round reached" : "suspended";
            out_ << "the match is over: " << how << ", " << int{ctx.match.score[1]} << "-" << int{ctx.match.score[0]} << " after "
                 << ctx.match.round_number << " rounds\n";
        }
        return;
    }
    const int side = stop_side_;
    if (stop_kind_ == StopKind::run_end) {
        out_ << side_word(side) << " " << program_name(side) << ", round " << p.round << ", tick " << p.tick
             << ", the run has ended\n";
        return;
    }
    const int line = stop_line(side);
    const InterpreterState& run = ctx.programs.run;
    const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(side)];
    out_ << side_word(side) << " " << program_name(side) << ":" << line << ", round " << p.round << ", tick " << p.tick
         << ", nest " << int{run.nest_level} << "\n";
    if (stop_kind_ == StopKind::error && stop_error_) {
        out_ << "error: " << message_text(*stop_error_) << "\n";
        out_ << "internal variable = " << slot.internal[run.nest_level] << ", nest = " << int{run.nest_level} << "\n";
    }
    const std::vector<std::string> lines = source_lines(side);
    if (line < 1 || line > static_cast<int>(lines.size())) return;
    const std::string& text = lines[static_cast<size_t>(line - 1)];
    out_ << "  " << line << " | " << shown_line(text) << "\n";
    // The statement's byte in the line: its source index less the line's first byte.
    const std::vector<SourcePoint>& points = source_points(side);
    size_t line_start = 0;
    for (int l = 1, i = 0; l < line && i < static_cast<int>(slot.source.size()); ++i) {
        if (slot.source[static_cast<size_t>(i)] == '\n') {
            ++l;
            line_start = static_cast<size_t>(i) + 1;
        }
    }
    // When line_at had to walk back, the position has no offset of its own in this line and no
    // caret is drawn.
    if (run.position < points.size() && points[run.position].line == line) {
        const size_t column = shown_column(text, points[run.position].offset - line_start);
        out_ << std::string(std::to_string(line).size() + 2, ' ') << " | " << std::string(column, ' ') << "^\n";
    }
}

}  // namespace k2::lab
