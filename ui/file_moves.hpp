// The operations that change a side's list or choice: entering and leaving directories, the
// root toggle, drive steps, keeping the choices across rebuilt lists, exchanging and copying the
// two sides. They rebuild file_list and draw the status panels; the list window, the legend and
// the drive column are drawn by the screen that calls them.
#pragma once

#include <cstdint>

namespace k2 {

struct Context;

// Rebuilds file_list for cur_side from its drive and path. A side that follows the program named
// at start-up gets it chosen by its name (not found: the fatal error), and in a run that starts at
// once, when the list is never shown, a list of that program alone, with no directory listed.
void get_file_names(Context& ctx);

// Enters the selected directory of cur_side, or its parent for "..\", and selects the entry
// that leads back (the directory just left, or "..\").
void child(Context& ctx);
// Selects "..\" and enters it; nothing at a root or on "@".
void go_parent(Context& ctx);
// From a root to the drive's current directory, from anywhere below a root to the root.
void toggle_root_current(Context& ctx);
// The next (+1) or previous (-1) usable drive of cur_side, "@" included.
void step_drive(Context& ctx, int direction);

// Keep and restore both sides' chosen names around a change that rebuilds the lists.
void remember_selected_names(Context& ctx);
void restore_selected_names(Context& ctx);

// Swaps the two sides' choices, or copies the other side's into cur_side; then rebuilds both
// lists (cur_side's last) and draws both status panels.
void exchange_sides(Context& ctx);
void copy_other_side(Context& ctx);
// Rebuilds both lists and draws both panels; cur_side is kept.
void refresh_both_sides(Context& ctx);

}  // namespace k2
