/*
 * Plays a stored match again in a Context of its own through a small state machine. Between rounds
 * a step either ends the match or sets up the next round; within a round each step runs one tick
 * until the tick loop reports its end, and one more step counts the round. The constructor has to
 * load settings, tables and programs before start_match, and put the record's seed in place before
 * the tape starts. Program switches wait behind a cursor into the record's list and are loaded
 * when the run reaches their round and tick.
 */
#include "match/resimulation.hpp"

#include <span>

#include "kordal/loader.hpp"
#include "match/display.hpp"
#include "match/history.hpp"
#include "match/match_tape.hpp"
#include "match/physics.hpp"
#include "match/play_settings.hpp"
#include "arith/random.hpp"
#include "match/rules.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/machine/console.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

// The fixed values come after apply_play_settings, so they hold whatever the record's settings put
// there.
void apply_settings(Settings& s, const PlaySettings& p, const ResimOptions& options) {
    apply_play_settings(s, p);
    s.sudden_exec = 1;           // no waits for a key
    s.replay_case = 2;           // off
    s.output_replay = options.replay_log ? 1 : 0;
    s.output_result = false;
}

}  // namespace

// A program's output statements write to the machine's console as in the game, but not to the
// host's streams: the match played again is silent.
void console_only_output(Context& ctx, HostStream, std::string_view bytes) { console_write(ctx.machine, bytes); }

// A built-in program is passed with the flag true and no name, any other with its recorded name.
// The span is only a view, so `program` must live at least through the call.
void load_side_program(Context& ctx, int side, const SideRecord& program) {
    const std::span<const uint8_t> source(program.source);
    if (program.builtin) load_program_source(ctx, side, source, true, std::nullopt);
    else load_program_source(ctx, side, source, false, program.program_name);
}

Resimulation::Resimulation(const MatchRecord& record, ResimOptions options)
    : record_(record), options_(options), ctx_(std::make_unique<Context>()) {
    Context& ctx = *ctx_;
    apply_settings(ctx.settings, record_.settings, options_);
    // With no recorded round the fast mode starts at 1; otherwise step() sets it again from the
    // record before each stored round.
    ctx.settings.fast_mode = record_.rounds.empty() ? 1 : record_.rounds.front().fast_mode;
    ctx.files = host_files_from_process();   // the position log goes to the current directory
    build_distance_tables(ctx.physics.distance);
    ctx.programs.output = console_only_output;
    for (int side = 0; side < 2; ++side) {
        const SideRecord& s = record_.sides[static_cast<size_t>(side)];
        ctx.players[static_cast<size_t>(side)] = s.info;
        if (!s.info.is_human) load_side_program(ctx, side, s);
    }
    // Runs once the programs are loaded but before start_match. It also precedes the quiet_errors
    // test, so a run observer installed here is found there and kept.
    if (options_.prepare) options_.prepare(ctx);
    if (options_.quiet_errors && ctx.programs.run.observer == nullptr) ctx.programs.run.observer = &quiet_errors_;
    restore_carried_state(ctx, record_.carried);
    // The tape holds the address of the member copy, which therefore has to stay in place as long
    // as the context; the deleted copy operations see to that.
    ctx.tape.source = &record_;
    ctx.tape.sink = options_.sink;
    start_match(ctx);
    // Set after start_match, so the record's seed is the one in force when the tape and the first
    // round begin, whatever start_match left there.
    ctx.match.seed = record_.seed;
    seed_random(ctx.random, record_.seed);
    tape_match_start(ctx);
    if (options_.sink != nullptr) {
        options_.sink->date = record_.date;
        options_.sink->switches = record_.switches;
    }
    draw_score(ctx);
}

Resimulation::~Resimulation() = default;

int Resimulation::round() const { return ctx_->match.round_number; }

int Resimulation::tick() const { return phase_ == ResimPhase::in_round ? static_cast<int>(ctx_->tape.tick) : 0; }

// Stops at the first switch not yet due, so the list must be ordered by round and tick. At round
// 3, tick 120, entries for (2,500) and (3,120) are loaded, while (3,121) waits and holds back all
// behind it.
void Resimulation::apply_switches() {
    const std::vector<ProgramSwitch>& switches = record_.switches;
    while (next_switch_ < switches.size()) {
        const ProgramSwitch& s = switches[next_switch_];
        const bool due = s.round < round() || (s.round == round() && s.tick <= tick());
        if (!due) return;
        Context& ctx = *ctx_;
        ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(s.side)];
        // A copy, taken before loading because load_side_program clears the user variables.
        const auto kept = slot.user;
        load_side_program(ctx, s.side, s.program);
        if (s.keep_variables) slot.user = kept;
        ++next_switch_;
    }
}

void Resimulation::switch_program(int side, const SideRecord& program, bool keep_variables) {
    ProgramSwitch s;
    // Before the first round round() is 0, so the switch is stamped round 1, tick 0, and stays
    // pending until step() has set that round up. During a round it bears the present tick and is
    // due at once.
    s.round = round() < 1 ? 1 : round();
    s.tick = tick();
    s.side = side;
    s.keep_variables = keep_variables;
    s.program = program;
    s.program.info = PlayerInfo{};
    // Inserted at the cursor: behind the switches already applied and ahead of those still to
    // come, which keeps the list in order.
    record_.switches.insert(record_.switches.begin() + static_cast<std::ptrdiff_t>(next_switch_), s);
    if (options_.sink != nullptr) options_.sink->switches = record_.switches;
    apply_switches();
    // A program that reads vs from here on: the counts are kept (the ones before were the record's).
    if (options_.sink != nullptr && reads_retraces(ctx_->programs.slot[static_cast<size_t>(side)].text))
        options_.sink->retraces_kept = true;
}

void Resimulation::finish() {
    Context& ctx = *ctx_;
    tape_match_end(ctx);
    phase_ = ResimPhase::over;
}

// Makes one transition per call: a round in which run_tick is called 500 times takes 502 steps,
// one to set up and one to count. False means the match is over, and further calls change nothing.
bool Resimulation::step() {
    Context& ctx = *ctx_;
    switch (phase_) {
        case ResimPhase::over:
            return false;
        case ResimPhase::between_rounds: {
            if (!match_goes_on(ctx)) {
                finish();
                return false;
            }
            // The number of rounds so far is also the index of the next one: after three rounds,
            // rounds[3] is the fourth, and a record of three is used up.
            const size_t next = static_cast<size_t>(ctx.match.round_number);
            const bool never_ends = ctx.settings.game_type != 1;
            if (next >= record_.rounds.size() &&
                (options_.past_record == PastRecord::stop || (never_ends && !record_.rounds.empty()))) {
                cut_off_ = true;
                if (options_.past_record == PastRecord::play_on) {
                    // Broken off where its record was, as a break ends it: a round suspended at
                    // its start, so that the match kept replays to the same end.
                    start_round(ctx);
                    tape_round_start(ctx);
                    ctx.match.round_result = round_suspended;
                    tape_round_end(ctx, true);
                }
                finish();
                return false;
            }
            if (next < record_.rounds.size()) ctx.settings.fast_mode = record_.rounds[next].fast_mode;
            start_round(ctx);
            tape_round_start(ctx);
            if (tape_suspends_round(ctx)) {
                ctx.match.round_result = round_suspended;
                tape_round_end(ctx, true);
                finish();
                return false;
            }
            begin_round_ticks(ctx);
            phase_ = ResimPhase::in_round;
            round_ticks_done_ = false;
            // Loads switches stamped tick 0 before the round's first run_tick.
            apply_switches();
            return true;
        }
        case ResimPhase::in_round:
            if (!round_ticks_done_) {
                bool more = false;
                try {
                    more = run_tick(ctx);
                } catch (const ProgramExit&) {
                    // The error is noted on the tape before it travels on to the caller; the phase
                    // stays in_round.
                    tape_program_error(ctx);
                    throw;
                }
                if (!more) {
                    // The round is closed but not counted until the next step, which lets
                    // run_to_round_end() stop with its end still in the context.
                    end_round_ticks(ctx);
                    round_ticks_done_ = true;
                }
                apply_switches();
                return true;
            }
            phase_ = ResimPhase::between_rounds;
            if (!count_round(ctx, false)) {
                finish();
                return false;
            }
            return true;
    }
    return false;
}

// Tests the position before stepping and never goes back: standing at tick 200 of the wanted round
// and asked for tick 150, it returns false without a step.
bool Resimulation::run_to(int round_wanted, int tick_wanted) {
    for (;;) {
        if (phase_ == ResimPhase::in_round && round() == round_wanted && tick() >= tick_wanted) return tick() == tick_wanted;
        if (phase_ == ResimPhase::in_round && round() == round_wanted && round_ticks_done_) return false;
        if (round() > round_wanted) return false;
        if (!step()) return false;
    }
}

void Resimulation::run_to_round_end() {
    while (phase_ == ResimPhase::in_round && !round_ticks_done_) step();
}

void Resimulation::run_to_end() {
    while (step()) {
    }
}

}  // namespace k2
