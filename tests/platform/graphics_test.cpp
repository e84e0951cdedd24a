/*
 * Draws into a new Context and reads the result back, either as the columns of a row that hold a
 * given colour or as the raw page. The drawing calls work on the page named by machine.draw_page,
 * and coloured reads that same page, so a call that switches the draw page also changes what later
 * checks look at. A blank page reads as colour 0, so a test colour must be nonzero to show up. The
 * last two tests turn to the limits on slot and page numbers.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/graphics.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"

namespace {

using k2::Context;

std::unique_ptr<Context> fresh() { return std::make_unique<Context>(); }

// The columns of row y on the draw page with colour c.
std::vector<int> coloured(const Context& ctx, int y, int c) {
    // The scan runs from left to right, so the list is ascending and can be compared directly with
    // range.
    std::vector<int> xs;
    for (int x = 0; x < k2::kScreenWidth; ++x)
        if (k2::pixel_at(ctx, ctx.machine.draw_page, x, y) == c) xs.push_back(x);
    return xs;
}

// Half-open: range(3, 5) is {3, 4}, and equal ends give an empty list.
std::vector<int> range(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x < to; ++x) xs.push_back(x);
    return xs;
}

TEST(Hline, CoversFromTheSmallerEndUpToTheLarger) {
    struct Case { int x1, x2, first, end; };
    // The larger end is not painted: 17 to 10 covers columns 10 to 16. Ends beyond the row are cut
    // to 0 and 640, so 630 to 700 leaves 630 to 639.
    const Case cases[] = {
        {10, 10, 0, 0},     // equal ends: nothing
        {17, 10, 10, 17},   // reversed ends
        {3, 5, 3, 5},       // inside one byte
        {7, 9, 7, 9},       // across a byte boundary
        {5, 100, 5, 100},   // whole bytes in the middle
        {0, 640, 0, 640},   // the whole row
        {-20, 12, 0, 12},   // clipped on the left
        {630, 700, 630, 640},
    };
    for (const Case& c : cases) {
        auto ctx = fresh();
        k2::hline(*ctx, c.x1, c.x2, 50, 9);
        EXPECT_EQ(coloured(*ctx, 50, 9), range(c.first, c.end)) << c.x1 << ".." << c.x2;
        EXPECT_TRUE(coloured(*ctx, 49, 9).empty());
        EXPECT_TRUE(coloured(*ctx, 51, 9).empty());
    }
}

TEST(FillRect, WholePageAndEmptyWidth) {
    auto ctx = fresh();
    // The right edge is exclusive but the bottom row is inclusive, so 640 and 399 together cover
    // the whole page.
    k2::fill_rect(*ctx, 0, 0, 640, 399, 13);
    for (int y : {0, 200, 399}) EXPECT_EQ(coloured(*ctx, y, 13).size(), 640u);
    auto other = fresh();
    k2::fill_rect(*other, 100, 10, 100, 20, 13);
    for (int y = 0; y < 400; ++y) ASSERT_TRUE(coloured(*other, y, 13).empty());
}

TEST(DrawBox, InteriorTopAndBottomLeaveColumnX1AndX2) {
    auto ctx = fresh();
    k2::draw_box(*ctx, 20, 30, 10, 10, {1, 2, 3});  // sorted to (10,10)-(20,30)
    EXPECT_EQ(coloured(*ctx, 10, 3), range(10, 20));  // top row: colours[2]
    EXPECT_EQ(coloured(*ctx, 30, 1), range(10, 20));  // bottom row: colours[0]
    EXPECT_EQ(coloured(*ctx, 20, 2), range(11, 20));  // interior: colours[1], from x1 + 1
    EXPECT_EQ(k2::pixel_at(*ctx, 0, 10, 20), 0);      // column x1 keeps what was there
    EXPECT_EQ(k2::pixel_at(*ctx, 0, 20, 20), 0);      // column x2 too
}

k2::Sprite ring_sprite() {
    k2::Sprite s;
    for (int r = 0; r < 32; ++r) {
        // Rows 0, 1, 30 and 31 are solid; the others set only columns 0, 1, 30 and 31. The highest
        // byte is stored first, so the top bit becomes the leftmost pixel.
        uint32_t mask = r < 2 || r > 29 ? 0xFFFFFFFFu : 0xC0000003u;  // a hollow square
        for (int b = 0; b < 4; ++b) {
            s.mask[static_cast<size_t>(r * 4 + b)] = static_cast<uint8_t>(mask >> (24 - 8 * b));
            s.planes[1][static_cast<size_t>(r * 4 + b)] = static_cast<uint8_t>(mask >> (24 - 8 * b));  // colour 2
        }
    }
    return s;
}

TEST(DrawSprite, AnyColumnDrawsTheMaskedPixelsOnly) {
    // Byte-aligned starts (0, 16, 608) are mixed with unaligned ones; 608 is the last column where
    // all 32 fit.
    for (int x : {0, 5, 15, 16, 17, 300, 608}) {
        auto ctx = fresh();
        k2::clear_page(*ctx, 12);
        k2::draw_sprite(*ctx, x, 40, ring_sprite());
        EXPECT_EQ(coloured(*ctx, 40, 2), range(x, x + 32)) << x;        // top edge of the square
        std::vector<int> sides{x, x + 1, x + 30, x + 31};
        EXPECT_EQ(coloured(*ctx, 50, 2), sides) << x;
        EXPECT_EQ(k2::pixel_at(*ctx, 0, x + 10, 50), 12) << x;           // inside the mask-free hole
        EXPECT_EQ(coloured(*ctx, 39, 2).size(), 0u);
        EXPECT_EQ(coloured(*ctx, 72, 2).size(), 0u);
    }
}

TEST(DrawSprite, BeyondTheRightAndBottomEdgesStaysInThePage) {
    auto ctx = fresh();
    k2::draw_sprite(*ctx, 630, 390, ring_sprite());
    EXPECT_EQ(coloured(*ctx, 390, 2), range(630, 640));
    EXPECT_TRUE(coloured(*ctx, 0, 2).empty());  // nothing wrapped to the next row's start
}

TEST(RestoreBlock, ErasesASpriteToExactlyTheStore) {
    for (int x : {0, 8, 9, 23, 300, 608}) {
        auto ctx = fresh();
        for (int y = 0; y < 400; ++y) k2::hline(*ctx, 0, 640, y, (y * 7 + y / 3) % 16);
        for (int i = 0; i < 640; i += 3) k2::plot(*ctx, i, i % 400, 5);
        k2::vram_copy(*ctx, 0);
        const k2::Page before = ctx->machine.pages[0];
        k2::draw_sprite(*ctx, x, 100, ring_sprite());
        // If the sprite drew nothing, the comparison after the restore would pass without proving
        // anything.
        ASSERT_NE(ctx->machine.pages[0], before);
        k2::restore_block(*ctx, x, 100);
        EXPECT_EQ(ctx->machine.pages[0], before) << x;
    }
}

TEST(BackgroundStore, SlotsOutsideZeroAndOneAreFatal) {
    auto ctx = fresh();
    ctx->machine.draw_page = 1;
    k2::restore_vram(*ctx, 1);  // an empty slot copies nothing
    // The draw page goes back to 0 even though the slot was empty.
    EXPECT_EQ(ctx->machine.draw_page, 0);
    for (auto op : {k2::vram_copy, k2::restore_vram}) {
        testing::internal::CaptureStderr();
        EXPECT_THROW(op(*ctx, 2), k2::ProgramExit);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Illegal parameter in "), std::string::npos) << err;
    }
}

TEST(Pages, SetPagesIgnoresBadNumbersAndCopyPageSwitchesTheDrawPage) {
    auto ctx = fresh();
    k2::set_pages(*ctx, 1, 0);
    // One bad number drops the whole call: the display page stays 0 although 1 is valid.
    k2::set_pages(*ctx, 2, 1);
    EXPECT_EQ(ctx->machine.draw_page, 1);
    EXPECT_EQ(ctx->machine.display_page, 0);
    k2::clear_page(*ctx, 6);
    k2::copy_page(*ctx, 1);
    EXPECT_EQ(ctx->machine.draw_page, 0);
    // Colour 6 was painted on page 1 only, so finding it in the last pixel of page 0 shows the
    // copy reached the end.
    EXPECT_EQ(k2::pixel_at(*ctx, 0, 639, 399), 6);
    k2::graphics_display(*ctx, 1);
    k2::graphics_display(*ctx, 2);
    EXPECT_TRUE(ctx->machine.graphics_shown);
}

}  // namespace
