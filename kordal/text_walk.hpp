// Reading the loaded text: bounded byte access, jump slots and string literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kordal/names.hpp"

namespace k2 {

inline constexpr size_t kNoEnd = static_cast<size_t>(-1);

// The widths of the loaded text's units, as the loader writes them; every reader steps over a
// unit by its width.
inline constexpr size_t kBraceWidth = 3;   // a block brace and its jump slot (two bytes, high first)
inline constexpr size_t kSlotWidth = kBraceWidth - 1;
inline constexpr size_t kTokenWidth = 2;   // a name's token byte (a system variable's, or a
                                           // constant's capital) and the byte after it

// The byte at i, or 0 past the end: every reader of the text stops at a zero byte.
inline uint8_t byte_at(std::span<const uint8_t> text, size_t i) { return i < text.size() ? text[i] : 0; }

// A "{" is a block brace, with a jump slot after it, unless the significant byte before it is a
// Shift-JIS lead byte. `previous` is 0 at the start of the text.
inline bool is_block_brace(uint8_t b, uint8_t previous) { return b == '{' && !is_lead_byte(previous); }

// The distance stored in the jump slot of the brace at `brace`: from the brace to the byte after
// its matching "}".
inline size_t jump_distance(std::span<const uint8_t> text, size_t brace) {
    return static_cast<size_t>(byte_at(text, brace + 1)) << 8 | byte_at(text, brace + 2);
}

// The closing quote of the string literal whose opening quote is at `open`: the next double
// quote not preceded by a backslash. kNoEnd when the text ends first.
inline size_t string_literal_end(std::span<const uint8_t> text, size_t open) {
    for (size_t k = open + 1; k < text.size() && text[k] != 0; ++k) {
        if (text[k] == '"' && text[k - 1] != '\\') return k;
    }
    return kNoEnd;
}

}  // namespace k2
