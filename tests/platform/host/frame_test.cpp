/*
 * Checks the composed picture and the detector that tells whether a new one is needed. The Compose
 * tests set up graphics, palette, text cells and cursor on a machine, call compose_frame and read
 * single pixels of the frame. A frame holds the machine's state at the time of that call, so a
 * later change has to be composed again before it can be checked. The last test asks FrameSource
 * instead, whose answer is relative to its previous call, so the order of calls matters there.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/host/frame.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/font.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/palette.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"

namespace {

using k2::Context;

constexpr uint32_t kWhite = 0xFFFFFF;

// A picture of vertical stripes: column x has colour x / 8 % 16; the palette a ramp of distinct colours.
std::unique_ptr<Context> striped() {
    // The red and green levels of a stripe add up to 15, so no stripe is pure white or black and
    // text pixels stand out from it. A stripe is as wide as a text cell, which gives a cell a
    // single background colour.
    auto ctx = std::make_unique<Context>();
    for (int x = 0; x < 640; x += 8) k2::fill_rect(ctx->machine, x, 0, x + 8, 399, x / 8 % 16);
    for (int i = 0; i < 16; ++i) k2::set_palette_entry(ctx->machine, i, i, 15 - i, i / 2);
    k2::graphics_display(ctx->machine, 1);
    ctx->machine.console.cursor_shown = false;
    return ctx;
}

uint32_t picture_rgb(int x) {
    // Levels 0 to 15 are scaled by 17 to reach 0 to 255. For x = 100, i is 12, so red is 204,
    // green 51 and blue 102: 0xCC3366.
    int i = x / 8 % 16;
    return static_cast<uint32_t>(i * 17) << 16 | static_cast<uint32_t>((15 - i) * 17) << 8 | static_cast<uint32_t>(i / 2 * 17);
}

uint32_t at(const k2::Frame& f, int x, int y) { return f[static_cast<size_t>(y * 640 + x)]; }

TEST(Compose, PaletteColoursTheDisplayPage) {
    auto ctx = striped();
    k2::Frame frame;
    k2::compose_frame(ctx->machine, frame);
    for (int x : {0, 9, 100, 639}) EXPECT_EQ(at(frame, x, 300), picture_rgb(x)) << x;
    // Colour 0 is 0x00FF00 in this palette, so a blank page can be told apart from hidden
    // graphics, which give 0.
    k2::set_pages(ctx->machine, 1, 1);  // page 1 is blank: colour 0
    k2::compose_frame(ctx->machine, frame);
    EXPECT_EQ(at(frame, 100, 300), picture_rgb(0));
    k2::graphics_display(ctx->machine, 0);
    k2::compose_frame(ctx->machine, frame);
    EXPECT_EQ(at(frame, 100, 300), 0u);
}

TEST(Compose, TextCellsInFrontOfThePicture) {
    auto ctx = striped();
    // The expected pixels come from the machine's own font, so the test does not depend on the
    // exact shape of the letter.
    const auto& glyph_a = k2::rom_font(ctx->machine).half['A'];
    k2::text_cell(ctx->machine, 10, 2) = {'A', 0xE1};    // white A
    k2::text_cell(ctx->machine, 11, 2) = {0x87, 0x01};   // covered column: a black full block
    k2::text_cell(ctx->machine, 12, 2) = {'A', 0xE5};    // reversed A
    k2::text_cell(ctx->machine, 13, 2) = {'A', 0xE0};    // secret
    k2::text_cell(ctx->machine, 14, 2) = {0x21, 0x51};   // red semigraphics: dots 0 and 5
    k2::Frame frame;
    k2::compose_frame(ctx->machine, frame);
    for (int r = 0; r < 16; ++r) {
        // A cell is 8 by 16 pixels: row 2 starts at y = 32, and columns 10 to 14 start at x = 80,
        // 88, 96, 104 and 112.
        const int y = 32 + r;
        for (int x = 0; x < 8; ++x) {
            // The high bit of a glyph row is its leftmost pixel.
            const bool on = glyph_a[static_cast<size_t>(r)] & (0x80 >> x);
            EXPECT_EQ(at(frame, 80 + x, y), on ? kWhite : picture_rgb(80 + x)) << r << "," << x;
            EXPECT_EQ(at(frame, 88 + x, y), 0u) << r << "," << x;
            EXPECT_EQ(at(frame, 96 + x, y), on ? picture_rgb(96 + x) : kWhite) << r << "," << x;
            EXPECT_EQ(at(frame, 104 + x, y), picture_rgb(104 + x));
            // Dots are 4 by 4 pixels: dot 0 is at the top left, dot 5 is second from the top in
            // the right half.
            const bool dot = (r < 4 && x < 4) || (r >= 4 && r < 8 && x >= 4);
            EXPECT_EQ(at(frame, 112 + x, y), dot ? 0xFF0000u : picture_rgb(112 + x)) << r << "," << x;
        }
    }
    // With an empty glyph the loop would never expect a white pixel for the plain A.
    EXPECT_NE(glyph_a, (std::array<uint8_t, 16>{}));  // the font has a real A
}

TEST(Compose, DoubleWidthUserCharacterAndTheCursor) {
    auto ctx = striped();
    k2::CharPattern pattern{};
    // Each row takes two bytes, left half first, so 0x80 lights x = 0 and 0x01 lights x = 15.
    for (size_t r = 0; r < 16; ++r) pattern[r * 2] = 0x80, pattern[r * 2 + 1] = 0x01;  // left and right edges
    k2::define_user_char(ctx->machine, 0x7641, pattern);
    k2::print_game_text(ctx->machine, "A");
    ctx->machine.console.cursor_shown = true;  // the cursor now stands at column 2
    k2::Frame frame;
    k2::compose_frame(ctx->machine, frame);
    EXPECT_EQ(at(frame, 0, 5), kWhite);
    EXPECT_EQ(at(frame, 1, 5), picture_rgb(1));
    EXPECT_EQ(at(frame, 15, 5), kWhite);
    EXPECT_EQ(at(frame, 14, 5), picture_rgb(14));
    // Column 2 starts at x = 16. The cursor covers row 15 but not row 13, where the picture still
    // shows.
    EXPECT_EQ(at(frame, 17, 15), kWhite);    // the cursor's bottom rows
    EXPECT_EQ(at(frame, 17, 13), picture_rgb(17));
}

}  // namespace

// The window composes a frame only when what it is made of changed: every input of the frame
// counts, and nothing else.
TEST(FrameSourceTest, EveryInputOfTheFrameCountsAsAChange) {
    struct Case {
        const char* change;
        void (*apply)(k2::Machine& m);
        bool changed;
    };
    // The changes pile up on one machine in this order. The retrace case rounds the count down to
    // a multiple of 16 and adds 1, for example 35 to 33, which stays in the same group of 16; the
    // last case then moves on to the next group.
    const Case cases[] = {
        {"nothing", [](k2::Machine&) {}, false},
        {"a byte of the display page", [](k2::Machine& m) { m.pages[static_cast<size_t>(m.display_page)][2][100] ^= 1; }, true},
        {"a byte of the other page", [](k2::Machine& m) { m.pages[static_cast<size_t>(1 - m.display_page)][0][5] ^= 1; }, false},
        {"the page shown", [](k2::Machine& m) { m.display_page = 1 - m.display_page; }, true},
        {"a palette entry", [](k2::Machine& m) { m.palette[3].green ^= 1; }, true},
        {"a text cell", [](k2::Machine& m) { m.text[41].code = 'Q'; }, true},
        {"a text attribute", [](k2::Machine& m) { m.text[41].attr ^= k2::kAttrReverse; }, true},
        {"the text layer shown", [](k2::Machine& m) { m.text_shown = !m.text_shown; }, true},
        {"the graphics shown", [](k2::Machine& m) { m.graphics_shown = !m.graphics_shown; }, true},
        {"the cursor moved", [](k2::Machine& m) { m.console.column += 1; }, true},
        {"the cursor shown", [](k2::Machine& m) { m.console.cursor_shown = !m.console.cursor_shown; }, true},
        {"a user-defined glyph", [](k2::Machine& m) { m.user_chars[0][3][7] ^= 0x10; }, true},
        {"one retrace, same blink phase", [](k2::Machine& m) { m.retraces = m.retraces.load() / 16 * 16 + 1; }, false},
        {"the blink phase", [](k2::Machine& m) { m.retraces = m.retraces.load() + 16; }, true},
    };
    auto ctx = std::make_unique<Context>();
    k2::FrameSource source;
    EXPECT_TRUE(source.changed(ctx->machine)) << "the first look";
    for (const Case& c : cases) {
        // A second look with nothing altered must say no, which shows that the previous case's
        // change was taken in and cannot be credited to this one.
        EXPECT_FALSE(source.changed(ctx->machine)) << "before: " << c.change;
        c.apply(ctx->machine);
        EXPECT_EQ(source.changed(ctx->machine), c.changed) << c.change;
    }
}
