// Access to the run in progress, shared by the interpreter's parts.
#pragma once

#include <cstdint>

#include "kordal/errors.hpp"
#include "arith/wrap16.hpp"
#include "shell/context.hpp"

namespace k2 {

// The byte `ahead` bytes after the current position; 0 past the end of the text.
inline uint8_t peek(const Context& ctx, uint32_t ahead = 0) {
    const InterpreterState& run = ctx.programs.run;
    const uint32_t i = run.position + ahead;
    return i < run.size ? run.text[i] : 0;
}

inline ProgramSlot& current_slot(Context& ctx) { return ctx.programs.slot[ctx.programs.run.current_player]; }

// The running value of the current nest level.
inline int16_t& internal_variable(Context& ctx) { return ctx.programs.run.internal[ctx.programs.run.nest_level]; }

inline constexpr bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
inline constexpr bool is_user_letter(uint8_t b) { return b == 'x' || b == 'y' || b == 'z' || b == 'w'; }

}  // namespace k2

namespace k2 {

// Reads a user-variable reference at the current position (its letter, then the subscript term)
// and returns the word it names. A subscript outside 0..20 ends through kordal_error.
int16_t& user_variable(Context& ctx);

}  // namespace k2
