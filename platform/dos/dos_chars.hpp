#pragma once
// The byte classes DOS names and paths are read with: ASCII case (DOS folds only a-z), and the
// lead byte of a two-byte Shift-JIS character (the byte after it may be 5Ch and is no separator).
#include <cstdint>

namespace k2 {

inline constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline constexpr bool ascii_letter(char c) { return ascii_upper(c) != ascii_lower(c); }
inline constexpr bool sjis_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace k2
