// Running a program: one run per tick, from the first byte of the loaded text to "@". The
// statements, the expressions and the two steps around a run. Nothing here allocates.
#pragma once

#include <array>
#include <cstdint>

#include "kordal/program_slot.hpp"

namespace k2 {

struct Context;
struct ProgramKeys;

// One run of the player's program with the keyboard as the tick read it: the system variables
// are loaded, the statements run, and bk, re and di go back into the player's controls.
void run_program(Context& ctx, int player, const ProgramKeys& keys);

// One run of the player's program in a frame given whole: the system variables as `system` (in
// the player's own frame; the constants from the settings, as in every run), then bk, re and di
// go back into the player's controls. For tools that try a program in states no match has
// reached (korvel2_lab check).
void run_program_in_frame(Context& ctx, int player, const std::array<int16_t, kSystemVariables>& system);

// How a block's statements ended.
enum class BlockEnd : uint8_t {
    closed,   // its "}" (stepped over)
    at,       // "@": the run ends
};

// Runs statements from the current position to the end of the current block or "@".
BlockEnd exec_block(Context& ctx);

// Reads one term at the current position and returns its value.
int16_t eval_term(Context& ctx);

// Reads a binary operator and the term after it, and applies it to the running value of the
// current group (the internal variable of the current nest level).
void operate2(Context& ctx);

// Reads a unary operator and the term after it; returns the result.
int16_t operate1(Context& ctx);

// Draws the debugging marker: a 4 x 4 box at (x, y) of the program's frame, in a palette colour
// (negative: the player's own, 12 right, 14 left), on both graphics pages.
void mark_point(Context& ctx, int16_t x, int16_t y, int16_t colour);

// The ":" statement: prints every variable on the standard output and ends the process (code 1).
[[noreturn]] void dump_variables(Context& ctx);

}  // namespace k2
