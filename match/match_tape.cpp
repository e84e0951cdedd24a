/*
 * Records a match as it is played and, when a recorded one is the source, feeds its keys and
 * retrace counts back to the machine. The state sits in ctx.tape: `source` is read, `sink` is
 * written, `pending` gathers the programs' output and `saving` owns a record made here for the
 * saved-matches folder. Calls follow the match: match start, round start, one tape_tick per tick,
 * round end, then match end or program error, either of which writes out a `saving` record. Source
 * and sink may both be set, so a re-run can be recorded too.
 */
#include "match/match_tape.hpp"

#include <cstdio>

#include "arith/wrap16.hpp"
#include "kordal/source_map.hpp"
#include "match/match_file.hpp"
#include "match/play_settings.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/match_host.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string date_text(const LocalDateTime& t) {
    return std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day) + " " + two(t.hour) + ":" + two(t.minute) +
           ":" + two(t.second);
}

// A human's record stops at the player info, leaving source and program name empty. A program
// loaded from a file is named by the slot's path; a built-in, or a slot without a path, falls back
// to the player's file name.
SideRecord side_record(const Context& ctx, int side) {
    SideRecord r;
    r.info = ctx.players[static_cast<size_t>(side)];
    if (r.info.is_human) return r;
    const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(side)];
    r.builtin = slot.builtin;
    r.program_name = slot.builtin || !slot.file_name ? r.info.file_name : *slot.file_name;
    r.source = slot.source;
    return r;
}

// Needs tape.saving to be set. The program paths are rewritten in the record itself before it is
// turned into text. A failed write only leaves a note, so the game carries on.
void save_kept_match(Context& ctx) {
    const std::optional<std::string> dir = saved_matches_dir();
    if (!dir) return;
    MatchRecord& record = *ctx.tape.saving;
    keep_program_paths(record, *dir);
    const NewFileResult saved = write_new_file(*dir, match_file_stem(record), ".k2m", write_match_file(record));
    if (!saved.ok) host_note("korvel2: the match was not saved: " + saved.path_or_error + "\n");
}

}  // namespace

void keep_program_paths(MatchRecord& m, const std::string& folder) {
    for (SideRecord& s : m.sides)
        if (!s.builtin && !s.info.is_human && !s.program_name.empty()) s.program_name = kept_program_path(s.program_name, folder);
    for (ProgramSwitch& sw : m.switches)
        if (!sw.program.builtin && !sw.program.program_name.empty())
            sw.program.program_name = kept_program_path(sw.program.program_name, folder);
}

CarriedState carried_state(const Context& ctx) {
    CarriedState c;
    c.force = ctx.physics.force;
    c.controls = ctx.physics.controls;
    for (size_t side = 0; side < 2; ++side) {
        const PreviousControls& p = ctx.programs.previous_controls[side];
        // restore_carried_state reads these three by index, so the order must stay the same in
        // both.
        c.previous[side] = {p.direction, p.repulsion, p.brake};
    }
    return c;
}

void restore_carried_state(Context& ctx, const CarriedState& c) {
    ctx.physics.force = c.force;
    ctx.physics.controls = c.controls;
    for (size_t side = 0; side < 2; ++side)
        ctx.programs.previous_controls[side] = {c.previous[side][0], c.previous[side][1], c.previous[side][2]};
}

// The marks and prints of the tick last run go into the sink's round, one entry per side.
void flush_output(MatchTape& tape) {
    RunOutput& p = tape.pending;
    if (tape.sink != nullptr && !tape.sink->rounds.empty() && !tape.sink->rounds.back().ticks.empty()) {
        RoundRecord& round = tape.sink->rounds.back();
        // Output belongs to the newest tick already in the round, so the flush has to come before
        // the next tick is pushed: with 5 ticks stored it is filed under tick 4. Output pending
        // while the round has no tick yet is dropped by the clear below.
        const auto tick = static_cast<uint32_t>(round.ticks.size() - 1);
        for (int side = 0; side < 2; ++side) {
            if (p.empty(side)) continue;
            const auto s = static_cast<size_t>(side);
            round.outputs.push_back({tick, side, std::move(p.marks[s]), std::move(p.printed[s]), std::move(p.errors[s])});
        }
    }
    p.clear();
}

void tape_match_start(Context& ctx) {
    MatchTape& tape = ctx.tape;
    tape.round = 0;
    tape.tick = 0;
    tape.pending.clear();
    ctx.programs.kept_output = nullptr;
    // A match is kept on its own account only when the caller neither records nor replays, so
    // re-runs don't fill the folder.
    if (tape.sink == nullptr && tape.source == nullptr && saved_matches_dir()) {
        tape.saving = std::make_shared<MatchRecord>();
        tape.sink = tape.saving.get();
    }
    if (tape.sink == nullptr) return;
    MatchRecord& r = *tape.sink;
    r = MatchRecord{};
    r.date = date_text(local_date_time());
    r.seed = ctx.match.seed;
    r.settings = play_settings_of(ctx.settings);
    r.carried = carried_state(ctx);
    for (int side = 0; side < 2; ++side) {
        r.sides[static_cast<size_t>(side)] = side_record(ctx, side);
        // The loaded text is searched, not the source, since the check looks for a token byte. One
        // program that reads vs is enough to keep the counts for the match.
        if (!r.sides[static_cast<size_t>(side)].info.is_human &&
            reads_retraces(ctx.programs.slot[static_cast<size_t>(side)].text))
            r.retraces_kept = true;
    }
    ctx.programs.kept_output = &tape.pending;
}

void tape_round_start(Context& ctx) {
    MatchTape& tape = ctx.tape;
    // Round numbers count from 1 and the index from 0: round 3 gives 2, and a number of 0 or less
    // gives 0.
    tape.round = static_cast<size_t>(ctx.match.round_number > 0 ? ctx.match.round_number - 1 : 0);
    tape.tick = 0;
    if (tape.sink == nullptr) return;
    RoundRecord round;
    round.fast_mode = ctx.settings.fast_mode;
    tape.sink->rounds.push_back(std::move(round));
}

void tape_tick(Context& ctx) {
    MatchTape& tape = ctx.tape;
    if (tape.source != nullptr) {
        const std::vector<RoundRecord>& rounds = tape.source->rounds;
        const TickInput* input = nullptr;
        if (tape.round < rounds.size() && tape.tick < rounds[tape.round].ticks.size())
            input = &rounds[tape.round].ticks[tape.tick];
        if (input != nullptr) {
            ctx.machine.key_state = input->keys;
            if (tape.source->retraces_kept) ctx.machine.tick_count.store(input->retraces);
        } else {
            // Past the recorded ticks or rounds no key is held, so live keys can't leak into a
            // replay. The retrace count is left as it is.
            ctx.machine.key_state = {};
        }
    }
    tape.tick += 1;
    // Files the previous tick's output before this tick's input is pushed; the inputs stored below
    // are those after any replay, as the programs will see them.
    flush_output(tape);
    if (tape.sink != nullptr && !tape.sink->rounds.empty())
        tape.sink->rounds.back().ticks.push_back({ctx.machine.key_state, ctx.machine.tick_count.load()});
}

// Looks up the round set by tape_round_start, so that must run first. Rounds beyond the record are
// not suspended.
bool tape_suspends_round(const Context& ctx) {
    const MatchTape& tape = ctx.tape;
    if (tape.source == nullptr || tape.round >= tape.source->rounds.size()) return false;
    return tape.source->rounds[tape.round].suspended_at_start;
}

void tape_round_end(Context& ctx, bool suspended_at_start) {
    MatchTape& tape = ctx.tape;
    if (tape.sink == nullptr || tape.sink->rounds.empty()) return;
    flush_output(tape);
    RoundRecord& round = tape.sink->rounds.back();
    // Copied field by field because this record carries no ticks, outputs or fast_mode; assigning
    // it whole would wipe those already taped.
    RoundRecord end = round_end_record(ctx.match, ctx.physics);
    round.suspended_at_start = suspended_at_start;
    round.result = end.result;
    round.score = end.score;
    round.clock = end.clock;
    round.positions = end.positions;
}

void tape_match_end(Context& ctx) {
    MatchTape& tape = ctx.tape;
    ctx.programs.kept_output = nullptr;
    if (tape.sink == nullptr) return;
    tape.sink->outcome = ctx.match.round_result;
    // The sink points into `saving` here, so both are let go together; a sink supplied by the
    // caller stays set.
    if (tape.saving != nullptr) {
        save_kept_match(ctx);
        tape.saving.reset();
        tape.sink = nullptr;
    }
}

std::optional<ProgramError> program_error_of(const Context& ctx) {
    const InterpreterState& run = ctx.programs.run;
    if (!run.last_error) return std::nullopt;
    ProgramError e;
    e.side = run.current_player;
    e.round = ctx.match.round_number;
    e.tick = wrap16(ctx.match.tick - 90);
    e.message = *run.last_error;
    const ProgramSlot& slot = ctx.programs.slot[run.current_player];
    if (slot.file_name && !slot.builtin) {
        const std::vector<SourcePoint> points = map_source_points(slot.source, slot.text.size());
        size_t p = std::min<size_t>(run.position, points.empty() ? 0 : points.size() - 1);
        while (p > 0 && points[p].line == 0) --p;
        if (!points.empty()) e.line = points[p].line;
    }
    return e;
}

void tape_program_error(Context& ctx) {
    MatchTape& tape = ctx.tape;
    if (tape.sink == nullptr) return;
    const std::optional<ProgramError> error = program_error_of(ctx);
    if (!error || tape.sink->rounds.empty()) return;
    // The round gets no end data, so the failing tick's output must be flushed here.
    flush_output(tape);
    ctx.programs.kept_output = nullptr;
    tape.sink->error = error;
    tape.sink->outcome = round_in_play;
    if (tape.saving != nullptr) {
        save_kept_match(ctx);
        tape.saving.reset();
        tape.sink = nullptr;
    }
}

}  // namespace k2
