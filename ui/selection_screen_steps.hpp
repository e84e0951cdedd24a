// The steps of the player selection screen, one per column with the cursor: each draws its
// column, reads keys and returns when the state changes or a request is made.
#pragma once

namespace k2 {

struct Context;

void main_menu_step(Context& ctx);
void filer_step(Context& ctx);
void drive_column_step(Context& ctx);

// The keys the filer and the drive column share; true when the key asks to leave the step.
bool common_key(Context& ctx, char key);

// The two sides swapped, or the other side copied into cur_side; both lists rebuilt and both
// panels drawn, the browsed list drawn when `redraw`, then the drive column.
void exchange_sides_on_screen(Context& ctx, bool redraw);
void copy_other_side_on_screen(Context& ctx, bool redraw);

}  // namespace k2
