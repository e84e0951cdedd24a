#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "platform/host/ending.hpp"
#include "platform/machine/graphics.hpp"
#include "shell/context.hpp"

namespace {

using k2::Context;

std::unique_ptr<Context> fresh() { return std::make_unique<Context>(); }

// The columns of row y on the draw page with colour c.
std::vector<int> coloured(const Context& ctx, int y, int c) {
    std::vector<int> xs;
    for (int x = 0; x < k2::kScreenWidth; ++x)
        if (k2::pixel_at(ctx.machine, ctx.machine.draw_page, x, y) == c) xs.push_back(x);
    return xs;
}

std::vector<int> range(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x < to; ++x) xs.push_back(x);
    return xs;
}

TEST(Hline, CoversFromTheSmallerEndUpToTheLarger) {
    struct Case { int x1, x2, first, end; };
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
        k2::hline(ctx->machine, c.x1, c.x2, 50, 9);
        EXPECT_EQ(coloured(*ctx, 50, 9), range(c.first, c.end)) << c.x1 << ".." << c.x2;
        EXPECT_TRUE(coloured(*ctx, 49, 9).empty());
        EXPECT_TRUE(coloured(*ctx, 51, 9).empty());
    }
}

TEST(FillRect, WholePageAndEmptyWidth) {
    auto ctx = fresh();
    k2::fill_rect(ctx->machine, 0, 0, 640, 399, 13);
    for (int y : {0, 200, 399}) EXPECT_EQ(coloured(*ctx, y, 13).size(), 640u);
    auto other = fresh();
    k2::fill_rect(other->machine, 100, 10, 100, 20, 13);
    for (int y = 0; y < 400; ++y) ASSERT_TRUE(coloured(*other, y, 13).empty());
}

TEST(DrawBox, InteriorTopAndBottomLeaveColumnX1AndX2) {
    auto ctx = fresh();
    k2::draw_box(ctx->machine, 20, 30, 10, 10, {1, 2, 3});  // sorted to (10,10)-(20,30)
    EXPECT_EQ(coloured(*ctx, 10, 3), range(10, 20));  // top row: colours[2]
    EXPECT_EQ(coloured(*ctx, 30, 1), range(10, 20));  // bottom row: colours[0]
    EXPECT_EQ(coloured(*ctx, 20, 2), range(11, 20));  // interior: colours[1], from x1 + 1
    EXPECT_EQ(k2::pixel_at(ctx->machine, 0, 10, 20), 0);      // column x1 keeps what was there
    EXPECT_EQ(k2::pixel_at(ctx->machine, 0, 20, 20), 0);      // column x2 too
}

k2::Sprite ring_sprite() {
    k2::Sprite s;
    for (int r = 0; r < 32; ++r) {
        uint32_t mask = r < 2 || r > 29 ? 0xFFFFFFFFu : 0xC0000003u;  // a hollow square
        for (int b = 0; b < 4; ++b) {
            s.mask[static_cast<size_t>(r * 4 + b)] = static_cast<uint8_t>(mask >> (24 - 8 * b));
            s.planes[1][static_cast<size_t>(r * 4 + b)] = static_cast<uint8_t>(mask >> (24 - 8 * b));  // colour 2
        }
    }
    return s;
}

TEST(DrawSprite, AnyColumnDrawsTheMaskedPixelsOnly) {
    for (int x : {0, 5, 15, 16, 17, 300, 608}) {
        auto ctx = fresh();
        k2::clear_page(ctx->machine, 12);
        k2::draw_sprite(ctx->machine, x, 40, ring_sprite());
        EXPECT_EQ(coloured(*ctx, 40, 2), range(x, x + 32)) << x;        // top edge of the square
        std::vector<int> sides{x, x + 1, x + 30, x + 31};
        EXPECT_EQ(coloured(*ctx, 50, 2), sides) << x;
        EXPECT_EQ(k2::pixel_at(ctx->machine, 0, x + 10, 50), 12) << x;           // inside the mask-free hole
        EXPECT_EQ(coloured(*ctx, 39, 2).size(), 0u);
        EXPECT_EQ(coloured(*ctx, 72, 2).size(), 0u);
    }
}

TEST(DrawSprite, BeyondTheRightAndBottomEdgesStaysInThePage) {
    auto ctx = fresh();
    k2::draw_sprite(ctx->machine, 630, 390, ring_sprite());
    EXPECT_EQ(coloured(*ctx, 390, 2), range(630, 640));
    EXPECT_TRUE(coloured(*ctx, 0, 2).empty());  // nothing wrapped to the next row's start
}

TEST(RestoreBlock, ErasesASpriteToExactlyTheStore) {
    for (int x : {0, 8, 9, 23, 300, 608}) {
        auto ctx = fresh();
        for (int y = 0; y < 400; ++y) k2::hline(ctx->machine, 0, 640, y, (y * 7 + y / 3) % 16);
        for (int i = 0; i < 640; i += 3) k2::plot(ctx->machine, i, i % 400, 5);
        k2::vram_copy(ctx->machine, 0);
        const k2::Page before = ctx->machine.pages[0];
        k2::draw_sprite(ctx->machine, x, 100, ring_sprite());
        ASSERT_NE(ctx->machine.pages[0], before);
        k2::restore_block(ctx->machine, x, 100);
        EXPECT_EQ(ctx->machine.pages[0], before) << x;
    }
}

TEST(BackgroundStore, SlotsOutsideZeroAndOneAreFatal) {
    auto ctx = fresh();
    ctx->machine.draw_page = 1;
    k2::restore_vram(ctx->machine, 1);  // an empty slot copies nothing
    EXPECT_EQ(ctx->machine.draw_page, 0);
    for (auto op : {k2::vram_copy, k2::restore_vram}) {
        testing::internal::CaptureStderr();
        EXPECT_THROW(op(ctx->machine, 2), k2::ProgramExit);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Illegal parameter in "), std::string::npos) << err;
    }
}

TEST(Pages, SetPagesIgnoresBadNumbersAndCopyPageSwitchesTheDrawPage) {
    auto ctx = fresh();
    k2::set_pages(ctx->machine, 1, 0);
    k2::set_pages(ctx->machine, 2, 1);
    EXPECT_EQ(ctx->machine.draw_page, 1);
    EXPECT_EQ(ctx->machine.display_page, 0);
    k2::clear_page(ctx->machine, 6);
    k2::copy_page(ctx->machine, 1);
    EXPECT_EQ(ctx->machine.draw_page, 0);
    EXPECT_EQ(k2::pixel_at(ctx->machine, 0, 639, 399), 6);
    k2::graphics_display(ctx->machine, 1);
    k2::graphics_display(ctx->machine, 2);
    EXPECT_TRUE(ctx->machine.graphics_shown);
}

// Every byte of both pages, the unshown tail of each plane included, set to a pattern that differs
// from byte to byte and plane to plane, so that a pixel drawn in the wrong place shows.
void fill_pattern(Context& ctx) {
    for (size_t page = 0; page < 2; ++page)
        for (size_t p = 0; p < 4; ++p)
            for (size_t i = 0; i < static_cast<size_t>(k2::kPlaneBytes); ++i)
                ctx.machine.pages[page][p][i] = static_cast<uint8_t>(i * 37 + (i >> 7) * 11 + p * 101 + page * 53);
}

// Sets pixel (x, y) of a page copy to colour c, bit by bit (the model drawing is checked against).
void set_pixel(k2::Page& page, int x, int y, int c) {
    const size_t offset = static_cast<size_t>(y * k2::kRowBytes + x / 8);
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    for (size_t p = 0; p < 4; ++p) page[p][offset] = (c >> p & 1) ? (page[p][offset] | bit) : (page[p][offset] & ~bit);
}

TEST(FillRect, NarrowAndWideSpansOnAPatternedPageTouchExactlyTheirPixels) {
    struct Case { int x1, y1, x2, y2, colour; };
    const Case cases[] = {
        {0, 0, 64, 3, 5},        // exactly eight bytes
        {0, 10, 65, 12, 10},     // nine bytes: the byte-wise path
        {3, 20, 61, 20, 15},     // inside eight bytes, ragged ends
        {7, 30, 9, 31, 0},       // across one byte boundary
        {632, 395, 640, 399, 9}, // the last byte of the last rows: the word reaches the unshown tail
        {600, 396, 700, 405, 6}, // clipped right and below
        {-9, -3, 20, 2, 12},     // clipped left and above
        {100, 50, 100, 60, 3},   // empty width
        {72, 61, 8, 55, 11},     // reversed corners
    };
    for (const Case& c : cases) {
        auto ctx = fresh();
        fill_pattern(*ctx);
        k2::Page expected = ctx->machine.pages[0];
        for (int y = std::max(std::min(c.y1, c.y2), 0); y <= std::min(std::max(c.y1, c.y2), 399); ++y)
            for (int x = std::max(std::min(c.x1, c.x2), 0); x < std::min(std::max(c.x1, c.x2), 640); ++x)
                set_pixel(expected, x, y, c.colour);
        const k2::Page other = ctx->machine.pages[1];
        k2::fill_rect(ctx->machine, c.x1, c.y1, c.x2, c.y2, c.colour);
        EXPECT_TRUE(ctx->machine.pages[0] == expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_TRUE(ctx->machine.pages[1] == other);
    }
}

// A sprite of scattered dots; the image lies inside the mask.
k2::Sprite speckled_sprite() {
    std::mt19937 random(7);
    k2::Sprite s;
    for (size_t i = 0; i < 128; ++i) {
        s.mask[i] = static_cast<uint8_t>(random());
        for (auto& plane : s.planes) plane[i] = static_cast<uint8_t>(random() & s.mask[i]);
    }
    return s;
}

TEST(DrawSprite, AtEveryShiftAndAtTheEdgesOnlyTheMaskedPixelsInsideThePageChange) {
    const k2::Sprite sprite = speckled_sprite();
    struct Case { int x, y; };
    std::vector<Case> cases;
    for (int x = 0; x < 18; ++x) cases.push_back({x, 100});        // every shift
    for (int x = 600; x <= 641; ++x) cases.push_back({x, 390});    // right and bottom edges
    cases.insert(cases.end(), {{300, 0}, {300, 368}, {300, 399}, {300, 400}, {-1, 50}, {50, -1}, {800, 50}});
    for (const Case& c : cases) {
        auto ctx = fresh();
        fill_pattern(*ctx);
        k2::Page expected = ctx->machine.pages[0];
        if (c.x >= 0 && c.y >= 0) {
            for (int r = 0; r < 32 && c.y + r < 400; ++r)
                for (int col = 0; col < 32 && c.x + col < 640; ++col) {
                    const size_t byte = static_cast<size_t>(r * 4 + col / 8);
                    const int bit = 7 - col % 8;
                    if (!(sprite.mask[byte] >> bit & 1)) continue;
                    int colour = 0;
                    for (int p = 0; p < 4; ++p) colour |= (sprite.planes[static_cast<size_t>(p)][byte] >> bit & 1) << p;
                    set_pixel(expected, c.x + col, c.y + r, colour);
                }
        }
        k2::draw_sprite(ctx->machine, c.x, c.y, sprite);
        EXPECT_TRUE(ctx->machine.pages[0] == expected) << c.x << "," << c.y;
    }
}

TEST(Pages, CopiesAndRestoresMakeTheWholePlanesEqualWhereverTheyDiffered) {
    // Single bytes changed at block edges and in the unshown tail must all be carried over.
    const size_t changed[] = {0, 4095, 4096, 20000, 31999, 32000, 32767};
    auto ctx = fresh();
    fill_pattern(*ctx);
    k2::copy_page(ctx->machine, 0);
    ASSERT_TRUE(ctx->machine.pages[1] == ctx->machine.pages[0]);
    for (size_t i = 0; i < std::size(changed); ++i) ctx->machine.pages[0][i % 4][changed[i]] ^= 0x5A;
    k2::copy_page(ctx->machine, 0);
    EXPECT_TRUE(ctx->machine.pages[1] == ctx->machine.pages[0]);

    k2::vram_copy(ctx->machine, 0);
    const k2::Page stored = ctx->machine.pages[0];
    for (size_t i = 0; i < std::size(changed); ++i) ctx->machine.pages[0][3 - i % 4][changed[i]] ^= 0xA5;
    k2::restore_vram(ctx->machine, 0);
    for (size_t p = 0; p < 4; ++p) {
        // The shown part comes back; the unshown tail is not part of the store and stays.
        EXPECT_TRUE(std::equal(stored[p].begin(), stored[p].begin() + k2::kShownBytes, ctx->machine.pages[0][p].begin())) << p;
    }
    EXPECT_EQ(ctx->machine.pages[0][2][32000], static_cast<uint8_t>(stored[2][32000] ^ 0xA5));  // changed in plane 2
}

}  // namespace
