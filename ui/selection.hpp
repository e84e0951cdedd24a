// The player selection: its state made once at start-up, the start of every round of choosing,
// the hand-over of the chosen players to the match, and the confrontation mode that alternates
// choosing and playing.
#pragma once

namespace k2 {

struct Context;

// Start-up: the text layer shown, both sides at their first choice, the match background due.
void init_player_selection(Context& ctx);

// The confrontation mode: rounds of choosing and playing until the user quits. With
// sudden_exec on, the players of the command line or configuration file play one match at once
// and the program ends.
void selection_screen(Context& ctx);

// A round starts in the main menu on "Start Game" with both panels drawn afresh.
void begin_selection_round(Context& ctx);

// Loads the chosen programs (a human side loads nothing) and rebuilds the match background
// when it is due.
void hand_over_players(Context& ctx);

}  // namespace k2
