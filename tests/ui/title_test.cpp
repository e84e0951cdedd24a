/*
 * Tests two building blocks of the title without running it: the menu step, a plain function of
 * the selected item and a key, and the covering of one text column, which writes straight into the
 * machine's text cells.
 */
#include <gtest/gtest.h>

#include <memory>

#include "shell/context.hpp"
#include "ui/title.hpp"

namespace {

TEST(MenuMove, CursorKeysWrapRoundTheFourItems) {
    struct Case {
        int selected;
        int key;
        int expected;
    };
    const Case cases[] = {
        {1, '2', 2}, {3, '2', 4}, {4, '2', 1}, {4, 'U', 1},  // down, after Exit comes Campaign
        {2, '8', 1}, {1, '8', 4}, {1, 'D', 4}, {4, '8', 3},  // up, before Campaign comes Exit
        {2, ' ', 2}, {3, 'Q', 3}, {1, '6', 1},               // other keys move nothing
    };
    for (const Case& c : cases) EXPECT_EQ(k2::menu_move(c.selected, c.key), c.expected) << c.selected << " " << char(c.key);
}

TEST(CoverColumn, BlocksHideOneColumnInEveryRowAndUncoverLeavesItBlack) {
    auto ctx = std::make_unique<k2::Context>();
    k2::cover_column(*ctx, 79, true);
    for (int row = 0; row < k2::kTextRows; ++row) {
        const auto& cell = ctx->machine.text[static_cast<size_t>(row * k2::kTextColumns + 79)];
        EXPECT_EQ(cell.code, 0x87);
        EXPECT_EQ(cell.attr, 0x01);
        // The neighbouring column must keep its blank, so the cover is one column wide.
        EXPECT_EQ(ctx->machine.text[static_cast<size_t>(row * k2::kTextColumns + 78)].code, 0x20);
    }
    k2::cover_column(*ctx, 79, false);
    // Uncovering writes code 0 and does not bring back a 0x20 blank like the one next to it; row 0
    // stands for the column here.
    EXPECT_EQ(ctx->machine.text[79].code, 0);
}

}  // namespace
