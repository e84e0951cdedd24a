/*
 * Plays a recorded match again tick by tick and stops between ticks or inside either side's
 * program run to show the place, the displays and a prompt. Moving to another point means building
 * the simulation anew and stepping it there, so that request is thrown as a Rewind from wherever
 * it arises and caught in run(). The hooks around runs, statements and errors are called in the
 * middle of a tick, and stop() returns into that same tick when the match goes on. Programs run
 * decoded at full speed until statements have to be counted; then the tick is played again through
 * the byte reader. Edits are kept by point and ordinal and made again in each replay.
 */
#include "tools/lab/debug_session.hpp"

#include <algorithm>
#include <ostream>

#include "datafile/scramble.hpp"
#include "kordal/grammar.hpp"
#include "kordal/messages.hpp"
#include "kordal/names.hpp"
#include "kordal/run_access.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tools/lab/debug_line.hpp"

namespace k2::lab {
namespace {

// Program output of the match being debugged: to the session, with the side that wrote it.
void session_output(Context& ctx, HostStream, std::string_view bytes) {
    // With no observer attached, or one that is not a DebugSession, the cast gives null and the
    // output is dropped. That is the case in the early part of a replay, before replay_to attaches
    // the session.
    if (auto* session = dynamic_cast<DebugSession*>(ctx.programs.run.observer))
        session->program_output(ctx.programs.run.current_player, bytes);
}

const char* side_word(int side) { return side == 1 ? "left" : "right"; }

// A variable of `side`'s run in progress.
int16_t value_in_run(const Context& ctx, int side, const TracedVariable& v) {
    // The system variables and constants are shared by both sides; only the user variables are
    // kept per slot. The index must already be in range, as nothing here checks it.
    const auto i = static_cast<size_t>(v.index);
    switch (v.kind) {
        case TracedVariable::Kind::system: return ctx.programs.system[i];
        case TracedVariable::Kind::user: return ctx.programs.slot[static_cast<size_t>(side)].user[i];
        case TracedVariable::Kind::constant: return ctx.programs.constants[i];
    }
    return 0;
}

// The mark of a probe in a `fail` operation's otherwise unused operand kind.
constexpr uint8_t kProbeMark = 0xFF;

// A statement position that stands for "some statement of a run that was not followed".
constexpr uint32_t kSomewhereInRun = UINT32_MAX;

// The bytes of a source line as the terminal shows them, tabs as spaces to the next eighth column.
std::string shown_line(std::string_view sjis) {
    // Tabs are widened before the conversion to host text, while one byte still stands for one
    // column. The do-while adds at least one space: after "ab" a tab adds six, and at column 8 it
    // adds eight and ends at 16.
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
    // Must follow the tab rule of shown_line, or the caret of show_source_line drifts: a tab at
    // column 3 leads to 8, and one at column 8 to 16. A position past the end gives the width of
    // the line.
    size_t column = 0;
    for (size_t i = 0; i < at && i < sjis.size(); ++i) column = sjis[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
}

}  // namespace

DebugSession::DebugSession(MatchRecord record, LineReader& input, std::ostream& out)
    : record_(std::move(record)), input_(input), out_(out) {}

DebugSession::~DebugSession() = default;

// Without a start the session opens at round 1, tick 0. Each pass of the loop replays to the
// target and then plays on; play_on never returns normally, so a pass ends only by an exception,
// and Quit is the way out with result 0.
int DebugSession::run(std::optional<MatchPoint> start) {
    Rewind target{start.value_or(MatchPoint{1, 0}), std::nullopt};
    for (;;) {
        try {
            // Has to come first: it clears goal_ and reaching_, which the branches below set again
            // from the rewind.
            replay_to(target.target);
            if (pending_fork_) apply_pending_fork();
            // A rewind that carries a goal comes from a probe: the goal, such as until, was still
            // being pursued when the tick was wound back, so it is taken up again instead of
            // prompting.
            if (target.resume != Goal::none && !dead_ && !over_) {
                // Quietly through what was seen already, then on to the goal.
                goal_ = target.resume;
                reaching_ = target.inside;
                // The choice depends on goal_ and reaching_, so it follows both; replay_to had
                // chosen while they were clear.
                choose_reader();
            } else if (target.inside && !dead_ && !over_ && sim_->phase() == ResimPhase::in_round) {
                reaching_ = target.inside;
                choose_reader();
            } else {
                stop(dead_ || over_ ? StopKind::ended : StopKind::boundary, -1);
            }
            play_on();
        } catch (const Rewind& rewind) {
            // The throw may have left the simulation half way through a tick. Nothing of it is
            // used further, since replay_to starts by discarding it.
            target = rewind;
        } catch (const Quit&) {
            return 0;
        }
    }
}

MatchPoint DebugSession::here() const {
    // A round number below 1 is given as round 1, matching the point where run() starts by
    // default.
    return {std::max(1, sim_->round()), sim_->tick()};
}

int DebugSession::shown_tick() const {
    // Inside a run, and after the run that ended the match, the resimulation has counted that tick.
    const bool inside = (stop_side_ >= 0 && stop_kind_ != StopKind::boundary && stop_kind_ != StopKind::ended) ||
                        (stop_kind_ == StopKind::ended && dead_);
    return inside ? std::max(0, here().tick - 1) : here().tick;
}

int DebugSession::round_ticks(int round) const {
    const auto r = static_cast<size_t>(round - 1);
    // Rounds count from 1 and the vector from 0. The result is -1 for a round below 1 and for one
    // this replay has not come to yet, as sink_ holds only what has been played.
    if (round < 1 || r >= sink_.rounds.size()) return -1;
    return static_cast<int>(sink_.rounds[r].ticks.size());
}

// Builds the match again from record_ and steps it quietly to the first point in a round that is
// not before the target. If the match ends sooner, dead_ or over_ is set and the simulation stays
// as it ended, so it can still be inspected.
void DebugSession::replay_to(MatchPoint target) {
    sink_ = MatchRecord{};
    sim_.reset();
    in_run_ = {};
    runs_ = {};
    output_at_line_start_ = {true, true};
    dead_ = over_ = false;
    stop_error_.reset();
    reaching_.reset();
    goal_ = Goal::none;
    // Holds back program output and stops during the replay. The hooks still run once attached,
    // because they make the edits and keep the frames and watched values current.
    silent_ = true;
    try {
        // The simulation writes the rounds into sink_ as it plays them, which is where
        // round_ticks, play_on and match_so_far read them.
        sim_ = std::make_unique<Resimulation>(record_, ResimOptions{.replay_log = false, .sink = &sink_, .prepare = {}});
        Context& ctx = sim_->context();
        ctx.programs.output = session_output;
        choose_reader();
        // The runs are watched from the round before the target's on: what a stop needs of the
        // runs before (each side's last frame) comes from there. Changes made inside runs are
        // made again by the watcher, so with any of them it watches from the start.
        const bool edits_in_runs =
            std::any_of(edits_.begin(), edits_.end(), [](const Edit& e) { return e.ordinal != kBetweenTicks; });
        for (;;) {
            const bool in_round = sim_->phase() == ResimPhase::in_round;
            // Tested before each step and after the edits of the last one, so the target point is
            // reached with its own edits already made and nothing played beyond it.
            if (in_round && here() >= target) break;
            if (ctx.programs.run.observer == nullptr && (edits_in_runs || sim_->round() + 1 >= target.round))
                ctx.programs.run.observer = this;
            if (!sim_->step()) {
                over_ = true;
                break;
            }
            apply_edits_between_ticks();
        }
    } catch (const ProgramExit& ending) {
        dead_ = true;
        exit_code_ = ending.code;
    }
    // The loop may have ended before the condition for attaching was met, for example when a
    // program ended the match early. Everything after the replay relies on the hooks.
    if (sim_ != nullptr) sim_->context().programs.run.observer = this;
    silent_ = false;
    // Still null only if the constructor threw before the assignment, so there is no match to show
    // and the session ends.
    if (sim_ == nullptr) {
        out_ << "the match cannot be played: a program does not load\n";
        throw Quit{};
    }
}

// Steps the match until an exception leaves it. A stop between ticks returns here and the loop
// goes on; once the match is over, each pass only prompts again until a command rewinds or quits.
void DebugSession::play_on() {
    for (;;) {
        if (dead_ || over_) {
            out_ << "the match is over: go back with back, goto, round or tick, or quit\n";
            stop(StopKind::ended, -1);
            continue;
        }
        // A step need not play a tick, as it may also move between phases. The state before it is
        // kept so that the two can be told apart below.
        const MatchPoint before{sim_->round(), sim_->tick()};
        const bool was_in_round = sim_->phase() == ResimPhase::in_round;
        const int rounds_before = static_cast<int>(sink_.rounds.size());
        bool more = false;
        // Only the end of the match by a program is caught here. Rewind and Quit thrown from a
        // hook or a prompt inside the step pass through to run().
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
        // Comes before any boundary stop of this pass, so the prompt already shows the edited
        // values.
        apply_edits_between_ticks();
        const Context& ctx = sim_->context();
        if (sim_->phase() == ResimPhase::between_rounds && static_cast<int>(sink_.rounds.size()) >= rounds_before &&
            !sink_.rounds.empty() && sink_.rounds.back().result != round_in_play) {
            const RoundRecord& r = sink_.rounds.back();
            const char* how = r.result == round_left_scored ? "left scored" : r.result == round_right_scored ? "right scored"
                              : r.result == round_time_up ? "time up" : "suspended";
            out_ << "round " << ctx.match.round_number << " ends: " << how << " after " << r.ticks.size() << " ticks, score "
                 << int{ctx.match.score[1]} << "-" << int{ctx.match.score[0]} << "\n";
        }
        // Entering a round counts as well as a moved point, so a goal of until can stop at tick 0
        // of a new round.
        const bool ticked = sim_->phase() == ResimPhase::in_round &&
                            (!was_in_round || MatchPoint{sim_->round(), sim_->tick()} != before);
        if (!ticked) continue;
        if (reaching_) {
            // The stop was not met again (the match went another way): stay between ticks.
            reaching_.reset();
            out_ << "(the stop was not reached again; this is the end of its tick)\n";
            stop(StopKind::boundary, -1);
            continue;
        }
        // Compared with >= because a round can end before the wanted tick; the first point beyond
        // it then serves.
        if (goal_ == Goal::until && here() >= until_) stop(StopKind::boundary, -1);
    }
}

// Makes the edits of the current point, in the order of the list, so a later edit of the same
// variable wins. It is called after each step, in replays as in play, which is how an edit
// survives a rewind.
void DebugSession::apply_edits_between_ticks() {
    if (sim_->phase() != ResimPhase::in_round) return;
    Context& ctx = sim_->context();
    for (const Edit& e : edits_) {
        if (e.ordinal < 0 && e.point == here())
            ctx.programs.slot[static_cast<size_t>(e.side)].user[static_cast<size_t>(e.variable)] = e.value;
    }
}

void DebugSession::apply_pending_fork() {
    // A fork needs a match standing in a round. Where the replay ended elsewhere, the request is
    // dropped and not kept for a later point.
    if (!pending_fork_ || dead_ || over_ || sim_->phase() != ResimPhase::in_round) {
        pending_fork_.reset();
        return;
    }
    PendingFork f = std::move(*pending_fork_);
    pending_fork_.reset();
    sim_->switch_program(f.side, f.program, f.keep_variables);
    // Taken back into record_ so that the next replay, which starts from record_, makes the switch
    // by itself at the same point.
    record_.switches = sim_->record().switches;
    out_ << "from round " << here().round << ", tick " << here().tick << " the " << side_word(f.side) << " side plays "
         << f.program.program_name << (f.keep_variables ? " (variables kept)" : "") << "\n";
}

// Gives the play up to now as a record of its own. With rounds 1 and 2 finished and 3 in play, it
// keeps the first two and adds a round marked as suspended at its start. A match already over or
// ended by a program gets no such round.
MatchRecord DebugSession::match_so_far() {
    MatchRecord m = sink_;
    while (!m.rounds.empty() && m.rounds.back().result == round_in_play) m.rounds.pop_back();
    if (!over_ && !dead_) {
        RoundRecord broken;
        // The added round takes the fast mode of the last finished round, or 1 if none has been
        // finished.
        broken.fast_mode = m.rounds.empty() ? 1 : m.rounds.back().fast_mode;
        broken.suspended_at_start = true;
        broken.result = round_suspended;
        m.rounds.push_back(broken);
        m.outcome = round_suspended;
    }
    // Played again, the record takes the exact ends of its rounds.
    MatchRecord played;
    // If a program ends the match during this second play, the record put together above is
    // returned as it is.
    try {
        Resimulation again(m, ResimOptions{.replay_log = false, .sink = &played, .prepare = {}});
        again.run_to_end();
    } catch (const ProgramExit&) {
        return m;
    }
    return played;
}

void DebugSession::before_run(Context& ctx) {
    // The session's own evaluation of terms can call these hooks. Each returns at once then, so a
    // condition or a display leaves the frame and counters of the real run alone.
    if (evaluating_) return;
    const int side = ctx.programs.run.current_player;
    const auto s = static_cast<size_t>(side);
    // kRunStart is not a place to stop: it only keeps the replay quiet up to the run that met a
    // probe. From here the byte reader looks for the line breakpoint itself.
    if (reaching_ && reaching_->ordinal == kRunStart && reaching_->side == side && reaching_->at == here()) reaching_.reset();
    const ProgramSlot& slot = ctx.programs.slot[s];
    in_run_[s] = true;
    RunFrame& f = runs_[s];
    // here(), read straight from the context: this runs twice a tick.
    f.round = ctx.match.round_number;
    f.tick = static_cast<int>(ctx.tape.tick) - 1;
    f.ended = false;
    // A run counts as exact when the byte reader is chosen, and also, whatever reader is chosen,
    // when the program has no decoded form or its text is empty or begins with '@'. Such runs
    // never get probes.
    f.exact = ctx.programs.reader == ProgramReader::bytes || !slot.decoded.decoded() || slot.text.empty() ||
              slot.text[0] == '@';
    const bool probes = has_line_breaks_ && !lines_reached_ && !silent_ && !reaching_ && !f.exact;
    // Probes are laid again only when they are not in place, which saves a scan of the program at
    // each run. When they are not wanted, they are taken out only if a program is noted as holding
    // them.
    if (probes ? !probes_in_place(ctx, side) : probes_[s].program != nullptr) set_probes(ctx, side, probes);
    // A run at full speed is never stopped in: a stop found in it is reached again through the
    // byte reader, whose run is followed below. It keeps only its frame, at its end.
    if (!f.exact) return;
    f.loaded = ctx.programs.system;
    f.system = ctx.programs.system;
    f.constants = ctx.programs.constants;
    f.user_at_start = slot.user;
    f.system_assigned = {};
    f.user_assigned = {};
    ordinal_[s] = -1;
    last_line_[s] = 0;
    trails_[s].levels.clear();
    pending_assignment_[s].reset();
    source_points(side);   // a program loaded since the last run is mapped now, once
    // Watches start from the values at the start of the run, so what the other side or an edit
    // changed between two runs is not reported as this program's doing.
    for (Breakpoint& b : breaks_)
        if (b.kind == Breakpoint::Kind::watch) b.seen[s] = value_in_run(ctx, side, *b.variable);
}

// Reads ahead, without executing, which variable the statement at the current position begins
// with: a token gives a system variable, a letter with its subscript a user variable. Anything
// else, and a subscript that fails or lies outside 0 to kMaxSubscript, gives nullopt. The name is
// left empty, as only kind and index are used.
std::optional<TracedVariable> DebugSession::assignment_target(Context& ctx, int side) {
    const InterpreterState& run = ctx.programs.run;
    const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(side)];
    const uint32_t at = run.position;
    if (at >= slot.text.size()) return std::nullopt;
    const uint8_t b = slot.text[at];
    if (is_token(b)) return TracedVariable{"", TracedVariable::Kind::system, b - kFirstToken};
    if (!is_user_letter(b)) return std::nullopt;
    // Bytes past the end of the text read as 0, so a letter at the very end needs no case of its
    // own.
    const uint8_t first = at + 1 < slot.text.size() ? slot.text[at + 1] : 0;
    const uint8_t second = at + 2 < slot.text.size() ? slot.text[at + 2] : 0;
    std::optional<int16_t> subscript;
    // A single digit is taken directly, '4' giving 4. Any other subscript has to be computed by
    // the interpreter, with the hooks switched off so that an error in it does not stop the
    // session.
    if (one_digit_subscript(first, second)) {
        subscript = static_cast<int16_t>(first - '0');
    } else {
        evaluating_ = true;
        subscript = evaluate_program_term(ctx, side, at + 1);
        evaluating_ = false;
    }
    if (!subscript || *subscript < 0 || *subscript > kMaxSubscript) return std::nullopt;
    return TracedVariable{"", TracedVariable::Kind::user, kUserBase[b] + *subscript};
}

// Marks the variable of the statement before as assigned. This waits for the next statement or the
// end of the run because the hook comes before execution; a stop at an assignment therefore still
// shows its variable as not assigned.
void DebugSession::note_assignment_done(int side) {
    const auto s = static_cast<size_t>(side);
    if (!pending_assignment_[s]) return;
    const TracedVariable& v = *pending_assignment_[s];
    if (v.kind == TracedVariable::Kind::system) runs_[s].system_assigned[static_cast<size_t>(v.index)] = true;
    else runs_[s].user_assigned[static_cast<size_t>(v.index)] = true;
    pending_assignment_[s].reset();
}

void DebugSession::before_statement(Context& ctx) {
    if (evaluating_) return;
    const int side = ctx.programs.run.current_player;
    const auto s = static_cast<size_t>(side);
    note_assignment_done(side);
    // Kept before it is overwritten: a change seen now was made by the statement just executed,
    // and watch_hit names that one's line.
    const uint32_t previous = statement_at_[s];
    ++ordinal_[s];
    statement_at_[s] = ctx.programs.run.position;
    trails_[s].levels.push_back(ctx.programs.run.nest_level);
    pending_assignment_[s] = assignment_target(ctx, side);
    // An edit made at a statement is made again before that statement executes, so the statement
    // reads the new value. This relies on the replay counting the same ordinals.
    for (const Edit& e : edits_) {
        if (e.ordinal == ordinal_[s] && e.side == side && e.point == here())
            ctx.programs.slot[s].user[static_cast<size_t>(e.variable)] = e.value;
    }
    // Called ahead of the tests for quiet play because it also brings the seen values up to date;
    // watch_hit itself refuses to stop then.
    const bool watched = has_watches_ && watch_hit(ctx, side, previous);
    if (reaching_) {
        const RunStop& r = *reaching_;
        // The end of the text can be asked for without knowing its ordinal: the statement whose
        // byte is '@' meets it.
        const bool at_end = r.ordinal == kAtEnd && ctx.programs.slot[s].text[ctx.programs.run.position] == '@';
        if (r.side == side && r.at == here() && (r.ordinal == ordinal_[s] || at_end)) {
            reaching_.reset();
            stop(StopKind::statement, side);
        }
        // While one stop is being reached, no goal or breakpoint on the way may stop the match.
        return;
    }
    if (watched) {
        stop(StopKind::statement, side);
        return;
    }
    if (silent_) return;
    const bool followed = goal_side_ < 0 || goal_side_ == side;
    // A negative goal_side_ follows both sides. With goal_level_ 1, next passes over statements at
    // nest 2 or 3 and stops at the first one at 1 or 0.
    if ((goal_ == Goal::step && followed) ||
        (goal_ == Goal::next && followed && ctx.programs.run.nest_level <= goal_level_)) {
        // Noted so that a breakpoint on the same line does not stop again at the line's next
        // statement.
        last_line_[s] = line_at(side, ctx.programs.run.position);
        stop(StopKind::statement, side);
        return;
    }
    if (!has_line_breaks_) return;
    const int line = line_at(side, ctx.programs.run.position);
    // A line breakpoint stops on entering a line: three statements in a row on one line stop once,
    // and a jump that stays within the line does not stop again.
    const bool new_line = line != last_line_[s];
    last_line_[s] = line;
    if (new_line && line_break_hit(ctx, side, line)) stop(StopKind::statement, side);
}

// Picks the byte reader when something has to be followed by statements, and the decoded program
// otherwise. It must be called again after a change to the goal, breakpoints, edits or reaching_,
// which is why stop() does so after the commands.
void DebugSession::choose_reader() {
    if (sim_ == nullptr) return;
    // Ordinals from 0 up name statements, which only a run followed by statements can count.
    const bool mid_run_edits = std::any_of(edits_.begin(), edits_.end(), [](const Edit& e) { return e.ordinal >= 0; });
    const bool statements = goal_ == Goal::step || goal_ == Goal::next || goal_ == Goal::finish ||
                            (has_line_breaks_ && lines_reached_ && !silent_) ||
                            has_watches_ || mid_run_edits || reaching_.has_value();
    sim_->context().programs.reader = statements ? ProgramReader::bytes : ProgramReader::decoded;
}

// To be called after each change to breaks_. The flags save a search at every statement, and the
// new version makes the next run that wants probes lay them afresh.
void DebugSession::note_breaks() {
    ++breaks_version_;
    lines_reached_ = false;
    has_line_breaks_ = std::any_of(breaks_.begin(), breaks_.end(),
                                   [](const Breakpoint& b) { return b.enabled && b.kind == Breakpoint::Kind::line; });
    has_watches_ = std::any_of(breaks_.begin(), breaks_.end(),
                               [](const Breakpoint& b) { return b.enabled && b.kind == Breakpoint::Kind::watch; });
    has_after_run_breaks_ = std::any_of(breaks_.begin(), breaks_.end(),
                                        [](const Breakpoint& b) { return b.enabled && b.kind == Breakpoint::Kind::after_run; });
}

// Callers ask this last, once the side, line and condition match, so only such hits are counted.
// With ignore at 2 the first two pass and the third stops, with hits at 3.
bool DebugSession::counts_as_stop(Breakpoint& b, int) {
    ++b.hits;
    if (b.ignore > 0) {
        --b.ignore;
        return false;
    }
    return true;
}

void DebugSession::forget_temporary(int id) {
    const auto it = std::find_if(breaks_.begin(), breaks_.end(), [&](const Breakpoint& b) { return b.id == id; });
    if (it == breaks_.end() || !it->temporary) return;
    out_ << "temporary breakpoint " << id << " deleted\n";
    // Erasing invalidates references into breaks_. Callers therefore print what they need first
    // and return right after this call, without continuing their loop.
    breaks_.erase(it);
    note_breaks();
}

// The first breakpoint in the list that counts as a stop ends the search, so later ones on the
// same line do not count a hit. A condition that cannot be evaluated is taken as not met.
bool DebugSession::line_break_hit(Context&, int side, int line) {
    for (Breakpoint& b : breaks_) {
        if (!b.enabled || b.kind != Breakpoint::Kind::line || b.line != line || (b.side >= 0 && b.side != side)) continue;
        if (b.condition) {
            const Value v = evaluate_for(side, *b.condition);
            if (!v.ok || !is_true(v.value)) continue;
        }
        if (!counts_as_stop(b, side)) continue;
        out_ << (b.temporary ? "temporary breakpoint " : "breakpoint ") << b.id << ", " << side_word(side) << ":" << line
             << (b.condition ? " if " + b.condition->text : "") << "\n";
        forget_temporary(b.id);
        return true;
    }
    return false;
}

bool DebugSession::watch_hit(Context& ctx, int side, uint32_t changed_by) {
    const auto s = static_cast<size_t>(side);
    for (Breakpoint& b : breaks_) {
        if (!b.enabled || b.kind != Breakpoint::Kind::watch || (b.side >= 0 && b.side != side)) continue;
        const TracedVariable& v = *b.variable;
        const int16_t now = value_in_run(ctx, side, v);
        const int16_t was = b.seen[s];
        if (now == was) continue;
        // Updated before the filters, so a change that was passed over is not reported later:
        // after 3 to 5 in quiet play, a change to 6 reads "from 5 to 6".
        b.seen[s] = now;
        if (silent_ || reaching_) continue;
        if (b.value) {
            const Value want = evaluate_for(side, *b.value);
            if (!want.ok || want.value != now) continue;
        }
        if (b.condition) {
            const Value holds = evaluate_for(side, *b.condition);
            if (!holds.ok || !is_true(holds.value)) continue;
        }
        if (!counts_as_stop(b, side)) continue;
        out_ << (b.temporary ? "temporary watchpoint " : "watchpoint ") << b.id << ", " << side_word(side) << " " << v.name
             << " changed from " << was << " to " << now
             << (changed_by == kSomewhereInRun ? std::string(" in the run") : " on line " + std::to_string(line_at(side, changed_by)))
             << "\n";
        forget_temporary(b.id);
        // Watches later in the list keep their old seen value, so their change is met at the next
        // check in the same run.
        return true;
    }
    return false;
}

bool DebugSession::after_run_break_hit(int side) {
    for (Breakpoint& b : breaks_) {
        if (!b.enabled || b.kind != Breakpoint::Kind::after_run || (b.side >= 0 && b.side != side)) continue;
        const Value v = evaluate_for(side, *b.condition);
        if (!v.ok || !is_true(v.value)) continue;
        if (!counts_as_stop(b, side)) continue;
        out_ << (b.temporary ? "temporary breakpoint " : "breakpoint ") << b.id << ", " << side_word(side) << " if "
             << b.condition->text << "\n";
        forget_temporary(b.id);
        return true;
    }
    return false;
}

bool DebugSession::probes_in_place(const Context& ctx, int side) const {
    const Probes& p = probes_[static_cast<size_t>(side)];
    const std::vector<DecodedOp>& ops = ctx.programs.slot[static_cast<size_t>(side)].decoded.ops;
    // The address of the operations stands for the program and the version for the set of
    // breakpoints. An empty list with both matching means the program was scanned and no line was
    // wanted.
    if (p.program != ops.data() || p.version != breaks_version_) return false;
    // A program loaded since in the same place has no probe where the last one was put.
    if (p.saved.empty()) return true;
    const size_t last = p.saved.back().first;
    return last < ops.size() && ops[last].code == DecodedCode::fail && ops[last].kind == kProbeMark;
}

// Takes out the old probes and, if asked, lays new ones. The order matters: if the scan came
// first, a probe would be saved as if it were the program's own operation.
void DebugSession::set_probes(Context& ctx, int side, bool on) {
    const auto s = static_cast<size_t>(side);
    std::vector<DecodedOp>& ops = ctx.programs.slot[s].decoded.ops;
    Probes& p = probes_[s];
    // A program loaded since (a fork, a new play) has none of them in it: nothing to put back.
    const bool loaded_since = p.program != ops.data() ||
                              (!p.saved.empty() && !(p.saved.back().first < ops.size() &&
                                                     ops[p.saved.back().first].code == DecodedCode::fail &&
                                                     ops[p.saved.back().first].kind == kProbeMark));
    if (loaded_since) p.saved.clear();
    for (const auto& [index, op] : p.saved) ops[index] = op;
    p.saved.clear();
    p.program = nullptr;
    if (!on) return;
    p.version = breaks_version_;
    // Set even if no line turns out to be wanted, so probes_in_place does not ask for a new scan
    // at each run.
    p.program = ops.data();
    source_points(side);
    for (size_t i = 0; i < ops.size(); ++i) {
        // An operation that another one reads in place stays.
        if (!dispatched(ops, i)) continue;
        const int line = line_at(side, ops[i].position);
        const bool wanted = std::any_of(breaks_.begin(), breaks_.end(), [&](const Breakpoint& b) {
            return b.enabled && b.kind == Breakpoint::Kind::line && b.line == line && (b.side < 0 || b.side == side);
        });
        if (!wanted) continue;
        // Saved in rising order of index, which lets the last entry serve as the sample when
        // checking whether the probes are still there.
        p.saved.emplace_back(i, ops[i]);
        // The probe keeps the level and position of the operation it replaces. Executing it raises
        // an error at that position, which on_error recognizes by is_probe.
        ops[i] = DecodedOp{DecodedCode::fail, ops[i].level, static_cast<uint8_t>(KordalMessage::not_statement), kProbeMark, 0,
                           ops[i].position};
    }
}

// Tells a probe from a fail operation that belongs to the program: the mark and the position of
// the run must both match. An exact run is ruled out first, so its errors count as the program's
// own.
bool DebugSession::is_probe(const Context& ctx, int side) const {
    const Probes& p = probes_[static_cast<size_t>(side)];
    if (p.saved.empty() || runs_[static_cast<size_t>(side)].exact) return false;
    const std::vector<DecodedOp>& ops = ctx.programs.slot[static_cast<size_t>(side)].decoded.ops;
    const uint32_t at = ctx.programs.run.position;
    return std::any_of(p.saved.begin(), p.saved.end(), [&](const auto& saved) {
        const DecodedOp& op = ops[saved.first];
        return op.code == DecodedCode::fail && op.kind == kProbeMark && op.position == at;
    });
}

// Returns only in a run that was followed by statements. Otherwise it throws to have the tick
// played again: with here() at tick 40 the match goes back to tick 39, and the next step plays the
// run that holds the wanted stop.
void DebugSession::reach_exactly(int side, int ordinal) {
    if (runs_[static_cast<size_t>(side)].exact) return;
    const MatchPoint at = here();
    throw Rewind{MatchPoint{at.round, at.tick - 1}, RunStop{at, side, ordinal}};
}

void DebugSession::after_run(Context& ctx) {
    if (evaluating_) return;
    const int side = ctx.programs.run.current_player;
    const auto s = static_cast<size_t>(side);
    // No statement follows the last one, so its assignment is noted here.
    if (pending_assignment_[s]) note_assignment_done(side);
    in_run_[s] = false;
    RunFrame& f = runs_[s];
    // The other side's run will change the shared variables. This copy is what evaluate_for passes
    // on for a side that is not live.
    f.system = ctx.programs.system;
    f.constants = ctx.programs.constants;
    f.ended = true;
    f.end = ctx.programs.run.position;
    // At full speed with nothing to look for (a goal of statements runs the byte reader).
    if (!f.exact && edits_.empty() && !has_after_run_breaks_ && !has_watches_) return;
    for (const Edit& e : edits_) {
        if (e.ordinal == kAfterRun && e.side == side && e.point == here())
            ctx.programs.slot[s].user[static_cast<size_t>(e.variable)] = e.value;
    }
    // A run at full speed has no current statement position, so the change can only be placed
    // somewhere in the run.
    const bool watched = has_watches_ && watch_hit(ctx, side, f.exact ? statement_at_[s] : kSomewhereInRun);
    if (reaching_) {
        if (reaching_->side == side && reaching_->at == here() && reaching_->ordinal == kRunEnd) {
            reaching_.reset();
            stop(StopKind::run_end, side);
        }
        return;
    }
    if (silent_) return;
    const bool followed = goal_side_ < 0 || goal_side_ == side;
    // The breakpoints are asked last, so they count no hit when something else stops the run
    // anyway. After the rewind below, the branch for reaching_ returns before this test, so the
    // same hit is not counted twice.
    if (watched || ((goal_ == Goal::finish || goal_ == Goal::next) && followed) || after_run_break_hit(side)) {
        reach_exactly(side, kRunEnd);
        stop(StopKind::run_end, side);
    }
}

void DebugSession::on_error(Context& ctx, KordalMessage message) {
    if (evaluating_) return;
    const int side = ctx.programs.run.current_player;
    // Must be tested first, since a probe arrives as an error without being one. lines_reached_
    // survives the replay and selects the byte reader, which then checks line and condition at the
    // statement itself; goal_ travels along because nothing has stopped yet.
    if (is_probe(ctx, side)) {
        lines_reached_ = true;
        throw Rewind{MatchPoint{here().round, here().tick - 1}, RunStop{here(), side, kRunStart}, goal_};
    }
    if (reaching_) {
        if (reaching_->side == side && reaching_->at == here() && reaching_->ordinal == kError) {
            reaching_.reset();
            stop_error_ = message;
            stop(StopKind::error, side);
        }
        return;
    }
    if (silent_) return;
    reach_exactly(side, kError);
    stop_error_ = message;
    stop(StopKind::error, side);
}

void DebugSession::program_output(int side, std::string_view sjis) {
    if (silent_) return;
    // The flag is kept per side between calls: "ab" followed by "c\n" gives one line, "left> abc".
    // Carriage returns are dropped and do not count as a line start.
    auto& at_start = output_at_line_start_[static_cast<size_t>(side)];
    std::string text;
    for (char c : sjis) {
        if (c == '\r') continue;
        if (at_start) text += std::string(side_word(side)) + "> ";
        text += c;
        at_start = c == '\n';
    }
    // Converted in one piece, because a Shift-JIS character can take two bytes and would be torn
    // apart if converted byte by byte.
    out_ << sjis_to_host(text);
    out_.flush();
}

// Shows the place and takes commands. Returning lets the match go on from exactly here, even in
// the middle of a run.
void DebugSession::stop(StopKind kind, int side) {
    stop_kind_ = kind;
    lines_reached_ = false;   // on from here at full speed again, with the probes in
    stop_side_ = kind == StopKind::boundary || kind == StopKind::ended ? -1 : side;
    if (stop_side_ >= 0) last_side_ = stop_side_;
    // Cleared before the commands are read, so that a goal set by one of them holds when the match
    // goes on.
    goal_ = Goal::none;
    // A program line left open is ended first, so the report starts on a line of its own and the
    // next output gets its prefix again.
    for (bool& at_start : output_at_line_start_) {
        if (!at_start) out_ << "\n";
        at_start = true;
    }
    show_stop();
    show_displays();
    read_commands();
    choose_reader();
    out_.flush();   // before the match goes on and writes to the standard streams itself
    // live and shown_tick take a set side to mean that the session stands at a stop, so it must
    // not outlast the prompt.
    stop_side_ = -1;
}

// The side last stopped in; before the first such stop the left one, or the right one if the left
// is human.
int DebugSession::focus_side() const {
    if (last_side_ >= 0) return last_side_;
    return record_.sides[1].info.is_human ? 0 : 1;
}

// The map is built again only when the source or the length of the text differs from the last one
// mapped. line_at reads the stored map without this check, so this has to be called first after a
// program may have changed.
const std::vector<SourcePoint>& DebugSession::source_points(int side) {
    const auto s = static_cast<size_t>(side);
    const ProgramSlot& slot = sim_->context().programs.slot[s];
    if (mapped_source_[s] != slot.source || points_[s].size() != slot.text.size()) {
        mapped_source_[s] = slot.source;
        points_[s] = map_source_points(slot.source, slot.text.size());
    }
    return points_[s];
}

int DebugSession::stop_line(int side) {
    source_points(side);
    return line_at(side, stop_position(side));
}

uint32_t DebugSession::stop_position(int side) const {
    // Once the run has ended, the interpreter's position may belong to the other side, so the one
    // kept in the frame is used.
    const RunFrame& f = runs_[static_cast<size_t>(side)];
    if (f.ended) return f.end;
    return sim_->context().programs.run.position;
}

int DebugSession::line_at(int side, uint32_t at) const {
    const std::vector<SourcePoint>& points = points_[static_cast<size_t>(side)];
    if (at < points.size() && points[at].line > 0) return points[at].line;
    // Steps back to the nearest earlier byte that has a line. With 50 points and position 52 it
    // starts at index 49; if no byte has a line the result is 0.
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
            // Only the characters the table covers are replaced; spaces, line ends and other bytes
            // stay. Capitals from the table are made small by setting bit 0x20.
            if (b >= 0x21 && b <= 0x7E) {
                const char plain = scramble_table[b - 0x21];
                c = plain >= 'A' && plain <= 'Z' ? static_cast<char>(plain | 0x20) : plain;
            }
        }
    }
    std::vector<std::string> lines;
    size_t from = 0;
    // Splits so that line numbers agree with the count of '\n': a source ending in a line end
    // yields a last empty line, and an empty source yields one empty line.
    for (;;) {
        const size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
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

// True while the side's run is in progress or stopped at. Its variables are then read as they are
// now and not from the frame of its last run.
bool DebugSession::live(int side) const {
    const Context& ctx = sim_->context();
    return stop_side_ == side || (ctx.programs.run.current_player == side && in_run_[static_cast<size_t>(side)]);
}

// Failures come back as a Value with ok false and a text, so conditions can treat them as not met
// and displays can print them.
Value DebugSession::evaluate_for(int side, const Expression& e) {
    Context& ctx = sim_->context();
    const auto s = static_cast<size_t>(side);
    if (ctx.programs.slot[s].human || record_.sides[s].info.is_human)
        return Value{false, 0, "the " + std::string(side_word(side)) + " side is a human: it has no program"};
    const bool now = live(side);
    const RunFrame& f = runs_[s];
    // Round 0 marks a frame that no run has filled since the last replay. A frame from an earlier
    // round still allows user variables, but not system variables.
    if (!now && f.round == 0) return Value{false, 0, "the program has not run yet"};
    if (!now && f.round != here().round && reads_system_variables(e.loaded))
        return Value{false, 0, "not set: the " + std::string(side_word(side)) + " program has not run in this round yet"};
    evaluating_ = true;
    Value v = evaluate(ctx, side, e, now, Frame{f.system, f.constants, true});
    evaluating_ = false;
    return v;
}

// Says how far a shown value can be relied on as this run's own; an empty text means there is
// nothing to add.
std::string DebugSession::value_note(int side, const TracedVariable& v) {
    const Context& ctx = sim_->context();
    const auto s = static_cast<size_t>(side);
    const RunFrame& f = runs_[s];
    if (v.kind == TracedVariable::Kind::constant || f.round == 0) return "";
    const ProgramSlot& slot = ctx.programs.slot[s];
    if (live(side)) {
        if (assigned_in_run(f, v, ctx.programs.system, slot.user)) return "";
        if (v.kind == TracedVariable::Kind::user) return f.ended ? "not assigned in this run" : "not assigned in this run yet";
        // Of the system variables only the controls are the program's to write: until it does,
        // they hold what the other side set in the tick before.
        if (v.index != sv_bk && v.index != sv_re && v.index != sv_di) return "";
        return f.ended ? "not assigned in this run: the opponent's last value" : "not assigned yet: the opponent's last value";
    }
    if (v.kind != TracedVariable::Kind::system) return "";
    return "as the run of tick " + std::to_string(f.tick) + " left it";
}

void DebugSession::show_displays() {
    for (size_t i = 0; i < displays_.size(); ++i) {
        const Display& d = displays_[i];
        // A display without a side of its own follows the side of the stop, and at a boundary the
        // side in focus.
        const int side = d.side >= 0 ? d.side : (stop_side_ >= 0 ? stop_side_ : focus_side());
        const Value v = evaluate_for(side, d.expression);
        out_ << i + 1 << ": " << side_word(side) << " " << d.expression.text << " = ";
        if (!v.ok) {
            out_ << "(" << v.error << ")\n";
            continue;
        }
        out_ << v.value;
        // Only a display that is a plain variable name gets a note; a compound expression has no
        // single origin to tell.
        const std::optional<TracedVariable> var = variable_named(d.expression.text);
        const std::string note = var ? value_note(side, *var) : "";
        out_ << (note.empty() ? "" : "   (" + note + ")") << "\n";
    }
}

void DebugSession::show_stop() {
    const Context& ctx = sim_->context();
    const MatchPoint p = here();
    const int tick = shown_tick();
    if (stop_kind_ == StopKind::boundary) {
        out_ << "round " << p.round << ", tick " << tick << (tick == 0 ? " (the round is set up)" : "") << ", score "
             << int{ctx.match.score[1]} << "-" << int{ctx.match.score[0]} << "\n";
        return;
    }
    if (stop_kind_ == StopKind::ended) {
        if (dead_) {
            const InterpreterState& run = ctx.programs.run;
            const ProgramSlot& slot = ctx.programs.slot[run.current_player];
            // The byte where the run ended tells the two endings apart: ':' is the program ending
            // the match itself, anything else an error.
            const bool dump = run.position < slot.text.size() && slot.text[run.position] == ':';
            out_ << "the match has ended: the " << side_word(run.current_player) << " program "
                 << (dump ? "ended it with \":\"" : "raised an error") << " in round " << p.round << ", tick " << tick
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
    // Also brings the source map up to date, which the lines below depend on.
    const int line = stop_line(side);
    const InterpreterState& run = ctx.programs.run;
    const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(side)];
    out_ << side_word(side) << " " << program_name(side) << ":" << line << ", round " << p.round << ", tick " << tick;
    if (stop_kind_ == StopKind::run_end) out_ << ", the run has ended\n";
    else out_ << ", nest " << int{run.nest_level} << "\n";
    if (stop_kind_ == StopKind::error && stop_error_) {
        out_ << "error: " << message_text_both(*stop_error_) << "\n";
        out_ << "internal variable = " << slot.internal[run.nest_level] << ", nest = " << int{run.nest_level} << "\n";
    }
    show_source_line(side, line, stop_position(side));
}

void DebugSession::show_source_line(int side, int line, uint32_t position) {
    const ProgramSlot& slot = sim_->context().programs.slot[static_cast<size_t>(side)];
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
    // A line found by stepping back in line_at has no byte of its own at this position, so it is
    // shown without a caret.
    if (position < points.size() && points[position].line == line) {
        const size_t column = shown_column(text, points[position].offset - line_start);
        out_ << std::string(std::to_string(line).size() + 2, ' ') << " | " << std::string(column, ' ') << "^\n";
    }
}

}  // namespace k2::lab
