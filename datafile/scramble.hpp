// The substitution that the built-in programs are stored with in the data file. The data-file
// builder scrambles each program's source with scramble_text; the loader undoes it on the
// loaded text with descramble_text. No other dependency, so both sides can use it.
//
// Stored byte s (0x21..0x7E) stands for scramble_table[s - 0x21]. The characters that the
// loader reads before descrambling ("{", "}", "?", the double quote, the backslash, ";" and
// "/") stand for themselves, so comments, blocks and string literals keep their shape.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k2 {

inline constexpr std::array<char, 94> scramble_table = {
    // stored 0x21..0x2F: !"#$%&'()*+,-./
    '~', '"', '>', 'K', 'P', 'p', '4', 'w', '<', 'Z', '8', '-', '#', 'm', '/',
    // stored 0x30..0x3F: 0123456789:;<=>?
    '*', 'v', 'F', 'k', 'C', 'B', 'f', 'A', 'X', '=', 'o', ';', 'S', ',', 'c', '?',
    // stored 0x40..0x4F: @ABCDEFGHIJKLMNO
    '0', 'G', 'x', 'h', 'D', 'j', 'V', '(', '\'', 'g', '1', '7', 'H', 'U', 'N', '[',
    // stored 0x50..0x5F: PQRSTUVWXYZ[\]^_
    'e', 'l', '|', '%', 'W', 't', '_', '5', 'u', 'T', 'L', '3', '\\', '2', 'n', 's',
    // stored 0x60..0x6F: `abcdefghijklmno
    'E', ')', '!', '^', 'r', 'Q', 'R', 'a', '@', 'i', '.', 'b', 'M', 'Y', '6', 'O',
    // stored 0x70..0x7E: pqrstuvwxyz{|}~
    'z', '`', ':', '9', '+', '&', 'd', 'J', '$', ']', 'I', '{', 'y', '}', 'q',
};

namespace scramble_detail {
// Every character 0x21..0x7E is stood for by exactly one stored byte, and the characters the
// loader reads before descrambling stand for themselves.
constexpr bool is_permutation_with_fixed_marks() {
    std::array<int, 94> seen{};
    for (char c : scramble_table) {
        if (c < 0x21 || c > 0x7E || seen[c - 0x21]++ != 0) return false;
    }
    for (char c : {'{', '}', '?', '"', '\\', ';', '/'}) {
        if (scramble_table[c - 0x21] != c) return false;
    }
    return true;
}
}  // namespace scramble_detail
static_assert(scramble_detail::is_permutation_with_fixed_marks());

// Applies the substitution backwards to a program's source: every byte 0x21..0x7E becomes the
// stored byte that stands for it; other bytes (blanks, line ends, Shift-JIS) stay. The result
// has the same length. The loader's descrambling stops at the first byte of the loaded text
// outside 0x20..0x7F, so a built-in program keeps to ASCII outside its comments.
std::string scramble_text(std::string_view source);

// The loader's side, on a loaded (compacted and brace-linked) text: from the start, while the
// byte is in 0x20..0x7F, a block brace and its two-byte jump slot are passed over and every other
// byte b from 0x21 to 0x7E becomes the lower-case form of scramble_table[b - 0x21].
void descramble_text(std::span<uint8_t> text);

}  // namespace k2
