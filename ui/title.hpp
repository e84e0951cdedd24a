// The title screen and the main menu: the title picture on graphics page 1, revealed through a
// sweeping window on the first pass, faded in through a palette ramp of its own, the menu when
// no mode is chosen yet, and the fade out. The choice is left in play_mode.
#pragma once

#include "state/title_state.hpp"

namespace k2 {

struct Context;

// The main menu's items; each number is also the play_mode it chooses.
inline constexpr int kMenuItems = 4;

// The whole sequence; returns with play_mode set, or ends the program (Exit, ESC or Q held).
void title_and_menu(Context& ctx);

// The title palette for a brightness level: entry 1 red, entry 8 grey at the level, entry 2 grey
// six steps darker, every other entry black.
void title_palette(Context& ctx, int level);

// The first-run reveal: a window four columns wide sweeps from left to right.
void title_sweep(Context& ctx);

// Covers (a black block in every row) or uncovers one text column.
void cover_column(Context& ctx, int column, bool on);

// Fade in, the menu or a short pause, fade out, and the exit checks.
void title_fade(Context& ctx);

void title_menu(Context& ctx);
void draw_menu(Context& ctx, int selected);

// The item after a cursor key ("2" or "U" down, "8" or "D" up), wrapping round.
int menu_move(int selected, int key);

}  // namespace k2
