// The character generator: ROM glyphs 8 x 16 for the single-byte codes and 16 x 16 for the
// kanji by JIS code, read from the font file KORVEL2.fnt beside the program (built from the
// unifont package by tools/fontconv), and the RAM glyphs of the user-definable codes.
//
// KORVEL2.fnt: the 8 bytes "K2FONT1\n", 256 glyphs of 16 bytes (code 00h-FFh, one byte a row,
// MSB leftmost), then 94 x 94 glyphs of 32 bytes (JIS rows 21h-7Eh, columns 21h-7Eh; two bytes
// a row, left byte first).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace k2 {

struct Machine;

inline constexpr char kFontMagic[] = "K2FONT1\n";
inline constexpr int kJisSide = 94;

struct RomFont {
    std::array<std::array<uint8_t, 16>, 256> half{};
    std::vector<std::array<uint8_t, 32>> kanji = std::vector<std::array<uint8_t, 32>>(kJisSide * kJisSide);
};

// Reads a font file; null when it cannot be read or is no font file.
std::shared_ptr<const RomFont> read_font_file(const std::string& path);

// The machine's ROM font, read at first use: KORVEL2.fnt beside the program, else the one of
// the build tree. A missing font file is a fatal error.
const RomFont& rom_font(Machine& m);

// Row r (0-15) of the glyph in the text cell with this code: 8 pixels, MSB leftmost. Double-
// width codes give their left or right half (kRightHalf); user-definable codes their RAM glyph.
uint8_t glyph_row(Machine& m, uint16_t code, int r);

}  // namespace k2
