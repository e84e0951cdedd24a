// What a program reads of the keyboard in a run (kd, kr, kb and kn). The match reads it once a
// tick for both programs (program_keys in match/player_stepping).
#pragma once

#include <cstdint>

namespace k2 {

// What a key set's held keys ask for, in world terms.
struct HeldControls {
    int16_t direction = 0;
    bool repulsion = false;
    bool brake = false;
};

// The keys as a program sees them: the right-hand key set (kd, kr, kb) and the highest key code
// held (kn).
struct ProgramKeys {
    HeldControls controls;   // program_key_controls
    int16_t highest = 0;     // highest_key_held
};

}  // namespace k2
