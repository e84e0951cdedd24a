// A program's own frame: it sees the field as the left player sees it, so the right player's
// direction codes are mirrored. (variables.cpp loads the system variables and constants around
// a run and takes the controls back.)
#pragma once

#include <cstdint>

namespace k2 {

// Left-right mirror of a direction code: 1<->5, 2<->4, 6<->8, 0, 3 and 7 stay. Computed on the
// low byte as a signed 8-bit value, as the original did.
int16_t mirror_direction(int16_t d);

}  // namespace k2
