// The campaign: a human (the right player) against the ladder of built-in opponents, ten
// stages a rank. It fixes the match settings, lets the user choose the rank (and, with
// show_memory, the first opponent), shows each stage's banner and the opponent's profile,
// paints the rank's backgrounds, plays the matches, records each stage, and ends with
// "Game is over." or the rank's closing text and the best-players list.
#pragma once

#include <cstdint>

namespace k2 {

struct Context;

inline constexpr char kQuitKey = 'Q';   // the command code that leaves a campaign screen

// The whole campaign, back to the main loop at its end or when the user leaves.
void campaign(Context& ctx);

// What follows a stage's match.
enum class StageEnd {
    next_stage,      // the human won: on to the next opponent
    campaign_over,   // the opponent won, or the round limit stopped the match
    leave,           // suspended by the user: no record
};

// Records the stage unless the match was suspended, and moves on after a won match; a match
// without an outcome is a fatal error.
StageEnd stage_outcome(Context& ctx, int8_t outcome);

// The end of a campaign not left by the user: "Game is over." or the rank's closing text, then
// the new record into the best-players list.
void end_campaign(Context& ctx);

// The campaign's match settings and the two sides: the human right, a built-in program left.
void campaign_setup(Context& ctx);

// "Select game rank" with the three ranks on row 14, starting at Normal; the cursor keys and
// ROLL UP/DOWN move, any other command key ends the choice and is returned (" " or "Q").
char choose_rank(Context& ctx);
void draw_rank_menu(Context& ctx);

// With show_memory: "Select stage" over the banner of each of the 30 opponents in turn; the
// command key that ends the choice is returned. An opponent of another rank takes the campaign
// into that rank.
char choose_stage(Context& ctx);

// The background of the stage (a new picture at stages 1, 4, 7 and 10), the opponent's header,
// the field on both pages, the palette black and the graphics shown.
void prepare_stage(Context& ctx);

// "Stage n" on row 12 and the opponent's full name on row 14. With `wait`: about a second or a
// key; then "Q" when ESC or Q is held, the key held in upper case, or 0.
char stage_banner(Context& ctx, bool wait);

// The left player's names and full name from the opponent's block, its weight, its list entry.
void load_campaign_header(Context& ctx);

// Paints the field background of the stage into page 0, both pages and the background store.
void load_back_for_campaign(Context& ctx);

// Opponent i's profile scrolling up from the bottom row, two rows a line; then up to a minute or
// a key. "Q" when ESC or Q is held then, else 0.
char show_profile(Context& ctx, int i);

// The advice before the first stage of the easy rank; "Q" when ESC or Q is held after it, else 0.
char beginners_hint(Context& ctx);

// The closing text of a cleared rank (0 easy, 1 normal, 2 hard), until a key or a minute.
void rank_ending(Context& ctx, int rank);

}  // namespace k2
