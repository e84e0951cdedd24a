// The debugger's session: a match played again from its record in a context of its own, with
// the session watching every run of the two programs. It stops where it is asked to (a
// statement, the end of a run, between ticks, a breakpoint, a watchpoint, an error) and reads
// commands there; going back is playing the match again from its start to the point asked for,
// with the session's own changes (set, fork) made again where they were made.
//
// Ticks are named as the programs count them: the run of tick T is the one that sees nc = T, and
// "round R, tick T" between ticks is the match just before tick T runs (T ticks of the round
// have run). The resimulation counts ticks run, so inside the run of tick T it stands at T + 1.
//
// A stop inside a run always shows the run as the byte reader follows it, statement by
// statement: a stop found while the programs ran at full speed (the decoded form) is reached
// again by playing the match again to the tick before and that tick through the byte reader.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kordal/decoded.hpp"
#include "kordal/run_observer.hpp"
#include "kordal/source_map.hpp"
#include "match/match_record.hpp"
#include "match/resimulation.hpp"
#include "tools/lab/debug_eval.hpp"
#include "tools/lab/debug_values.hpp"

namespace k2::lab {

class LineReader;

// A point of the match between ticks: round `round` has run `tick` ticks, so that the next tick
// to run is tick `tick`.
struct MatchPoint {
    int round = 1;
    int tick = 0;
    bool operator==(const MatchPoint&) const = default;
    auto operator<=>(const MatchPoint&) const = default;
};

class DebugSession : public RunObserver {
public:
    DebugSession(MatchRecord record, LineReader& input, std::ostream& out);
    ~DebugSession() override;

    // Goes to `start` (the match's start by default) and reads commands until quit or the end
    // of the input. The exit code of the lab.
    int run(std::optional<MatchPoint> start);

    // RunObserver
    void before_run(Context& ctx) override;
    void before_statement(Context& ctx) override;
    void after_run(Context& ctx) override;
    void on_error(Context& ctx, KordalMessage message) override;

    // Program output of the match in play, shown with the side that wrote it.
    void program_output(int side, std::string_view sjis);

    // Whether the match has ended (by its rules, an error or ":"); the match as played so far.
    bool finished() const { return over_ || dead_; }
    const MatchRecord& played() const { return sink_; }
    // The round and tick the match stands at, counted in ticks run (inside the run of tick T: T + 1).
    MatchPoint position() const { return here(); }

private:
    friend struct DebugCommands;

    enum class Goal : uint8_t { none, step, next, finish, cont, until };
    enum class StopKind : uint8_t { boundary, statement, run_end, error, ended };

    struct Breakpoint {
        enum class Kind : uint8_t { line, after_run, watch };
        int id = 0;
        Kind kind = Kind::line;
        int side = -1;                        // -1 either program
        int line = 0;                         // a line breakpoint's line
        std::optional<TracedVariable> variable;   // a watchpoint's variable
        std::optional<Expression> condition;  // stop only if true; an after_run breakpoint's test
        std::optional<Expression> value;      // a watchpoint's: the value the variable must take
        bool enabled = true;
        bool temporary = false;               // deleted when it stops the match
        int ignore = 0;                       // hits still to pass over
        int hits = 0;
        std::array<int16_t, 2> seen{};        // a watchpoint: the value last seen, per side
    };
    struct Display {
        int side = -1;                        // -1 the side of the stop
        Expression expression;
    };
    // A user variable changed by set, made again when the match is played again.
    static constexpr int kBetweenTicks = -1;
    static constexpr int kAfterRun = -2;
    struct Edit {
        MatchPoint point;
        int side = 0;
        int ordinal = -1;                     // the statement of that side's run; kBetweenTicks, kAfterRun
        int variable = 0;                     // index into the user variables
        int16_t value = 0;
    };
    // A stop inside a run that a play of the match reaches again: the statement `ordinal` of
    // `side`'s run in the tick that stands at `at` (ticks run, that tick included), the "@" that
    // ends the run (kAtEnd), its end (kRunEnd) or its error (kError).
    static constexpr int kAtEnd = -1;
    static constexpr int kRunEnd = -2;
    static constexpr int kError = -3;
    static constexpr int kRunStart = -4;       // the run's start, where a resumed play goes on quietly
    struct RunStop {
        MatchPoint at;
        int side = 0;
        int ordinal = 0;
    };
    // Thrown from a command (or a stop found at full speed) to leave the match where it stands
    // and play it again to `target`, or on into the run stop `inside` of the tick after it.
    struct Rewind {
        MatchPoint target;
        std::optional<RunStop> inside = std::nullopt;
        Goal resume = Goal::none;             // else none: go on to this goal from `target` (no stop there)
    };
    struct Quit {};
    // A fork asked for inside a run: made at the end of the tick before, after going back there.
    struct PendingFork {
        int side = 0;
        SideRecord program;
        bool keep_variables = false;
    };
    // What the statements of the run in progress were, for reverse-next.
    struct Trail {
        std::vector<uint8_t> levels;          // the nest level of each statement, by ordinal
    };

    // Commands read at a stop until one of them runs the match on.
    void read_commands();
    // Plays on from the command loop's stop until the goal or a breakpoint stops it.
    void play_on();
    // A fresh play of the session's match, run without stops to `target`.
    void replay_to(MatchPoint target);

    void stop(StopKind kind, int side);
    void show_stop();
    // A source line with a "^" under the byte of `position` when it lies on that line.
    void show_source_line(int side, int line, uint32_t position);
    void show_displays();
    bool line_break_hit(Context& ctx, int side, int line);
    bool after_run_break_hit(int side);
    // Whether a watched variable of `side` changed since it was last seen (by the statement at
    // `changed_by`) in a way that stops the match; only notes the new values when silent.
    bool watch_hit(Context& ctx, int side, uint32_t changed_by);
    // Whether a hit of `b` stops the match (its condition holds and no ignore count is left);
    // counts the hit.
    bool counts_as_stop(Breakpoint& b, int side);
    void forget_temporary(int id);
    // A stop found inside a run that was not followed statement by statement: played again so
    // that the byte reader reaches it. Throws Rewind; returns when the run was followed.
    void reach_exactly(int side, int ordinal);
    // Line breakpoints at full speed: while the programs run decoded, the operations of every line
    // with an enabled line breakpoint are replaced by `fail` operations marked as probes, which
    // cost nothing until one runs. The first that runs ends the decoded play: the match is played
    // again to the tick before and on through the byte reader, which finds the breakpoint itself
    // (its condition, its first statement on the line). `on` puts the probes into `side`'s
    // decoded program or takes them out.
    void set_probes(Context& ctx, int side, bool on);
    bool is_probe(const Context& ctx, int side) const;
    // Whether `side`'s probes are in its decoded program as the breakpoints want them.
    bool probes_in_place(const Context& ctx, int side) const;
    void apply_edits_between_ticks();
    void apply_pending_fork();
    void note_breaks();
    // Statements are seen through the byte reader only: it runs the programs while a step, a
    // line breakpoint, a watchpoint or a change made inside a run needs them, the decoded form
    // otherwise.
    void choose_reader();
    // The match up to the round in play, as a match file keeps it: the round in play is broken
    // off at its start, so that the file plays again to the same end.
    MatchRecord match_so_far();
    // The assignment the statement at the run's position makes, worked out before it runs: the
    // variable, or nullopt when it is no assignment (or its subscript cannot be worked out).
    std::optional<TracedVariable> assignment_target(Context& ctx, int side);
    void note_assignment_done(int side);

    // The program frame of a stop: the live one during a run, else the side's last run's frame.
    Value evaluate_for(int side, const Expression& e);
    // What to say after a value of `side` that is not the run's own work; "" when it is.
    std::string value_note(int side, const TracedVariable& v);
    // Whether `side`'s run is the one in progress at this stop.
    bool live(int side) const;
    int focus_side() const;
    int stop_line(int side);
    // Where the stop stands in the side's text: the statement, the error, or the "@" that ended the run.
    uint32_t stop_position(int side) const;
    // The line of a position of the side's text, from the map source_points made last.
    int line_at(int side, uint32_t position) const;
    const std::vector<SourcePoint>& source_points(int side);
    std::vector<std::string> source_lines(int side);
    std::string program_name(int side) const;
    MatchPoint here() const;
    // The tick a stop names: the run's tick inside a tick, the next tick between ticks.
    int shown_tick() const;
    // The ticks round `round` ran its programs in, as far as this play knows (-1 unknown).
    int round_ticks(int round) const;

    MatchRecord record_;                      // the match with the session's forks as switches
    LineReader& input_;
    std::ostream& out_;
    std::unique_ptr<Resimulation> sim_;
    MatchRecord sink_;                        // the match as the current play has gone so far
    std::vector<Breakpoint> breaks_;
    std::vector<Display> displays_;
    std::vector<Edit> edits_;
    int next_break_id_ = 1;
    bool has_line_breaks_ = false;            // an enabled line breakpoint: statements look up their line
    bool has_watches_ = false;                // an enabled watchpoint: statements are followed
    bool has_after_run_breaks_ = false;       // an enabled condition breakpoint: tested after each run
    bool lines_reached_ = false;              // a probe ran since the last stop: the byte reader finds the line
    int breaks_version_ = 0;                  // counts the changes of the breakpoints
    struct Probes {
        std::vector<std::pair<size_t, DecodedOp>> saved;   // the operations replaced, by index
        int version = -1;                                  // breaks_version_ they were made for
        const DecodedOp* program = nullptr;                // the operations they were made in
    };
    std::array<Probes, 2> probes_{};
    bool changed_ = false;                    // set was used
    std::optional<PendingFork> pending_fork_;

    Goal goal_ = Goal::none;
    int goal_side_ = -1;                      // the side step, next and finish follow; -1 either
    int goal_level_ = 0;                      // next: the nest level to come back to
    MatchPoint until_{};
    bool silent_ = false;                     // playing to a point: no stops, no output
    bool evaluating_ = false;
    std::optional<RunStop> reaching_;         // playing on to this stop inside a run, silently

    StopKind stop_kind_ = StopKind::boundary;
    int stop_side_ = -1;                      // the side whose run is stopped in; -1 between ticks
    int last_side_ = -1;                      // the side of the last stop inside a run
    std::optional<KordalMessage> stop_error_;
    bool dead_ = false;                       // the match ended by an error or ":"; only going back helps
    bool over_ = false;                       // the match has ended
    int exit_code_ = 0;

    std::array<bool, 2> in_run_{};
    std::array<int, 2> ordinal_{};
    std::array<int, 2> last_line_{};
    std::array<uint32_t, 2> statement_at_{};  // the position of the statement in progress
    std::array<RunFrame, 2> runs_{};          // the run in progress, or the last one
    std::array<Trail, 2> trails_{};
    std::array<std::optional<TracedVariable>, 2> pending_assignment_{};
    std::array<bool, 2> output_at_line_start_{true, true};
    std::array<std::vector<uint8_t>, 2> mapped_source_{};
    std::array<std::vector<SourcePoint>, 2> points_{};
};

}  // namespace k2::lab
