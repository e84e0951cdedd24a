#include <gtest/gtest.h>

#include <memory>

#include "platform/machine/font.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"

namespace {

bool blank(const std::array<uint8_t, 16>& g) { return g == std::array<uint8_t, 16>{}; }
bool blank(const std::array<uint8_t, 32>& g) { return g == std::array<uint8_t, 32>{}; }

const std::array<uint8_t, 32>& kanji(const k2::RomFont& font, uint16_t jis) {
    return font.kanji[static_cast<size_t>(((jis >> 8) - 0x21) * k2::kJisSide + (jis & 0xFF) - 0x21)];
}

TEST(RomFont, ConvertedGlyphsOfEveryKind) {
    auto ctx = std::make_unique<k2::Context>();
    const k2::RomFont& font = k2::rom_font(ctx->machine);
    for (int c : {0x41, 0x7A, 0x30, 0x7E, 0xB1, 0xDF, 0x96, 0x90, 0xE8, 0xF1}) EXPECT_FALSE(blank(font.half[static_cast<size_t>(c)])) << c;
    for (int c : {0x00, 0x20, 0x7F, 0xA0, 0x8F, 0xFF}) EXPECT_TRUE(blank(font.half[static_cast<size_t>(c)])) << c;
    EXPECT_EQ(font.half[0x87], (std::array<uint8_t, 16>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(font.half[0x80][13], 0x00);  // the lowest block: two rows
    EXPECT_EQ(font.half[0x80][14], 0xFF);
    EXPECT_EQ(font.half[0x8B][5], 0xF0);   // the left half block
    for (int jis : {0x2122, 0x2422, 0x2522, 0x3441, 0x3021, 0x7424, 0x2D21}) EXPECT_FALSE(blank(kanji(font, static_cast<uint16_t>(jis)))) << std::hex << jis;
    EXPECT_TRUE(blank(kanji(font, 0x7621)));   // the user-definable codes have no ROM glyph
    // The directory tree's branch (Shift-JIS 86B9h), a glyph of our own: a corner, down the left
    // half and along to the right edge.
    const auto& branch = kanji(font, 0x2C3B);
    EXPECT_EQ(branch[0], 0x0C);
    EXPECT_EQ(branch[1], 0x00);
    EXPECT_EQ(branch[7 * 2], 0x0F);
    EXPECT_EQ(branch[7 * 2 + 1], 0xFF);
    EXPECT_EQ(branch[15 * 2], 0x00);
    k2::define_user_char(ctx->machine, 0x7621, k2::CharPattern{0xAA, 0x55});
    EXPECT_EQ(k2::glyph_row(ctx->machine, 0x7621, 0), 0xAA);
    EXPECT_EQ(k2::glyph_row(ctx->machine, 0x7621 | k2::kRightHalf, 0), 0x55);
}

// Reversed text shows a glyph's dots in the colour of the plain cells before it: a first
// letter that drew in its first column would lose its first stroke to them.
TEST(RomFont, HalfWidthLettersLeaveTheirFirstColumnBlank) {
    auto ctx = std::make_unique<k2::Context>();
    const k2::RomFont& font = k2::rom_font(ctx->machine);
    for (int c = 0x21; c < 0x100; ++c) {
        const bool joins = (c >= 0x80 && c <= 0x9F) || c >= 0xE0;  // block and line drawing reach both edges
        if (joins) continue;
        uint8_t used = 0;
        for (uint8_t row : font.half[static_cast<size_t>(c)]) used |= row;
        EXPECT_TRUE((used & 0x80) == 0 || (used & 0x01) != 0) << "character " << std::hex << c;
    }
    EXPECT_NE(font.half['M'], font.half['N']);  // shifted glyphs keep their shapes apart
}

TEST(RomFont, YenSignAtFiveCDiffersFromTheBackslashOfUnicode) {
    auto ctx = std::make_unique<k2::Context>();
    const k2::RomFont& font = k2::rom_font(ctx->machine);
    EXPECT_NE(font.half[0x5C], font.half['/']);
    EXPECT_FALSE(blank(font.half[0x5C]));
    EXPECT_EQ(k2::read_font_file("/nonexistent/KORVEL2.fnt"), nullptr);
}

}  // namespace
