// A stored match played again from its record, in a context of its own, one step at a time:
// into the next round, one tick, or the end of the round in play. Between steps the whole match
// state (bodies, controls, programs and their variables, match counters, the round's history)
// is in context(), and the run goes on from there with the next step. The record's program
// switches take effect at their tick; more can be added before that tick is reached (a fork).
//
// The run is the match engine's own: start_match and start_round, the tick loop's run_tick,
// count_round. Only what needs a person at the keyboard is left out: the count-down (a round the
// record says was broken off before its first tick is suspended again), the replays offered
// between rounds, the result screen and the summary line.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "kordal/run_observer.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"

#include "match/match_record.hpp"

namespace k2 {

struct Context;

enum class ResimPhase : uint8_t {
    between_rounds,   // before the first round or after a round was counted
    in_round,         // a round is in play; tick() ticks of it have run
    over,             // the match has ended
};

// Where a run goes past the rounds its record stores.
enum class PastRecord : uint8_t {
    // On by the match's rules (a fork, the debugger), which end every normal match within
    // max_round rounds; a never-ending match, which only a break ends, is broken off where its
    // record ends (a round suspended at its start), unless the record stores no round at all (a
    // match's start, played from here).
    play_on,
    // Nowhere: the record's rounds exactly, then the run stops (a stored match checked, traced
    // or drawn); cut_off() tells whether the rules would have gone on.
    stop,
};

struct ResimOptions {
    bool replay_log = false;          // append every round to k2replay.txt, as output_replay does
    MatchRecord* sink = nullptr;      // keep the match as it plays again (with its switches) here
    // Called with the fresh context before the match starts: a caller that shows or draws the
    // match sets up its screen here.
    std::function<void(Context&)> prepare;
    PastRecord past_record = PastRecord::play_on;
    // A program error ends the run with ProgramExit (code 1) but without the game's report on the
    // standard error stream; the sink keeps the error all the same. Not with a prepare that sets
    // its own run observer.
    bool quiet_errors = false;
};

class Resimulation {
   public:
    // Sets the context up from the record and starts the match. A program that does not load
    // ends through the program's error path (ProgramExit).
    explicit Resimulation(const MatchRecord& record, ResimOptions options = {});
    ~Resimulation();
    Resimulation(const Resimulation&) = delete;
    Resimulation& operator=(const Resimulation&) = delete;

    Context& context() { return *ctx_; }
    const MatchRecord& record() const { return record_; }
    ResimPhase phase() const { return phase_; }
    int round() const;        // number of the round in play or last played, 0 before the first
    int tick() const;         // ticks run in the round in play (nc after them)

    // One step; false once the match is over.
    bool step();
    // Steps until round `round` has run `tick` ticks (tick 0: the round has just been set up).
    // False when the match ends (or that round ends) before: the run then stands where it ended.
    bool run_to(int round, int tick);
    // Steps to the end of the round in play (its end shown, not yet counted).
    void run_to_round_end();
    void run_to_end();

    // Whether the run stopped at the end of the record's rounds while the match's rules would
    // have gone on with another round.
    bool cut_off() const { return cut_off_; }

    // From the point reached on, `side` plays `program` (user variables cleared unless kept).
    void switch_program(int side, const SideRecord& program, bool keep_variables);

   private:
    void apply_switches();
    void finish();

    MatchRecord record_;               // a copy: the tape reads it while the caller's may go
    ResimOptions options_;
    std::unique_ptr<Context> ctx_;
    ResimPhase phase_ = ResimPhase::between_rounds;
    bool round_ticks_done_ = false;    // the round's last tick ran; its end not yet counted
    size_t next_switch_ = 0;
    bool cut_off_ = false;
    // Ends a run at its error before the report (quiet_errors).
    class QuietErrors : public RunObserver {
        void before_statement(Context&) override {}
        void after_run(Context&) override {}
        void on_error(Context&, KordalMessage) override { throw ProgramExit{1, ExitPath::orderly}; }
    } quiet_errors_;
};

// A program output sink that writes to the machine's console only, not to the host's streams.
void console_only_output(Context& ctx, HostStream stream, std::string_view bytes);

// Loads a side's program into the context (user variables cleared).
void load_side_program(Context& ctx, int side, const SideRecord& program);

}  // namespace k2
