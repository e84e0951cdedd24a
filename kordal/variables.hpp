// The system variables and constants around a run: what a program sees of the match, in its
// own frame (the field as the left player sees it), and the controls it leaves.
#pragma once

#include <array>
#include <cstdint>

#include "kordal/names.hpp"

namespace k2 {

struct Context;
struct ProgramKeys;

// Left-right mirror of a direction code: 1<->5, 2<->4, 6<->8, 0, 3 and 7 stay. Computed on the
// low byte as a signed 8-bit value, as the original did.
int16_t mirror_direction(int16_t d);

// Words bk .. vs of the system variables: everything a program loads but the bodies.
inline constexpr int kWordsAfterBodies = kSystemVariables - sv_bk;

// What the runs of one tick load from the previous controls, the match counters, the settings
// and the keyboard. None of these changes during a tick's runs, so both players' words are built
// once a tick. vs is left 0: each run reads the retrace count itself.
struct TickVariables {
    std::array<std::array<int16_t, kWordsAfterBodies>, 2> after_bodies;  // [0] right, [1] left
    std::array<int16_t, kConstants> constants;
};
static_assert(sv_vs - sv_bk == kWordsAfterBodies - 1);

TickVariables tick_variables(const Context& ctx, const ProgramKeys& keys);

// Fills the system variables and the constants for the current player.
void load_system_variables(Context& ctx);
// The same with this tick's words already built.
void load_system_variables(Context& ctx, const TickVariables& tick);

// Takes bk, re and di back into the current player's controls.
void store_program_outputs(Context& ctx);

}  // namespace k2
