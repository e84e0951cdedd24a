#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/ui/ui_fixture.hpp"
#include "ui/file_list.hpp"
#include "ui/file_moves.hpp"
#include "ui/first_choice.hpp"

namespace {

using k2test::context_on;
using k2test::ScratchDir;

struct FirstChoiceTest : testing::Test {
    ScratchDir tree;
    std::unique_ptr<k2::Context> ctx;

    void SetUp() override {
        tree.write("GAMES/ACE.KDL", ";player = Ace\n");
        // AB1 and ABX share a prefix, so a mask AB* fits both while a full name picks one.
        tree.write("GAMES/AB1.KDL", ";player = Ab one\n");
        tree.write("GAMES/ABX.KDL", ";player = Ab x\n");
        tree.make_dir("GAMES/SUB");
        ctx = context_on(tree);
        k2::init_sides(*ctx);
    }

    // Changes the context: it makes `side` the current one and rebuilds the shared list, since the
    // stored index means nothing without that side's list.
    std::string selected_name(int side) {
        ctx->selection.cur_side = side;
        k2::get_file_names(*ctx);
        return ctx->selection.file_list.entries.at(ctx->selection.sides[side].selected).name;
    }
};

TEST_F(FirstChoiceTest, StartsOnTheCurrentDriveWithEveryUsableDriveAtItsCurrentDirectory) {
    const auto& side = ctx->selection.sides[1];
    EXPECT_EQ(side.drive, 1);  // A:, the host's root, holds the host's current directory
    // Stops the test here if there are too few drives, as the paths of B: and C: are read next.
    ASSERT_GE(ctx->selection.drive_slots, 3);
    EXPECT_EQ(side.dir_paths[1], "B:");  // the current directory lies below B's root itself
    EXPECT_EQ(side.dir_paths[2], "C:");  // no drive C: its root form
    EXPECT_TRUE(ctx->players[0].is_human);
    EXPECT_EQ(ctx->selection.sides[0].dir_paths, side.dir_paths);
}

TEST_F(FirstChoiceTest, PlayerPathsChooseTheEntry) {
    struct Case {
        std::optional<std::string> text;
        uint8_t drive;
        const char* path;  // of the chosen drive; nullptr: not looked at
        const char* mask;
        const char* entry;
    };
    const Case cases[] = {
        {std::nullopt, 1, nullptr, "*", "*Human*"},
        {"*Human*", 1, nullptr, "*", "*Human*"},
        {"@:NORMAL_3", 0, nullptr, "*", "normal_3"},
        {"@:nobody", 0, nullptr, "*", "*Human*"},
        {"@:normal_30", 0, nullptr, "*", "*Human*"},
        {"B:\\GAMES\\", 2, "B:\\GAMES", "*", "*Human*"},
        {"B:\\GAMES\\AB*.KDL", 2, "B:\\GAMES", "AB*", "*Human*"},
        {"B:\\GAMES\\ACE", 2, "B:\\GAMES", "*", "ACE"},
        {"b:\\games\\ace.kdl", 2, "B:\\games", "*", "ACE"},  // the directory as typed
        {"B:\\GAMES\\SUB\\..\\.\\ABX.Kdl", 2, "B:\\GAMES", "*", "ABX"},
        {"B:\\", 2, "B:", "*", "*Human*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        // A fresh context for each case, so no drive, path or mask carries over from the one
        // before.
        ctx = context_on(tree);
        k2::init_sides(*ctx);
        ctx->settings.right_player_file = c.text;
        k2::make_first_choices(*ctx);
        const auto& side = ctx->selection.sides[0];
        EXPECT_EQ(side.drive, c.drive);
        // Also keeps drive 0 away from the index below, where 0 - 1u would wrap to a huge number.
        if (c.path) {
            EXPECT_EQ(side.dir_paths[c.drive - 1u], c.path);
        }
        EXPECT_EQ(side.file_mask, c.mask);
        EXPECT_EQ(selected_name(0), c.entry);
    }
}

TEST_F(FirstChoiceTest, BadPlayerPathsAreFatal) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The message names the part that failed: the drive for Q:, the directory for NOPE, else the
    // file with .kdl added, even after an extension already typed. ABCDEFGHI is too long with nine
    // characters.
    const Case cases[] = {
        {"B:\\GAMES", "<B:\\GAMES.kdl> が見つかりません。"},  // a file name: there is no GAMES.KDL
        {"B:\\GAMES\\NOBODY.KDL", "<B:\\GAMES\\NOBODY.KDL.kdl> が見つかりません。"},
        {"B:\\GAMES\\ACE.TXT", ".kdl 以外の拡張子は指定しないで下さい"},
        {"B:\\NOPE\\ACE.KDL", "<B:\\NOPE> が見つかりません。"},
        {"B:\\GAMES\\ABCDEFGHI.KDL", "ファイル名が長すぎます"},
        {"Q:\\ACE.KDL", "<Q:> が見つかりません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ctx->settings.left_player_file = c.text;
        auto [ending, err] = k2test::ending_of([&] { k2::make_first_choices(*ctx); });
        EXPECT_EQ(ending.code, 2);
        EXPECT_NE(err.find(std::string("*** ") + c.message + " ***"), std::string::npos) << err;
    }
}

// A program named on the command line is the one chosen, found by its name when the list is made:
// a file added before it in the list does not move the choice, and one removed since start-up
// is not found rather than replaced by its neighbour. A run that starts at once (-s+) never
// shows the list and so lists no directory for it.
TEST_F(FirstChoiceTest, ANamedProgramIsChosenByItsNameAndIsNotFoundOnceGone) {
    for (const int16_t sudden : {0, 1}) {
        SCOPED_TRACE(sudden ? "-s+" : "-s-");
        tree.write("GAMES/ACE.KDL", ";player = Ace\n");
        std::filesystem::remove(tree / "GAMES/AAA.KDL");
        ctx = context_on(tree);
        ctx->settings.sudden_exec = sudden;
        k2::init_sides(*ctx);
        ctx->settings.right_player_file = "B:\\GAMES\\ACE.KDL";
        const long reads = ctx->files.listings.reads;
        k2::make_first_choices(*ctx);
        EXPECT_EQ(ctx->files.listings.reads, reads) << "the choice listed the directory";
        tree.write("GAMES/AAA.KDL", ";player = Aaa\n");
        EXPECT_EQ(selected_name(0), "ACE");
        if (sudden) {
            EXPECT_EQ(ctx->files.listings.reads, reads) << "a list no one sees was read";
        }
        std::filesystem::remove(tree / "GAMES/ACE.KDL");
        auto [ending, err] = k2test::ending_of([&] { k2::get_file_names(*ctx); });
        EXPECT_EQ(ending.code, 2);
        EXPECT_NE(err.find("*** <B:\\GAMES\\ACE.KDL.kdl> が見つかりません。 ***"), std::string::npos) << err;
    }
}

TEST(FirstChoice, EmptyRootDirectoryIsNotFound) {
    ScratchDir empty;
    auto ctx = context_on(empty);
    k2::init_sides(*ctx);
    ctx->settings.right_player_file = "B:\\";
    auto [ending, err] = k2test::ending_of([&] { k2::make_first_choices(*ctx); });
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(err.find("*** <B:> が見つかりません。 ***"), std::string::npos) << err;
}

}  // namespace
