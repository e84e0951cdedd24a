// The debugger's session: a match played again from its record in a context of its own, with
// the session watching every run of the two programs. It stops where it is asked to (a
// statement, the end of a run, the end of a tick, a breakpoint, an error) and reads commands
// there; going back is playing the match again from its start to the point asked for, with the
// session's own changes (set, fork) made again where they were made.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kordal/run_observer.hpp"
#include "kordal/source_map.hpp"
#include "match/match_record.hpp"
#include "match/resimulation.hpp"
#include "tools/lab/debug_eval.hpp"

namespace k2::lab {

class LineReader;

// A point of the match between ticks: round `round` has run `tick` ticks.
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
    void before_statement(Context& ctx) override;
    void after_run(Context& ctx) override;
    void on_error(Context& ctx, KordalMessage message) override;

    // Program output of the match in play, shown with the side that wrote it.
    void program_output(int side, std::string_view sjis);

    // Whether the match has ended (by its rules, an error or ":"); the match as played so far.
    bool finished() const { return over_ || dead_; }
    const MatchRecord& played() const { return sink_; }
    // The round and tick the match stands at (inside a tick: that tick).
    MatchPoint position() const { return here(); }

private:
    friend struct DebugCommands;

    enum class Goal : uint8_t { none, step, next, finish, cont, until };
    enum class StopKind : uint8_t { boundary, statement, run_end, error, ended };

    struct Breakpoint {
        int id = 0;
        int side = -1;                     // -1 either program
        int line = 0;                      // a line breakpoint when > 0
        std::optional<Expression> condition;   // a condition breakpoint, tested after each run
        int hits = 0;
    };
    struct Display {
        int side = -1;                     // -1 the side of the stop
        Expression expression;
    };
    // A user variable changed by set, made again when the match is played again.
    static constexpr int kBetweenTicks = -1;
    static constexpr int kAfterRun = -2;
    struct Edit {
        MatchPoint point;
        int side = 0;
        int ordinal = -1;                  // the statement of that side's run; kBetweenTicks, kAfterRun
        int variable = 0;                  // index into the user variables
        int16_t value = 0;
    };
    // Thrown from a command to leave the match where it stands and play it again to `target`.
    struct Rewind {
        MatchPoint target;
    };
    struct Quit {};
    // A fork asked for inside a run: made at the end of the tick before, after going back there.
    struct PendingFork {
        int side = 0;
        SideRecord program;
        bool keep_variables = false;
    };

    // Commands read at a stop until one of them runs the match on.
    void read_commands();
    // Plays on from the command loop's stop until the goal or a breakpoint stops it.
    void play_on();
    // A fresh play of the session's match, run without stops to `target`.
    void replay_to(MatchPoint target);

    void stop(StopKind kind, int side);
    void show_stop();
    void show_displays();
    bool line_break_hit(int side, int line);
    void apply_edits_between_ticks();
    void apply_pending_fork();
    void note_breaks();
    // Statements are seen through the byte reader only: it runs the programs while a step, a
    // line breakpoint or a change made inside a run needs them, the decoded form otherwise.
    void choose_reader();
    // The match up to the round in play, as a match file keeps it: the round in play is broken
    // off at its start, so that the file plays again to the same end.
    MatchRecord match_so_far();

    // The program frame of a stop: the live one during a run, else the side's last frame.
    Value evaluate_for(int side, const Expression& e);
    int focus_side() const;
    int stop_line(int side);
    // The line of a position of the side's text, from the map source_points made last.
    int line_at(int side, uint32_t position) const;
    const std::vector<SourcePoint>& source_points(int side);
    std::vector<std::string> source_lines(int side);
    std::string program_name(int side) const;
    MatchPoint here() const;

    MatchRecord record_;                   // the match with the session's forks as switches
    LineReader& input_;
    std::ostream& out_;
    std::unique_ptr<Resimulation> sim_;
    MatchRecord sink_;                     // the match as the current play has gone so far
    std::vector<Breakpoint> breaks_;
    std::vector<Display> displays_;
    std::vector<Edit> edits_;
    int next_break_id_ = 1;
    bool has_line_breaks_ = false;         // a line breakpoint is set: statements look up their line
    bool changed_ = false;                 // set was used
    std::optional<PendingFork> pending_fork_;

    Goal goal_ = Goal::none;
    int goal_side_ = -1;                   // the side step and finish follow; -1 either
    MatchPoint until_{};
    bool silent_ = false;                  // playing to a point: no stops, no output
    bool evaluating_ = false;

    StopKind stop_kind_ = StopKind::boundary;
    int stop_side_ = -1;                   // the side whose run is stopped in; -1 between ticks
    int last_side_ = -1;                   // the side of the last stop inside a run
    std::optional<KordalMessage> stop_error_;
    bool dead_ = false;                    // the match ended by an error or ":"; only going back helps
    bool over_ = false;                    // the match has ended
    int exit_code_ = 0;

    std::array<bool, 2> in_run_{};
    std::array<int, 2> ordinal_{};
    std::array<int, 2> last_line_{};
    std::array<Frame, 2> frames_{};
    std::array<bool, 2> output_at_line_start_{true, true};
    std::array<std::vector<uint8_t>, 2> mapped_source_{};
    std::array<std::vector<SourcePoint>, 2> points_{};
};

}  // namespace k2::lab
