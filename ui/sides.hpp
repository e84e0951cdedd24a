// What a side has chosen, and the exchange and copy of the two sides' choices.
#pragma once

#include <string>

#include "match/program_path.hpp"

namespace k2 {

struct Context;

// Whether the side's recorded choice is a directory (never on the built-in list).
bool selected_is_directory(Context& ctx, int side);

// Swaps, or copies from the other side into cur_side, every field a choice consists of: the
// drive-slot paths, drive, file mask, selection and the player_info names, file name, human
// flag and weight. The saved masks stay with their sides.
void swap_side_choices(Context& ctx);
void copy_other_side_choice(Context& ctx);

}  // namespace k2
