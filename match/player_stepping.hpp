// Player stepping: once per tick each side decides its controls for the next physics step, a
// human from one of the two key sets, a program by one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kordal/program_keys.hpp"

namespace k2 {

struct Context;

enum class KeySet : uint8_t { right_hand_keys, left_hand_keys };

// Both sides' controls for the next tick, the right side first; then both are copied into
// previous_controls. Called by the tick loop after the key state is read.
void step_players(Context& ctx);

// Sets the player's controls from the keys of `keys` held in ctx.machine.key_state.
void read_human_controls(Context& ctx, int player, KeySet keys);

// The direction code of four held flags; opposite keys cancel.
int16_t key_direction(bool up, bool down, bool left, bool right);

// Each human side's keys by the PC's names, the left side first ("left: W E / A S D F / X,
// Shift brake, Ctrl repulsion"); empty when no human plays.
std::vector<std::string> steering_keys(const Context& ctx);

// What the window's title says while a human plays: each human side's keys by the PC's names,
// and fast mode with the way out of it ("KORVEL II - left: W E / A S D F / X, Shift brake,
// Ctrl repulsion"); empty when no human plays.
std::string steering_title(const Context& ctx);

// The right-hand keys as a program reads them (kd, kr, kb): the set of a right-side human
// playing alone, so Z and X count too.
HeldControls program_key_controls(const Context& ctx);

// The highest PC-9801 key code held among 1..107, 0 when none (ESC, code 0, is not reported).
int16_t highest_key_held(const Context& ctx);

// Everything a program reads of the keyboard. The key state does not change during a tick's
// runs, so the tick reads it once for both programs.
ProgramKeys program_keys(const Context& ctx);

}  // namespace k2
