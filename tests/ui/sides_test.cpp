/*
 * Checks how a side's drive, selection and file name become a program path, when a choice counts
 * as a directory, and what swapping or copying the sides moves. A choice is spread over
 * ctx->selection.sides[i] and ctx->players[i], so the tests fill both halves under the same index.
 * No disk is read: the directory paths are plain strings set before each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/context.hpp"
#include "ui/sides.hpp"

namespace {

struct SidesTest : testing::Test {
    std::unique_ptr<k2::Context> ctx = std::make_unique<k2::Context>();
    void SetUp() override {
        // Drive n takes dir_paths[n - 1], so drive 3 gives C:\X\Y; drive 0 has no entry here and
        // yields the prefix "@:" instead.
        for (auto& side : ctx->selection.sides) side.dir_paths = {"A:\\GAMES", "B:", "C:\\X\\Y"};
    }
};

TEST_F(SidesTest, ProgramPathIsLowerCaseAndNamesTheListOrTheDirectory) {
    struct Case {
        uint8_t drive;
        int16_t selected;
        std::string file_name;
        std::string path;
    };
    const Case cases[] = {
        {1, 3, "ACE", "a:\\games\\ace.kdl"},
        {2, 1, "Foo", "b:\\foo.kdl"},  // the root has no backslash of its own
        {0, 13, "normal_3", "@:normal_3.kdl"},
        {1, 0, "*Human*", "*Human*"},
        {3, 2, "\x83\x41\x83\x5A", "c:\\x\\y\\\x83\x41\x83\x5A.kdl"},  // trail bytes keep their case
    };
    // Selection 0 returns the name unchanged, without path or extension. In the last case 0x41 and
    // 0x5A are also the codes of 'A' and 'Z', so lower-casing byte by byte would spoil the name.
    for (const Case& c : cases) {
        ctx->selection.sides[0].drive = c.drive;
        ctx->selection.sides[0].selected = c.selected;
        ctx->players[0].file_name = c.file_name;
        EXPECT_EQ(k2::selected_program_path(*ctx, 0), c.path);
    }
}

TEST_F(SidesTest, DirectoryChoiceNeedsABackslashAndADiskDrive) {
    auto& side = ctx->selection.sides[1];
    auto& info = ctx->players[1];
    side.drive = 1;
    info.file_name = "GAMES\\";
    EXPECT_TRUE(k2::selected_is_directory(*ctx, 1));
    info.file_name = "ACE";
    EXPECT_FALSE(k2::selected_is_directory(*ctx, 1));
    side.drive = 0;
    info.file_name = "GAMES\\";
    EXPECT_FALSE(k2::selected_is_directory(*ctx, 1));
}

TEST_F(SidesTest, SwapAndCopyLeaveTheSavedMasksWithTheirSides) {
    auto& right = ctx->selection.sides[0];
    auto& left = ctx->selection.sides[1];
    right.drive = 1;
    right.file_mask = "AB*";
    right.saved_mask = "R*";
    right.selected = 4;
    right.dir_paths[0] = "A:\\RIGHT";
    ctx->players[0].player_name = "Righty";
    ctx->players[0].weight = 120;
    left.drive = 0;
    left.file_mask = "*";
    left.saved_mask = "L*";
    left.selected = 13;
    ctx->players[1].player_name = "Lefty";
    ctx->players[1].is_human = true;

    // The references stay bound to the slots, not to the choices: afterwards `right` holds what
    // was set through `left`, except saved_mask.
    k2::swap_side_choices(*ctx);
    EXPECT_EQ(right.drive, 0);
    EXPECT_EQ(right.selected, 13);
    EXPECT_EQ(right.file_mask, "*");
    EXPECT_EQ(right.saved_mask, "R*");
    EXPECT_EQ(left.drive, 1);
    EXPECT_EQ(left.selected, 4);
    EXPECT_EQ(left.file_mask, "AB*");
    EXPECT_EQ(left.saved_mask, "L*");
    EXPECT_EQ(left.dir_paths[0], "A:\\RIGHT");
    EXPECT_EQ(ctx->players[0].player_name, "Lefty");
    EXPECT_TRUE(ctx->players[0].is_human);
    EXPECT_EQ(ctx->players[1].weight, 120);

    // The left side holds Righty's choice since the swap, so the copy brings drive 1 and selection
    // 4 back to the right and overwrites is_human there.
    ctx->selection.cur_side = 0;  // copy the left side's choice into the right side
    k2::copy_other_side_choice(*ctx);
    EXPECT_EQ(right.drive, 1);
    EXPECT_EQ(right.selected, 4);
    EXPECT_EQ(right.dir_paths[0], "A:\\RIGHT");
    EXPECT_EQ(right.saved_mask, "R*");
    EXPECT_EQ(ctx->players[0].player_name, "Righty");
    EXPECT_FALSE(ctx->players[0].is_human);
}

}  // namespace
