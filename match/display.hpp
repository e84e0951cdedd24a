// The match on screen: the field with the three bodies drawn by page flipping, the text layer's
// names, score, clock and messages, and the keys that act on the display during a round (fast
// mode, pause, the replay condition keys). The trail and sampling modes follow the lock keys:
// CAPS and KANA both locked leave trails; CAPS locked in fast mode draws every 7th tick.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "state/display_state.hpp"
#include "state/match_state.hpp"

namespace k2 {

struct Context;

// Top-left pixel of a body's 32 x 32 sprite for a world position.
inline constexpr int16_t screen_column(int16_t x) { return static_cast<int16_t>(x / 4 + 304); }
inline constexpr int16_t screen_row(int16_t y) { return static_cast<int16_t>(y / 4 + 216); }

// Message rows of the text screen (1-based) and the columns of the top line.
inline constexpr int kMessageRowTooMany = 6;    // "Too many rounds."
inline constexpr int kMessageRowDeuce = 14;     // deuce and match point
inline constexpr int kMessageRowReplay = 15;    // "Replay" while a replay runs
inline constexpr int kMessageRowRound = 16;     // announcement, round end, "Pause"
inline constexpr int kMessageRowKeys = 18;      // the English edition's keys, first round: one row a human

// Centred message: the cursor at column 41 - n (n characters) on the row, the text in the game
// font. With `wait`: a human side waits for a key, two programs wait 60 frames or a key (no
// wait in fast mode). Erase a message by showing spaces on the same row.
void show_message(Context& ctx, int row, std::string_view text, bool wait);

// Score marks (game_type normal) or the never_end score line, on both pages. Outside campaign
// mode the field picture is put back first, which also removes trails.
void draw_score(Context& ctx);

// The two names on row 2 (row 3 with never_end); file names in angle brackets when both sides
// carry the same player name but different files.
void draw_names(Context& ctx);

// The count-down before a round with a human side, as discs in the text layer's block graphics.
// Returns false when it was broken off with ESC or Q held.
bool count_down(Context& ctx);

// "1st round", "2nd round", ... on row 16, waiting as show_message does, then erased.
void announce_round(Context& ctx);

// The round-end message of match.round_result on row 16, the pause after it (skipped in fast
// mode), a wait while any key is held, then the row cleared. Prints nothing for a round still
// in play.
void show_round_end(Context& ctx);

// Draws the bodies at their current positions on the drawing page, remembering where. With CAPS
// and KANA both locked they go on both pages and nothing is erased: trails.
void draw_bodies(Context& ctx);
// Puts the field picture back where the bodies were last drawn on `page` (not while trailing).
void erase_bodies(Context& ctx, int page);
// At a round's end: the bodies erased from both pages.
void erase_bodies_everywhere(Context& ctx);

// Round start: the bodies drawn on page 0 and page 1, then page 0 drawn and shown.
void draw_round_start(Context& ctx);

// Start of a round's tick loop: drawing begins on page 0.
void select_drawing_page(Context& ctx);

// One tick's drawing step: erase and redraw the bodies on the hidden page, record the
// positions, flip; only the recording when fast mode is on (except every 7th tick with CAPS
// locked).
void draw_step(Context& ctx);

// After the tick loop: shows the page drawn last.
void show_drawn_page(Context& ctx);

// The console's text attributes back to normal (ESC "[0m"), after every round.
void reset_text_attributes(Context& ctx);

// The keys read once per tick from key_state: vf1..vf5 change replay_case; outside campaign
// mode INS and DEL switch fast mode and, when `allow_pause`, f5 pauses.
void in_game_keys(Context& ctx, bool allow_pause);

// Sets fast_mode and shows "Fast mode : on/off" at column 3, row 1.
void set_fast_mode(Context& ctx, bool on);

// "Pause" on row 16 until a key is pressed.
void pause_game(Context& ctx);

// Column 1, row 1, called by the frame wait of every tick: with frames = 0 the speed digit from
// the ring of the last 8 ticks' retraces, otherwise "!" when the tick is already late.
void show_speed(Context& ctx, int frames);

}  // namespace k2
