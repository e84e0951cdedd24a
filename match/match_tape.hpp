// The tick loop's link to match records: it can keep the inputs of every tick into a record
// (the sink) and take them from one (the source), both at once when a match is forked. The tick
// loop calls the hooks below; with neither set they do nothing.
//
// Playing from a source, tick n of round r gets the key groups (and, when the source kept them,
// the retrace count) of tick n of round r of the source; a tick the source does not have (a
// forked match that runs longer) gets no keys held and the machine's own retrace count.
#pragma once

#include "match/match_record.hpp"
#include "state/tape_state.hpp"

namespace k2 {

struct Context;

// The record's program files named as a match file in `folder` keeps them (kept_program_path):
// below the folder relative to it, elsewhere by their file names.
void keep_program_paths(MatchRecord& m, const std::string& folder);

// The state a match takes over from the one before it, and putting it back.
CarriedState carried_state(const Context& ctx);
void restore_carried_state(Context& ctx, const CarriedState& carried);

// Match start: the sink gets the seed, the settings, the sides and the date; the game's own
// record is started when KORVEL2_SAVE_MATCHES names a directory and no sink is set.
void tape_match_start(Context& ctx);

// Round start, after the round's set-up: the sink gets a new round.
void tape_round_start(Context& ctx);

// After the tick's key groups are read: a source puts its inputs in place, a sink keeps them.
void tape_tick(Context& ctx);

// Whether the source ended the round in play by ESC or Q before its first tick.
bool tape_suspends_round(const Context& ctx);

// After a round is counted (or suspended): the sink keeps how it ended.
void tape_round_end(Context& ctx, bool suspended_at_start);

// Match end: the outcome into the sink; the game's own record is saved and dropped.
void tape_match_end(Context& ctx);

// A program error ends the match (kordal_error has set the run's last_error): the sink gets the
// error with its side, round, tick and line; the game's own record is saved and dropped. Called
// by the match's runners as the ending unwinds through them; nothing when no error was raised.
void tape_program_error(Context& ctx);

// The error of the run in progress as a record keeps it (the last kordal_error of ctx).
std::optional<ProgramError> program_error_of(const Context& ctx);

}  // namespace k2
