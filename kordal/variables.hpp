// The system variables and constants around a run: what a program sees of the match, in its
// own frame (the field as the left player sees it), and the controls it leaves.
#pragma once

#include <cstdint>

namespace k2 {

struct Context;
struct ProgramKeys;

// Left-right mirror of a direction code: 1<->5, 2<->4, 6<->8, 0, 3 and 7 stay. Computed on the
// low byte as a signed 8-bit value, as the original did.
int16_t mirror_direction(int16_t d);

// Fills the system variables and the constants for the current player.
void load_system_variables(Context& ctx);
// The same with the keyboard already read (program_keys).
void load_system_variables(Context& ctx, const ProgramKeys& keys);

// Takes bk, re and di back into the current player's controls.
void store_program_outputs(Context& ctx);

}  // namespace k2
