// What the PC-9801's single-byte codes show, as Unicode: the font converter draws their glyphs
// from it, the text dump writes it. 80h-8Fh are blocks the converter draws itself.
// Data only.
#pragma once

#include <array>
#include <cstdint>

namespace k2 {

// 80h-87h lower blocks one eighth to full (87h the full block), 88h-8Fh left blocks seven
// eighths down to empty.
inline constexpr std::array<uint32_t, 16> kBlockChars{
    0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587, 0x2588,  // 80h-87h
    0x2589, 0x258A, 0x258B, 0x258C, 0x258D, 0x258E, 0x258F, 0x0020,  // 88h-8Fh
};

// 90h-9Fh: line drawing.
inline constexpr std::array<uint32_t, 16> kLineDrawingChars{
    0x253C, 0x2534, 0x252C, 0x2524, 0x251C, 0x2594, 0x2500, 0x2502,  // 90h-97h
    0x2595, 0x250C, 0x2510, 0x2514, 0x2518, 0x256D, 0x256E, 0x2570,  // 98h-9Fh
};

// E0h-F7h: double lines, triangles, card suits, circles, diagonals and the date and time kanji.
inline constexpr std::array<uint32_t, 24> kSymbolChars{
    0x2550, 0x255E, 0x256A, 0x2561, 0x25E2, 0x25E3, 0x25E5, 0x25E4,  // E0h-E7h
    0x2660, 0x2665, 0x2666, 0x2663, 0x25CF, 0x25CB, 0x2571, 0x2572,  // E8h-EFh
    0x2573, 0x5186, 0x5E74, 0x6708, 0x65E5, 0x6642, 0x5206, 0x79D2,  // F0h-F7h
};

// The Unicode character code c shows, 0 for none (control codes, A0h, F8h-FFh).
// 5Ch shows the yen sign; A1h-DFh the half-width katakana.
constexpr uint32_t ank_unicode(uint8_t c) {
    if (c == 0x5C) return 0x00A5;
    if (c >= 0x20 && c < 0x7F) return c;
    if (c >= 0x80 && c <= 0x8F) return kBlockChars[c - 0x80];
    if (c >= 0x90 && c <= 0x9F) return kLineDrawingChars[c - 0x90];
    if (c >= 0xA1 && c <= 0xDF) return 0xFF61u + (c - 0xA1u);
    if (c >= 0xE0 && c <= 0xF7) return kSymbolChars[c - 0xE0];
    return 0;
}

static_assert(ank_unicode(0x87) == 0x2588, "87h is the full block");
static_assert(ank_unicode(0xB1) == 0xFF71, "B1h is the half-width katakana a");

}  // namespace k2
