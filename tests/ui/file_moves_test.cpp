/*
 * Calls the file panel's moves directly on a Context and reads back the path, the selected entry
 * and the player records. The tests share one pattern: set a side's path, mask or sort option,
 * rebuild the list with get_file_names, select an entry by name, then make the move. There is a
 * single file_list for both sides, and it belongs to the side in cur_side, so an index in
 * `selected` has a meaning only after that side has been listed. Moves such as child and
 * exchange_sides rebuild the list themselves, which is why no listing call follows them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.hpp"
#include "ui/file_list.hpp"
#include "ui/file_moves.hpp"

namespace {

using k2test::context_on;
using k2test::ScratchDir;

// Drive B: holds GAMES\KDL with programs, a hidden file, a file of another extension and a
// directory with an extension; HOME is the host's current directory inside it.
struct FileMovesTest : testing::Test {
    // Declared before ctx, so the context is destroyed first and the directory outlives it.
    ScratchDir tree;
    std::unique_ptr<k2::Context> ctx;

    void SetUp() override {
        tree.write("GAMES/ACE.KDL", ";player = Ace\n;composer = Me\n");
        tree.write("GAMES/ZOOM.KDL", ";player = Zoom\n");
        tree.write("GAMES/NOTES.TXT", "x");
        tree.write("GAMES/.HIDDEN.KDL", ";player = Hidden\n");
        tree.make_dir("GAMES/KDL");
        tree.make_dir("GAMES/OLD.DIR");
        tree.make_dir("HOME");
        ctx = context_on(tree, "HOME");
        auto& right = ctx->selection.sides[0];
        // A drive number counts from 1 into dir_paths: drive 2 is dir_paths[1], "B:". Drive 0
        // stands for the builtin programs and has no path here.
        right.dir_paths = {"A:", "B:"};
        right.drive = 2;
        ctx->selection.drive_slots = 2;
        ctx->selection.cur_side = 0;
        k2::get_file_names(*ctx);
    }

    k2::SideState& side() { return ctx->selection.sides[0]; }
    std::string path() { return side().dir_paths[1]; }
    // Reads the list as last built, so it names the right entry only while that list is side 0's;
    // at() throws on an index beyond the list.
    std::string selected_name() { return ctx->selection.file_list.entries.at(side().selected).name; }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& e : ctx->selection.file_list.entries) out.push_back(e.name);
        return out;
    }
    void select(const std::string& name) {
        side().selected = k2::find_entry_by_name(*ctx, 0, name);
        // Catches a name that was not found. A failed ASSERT leaves this helper only, and the
        // calling test runs on.
        ASSERT_EQ(selected_name(), name);
    }
};

TEST_F(FileMovesTest, ListShowsSubdirectoriesAndProgramsOnly) {
    side().dir_paths[1] = "B:\\GAMES";
    ctx->settings.sort_option = 3;
    k2::get_file_names(*ctx);
    // NOTES.TXT, .HIDDEN.KDL and OLD.DIR are left out. Directories end in a backslash, programs
    // lose their extension, and *Human* always holds index 0.
    EXPECT_EQ(names(), (std::vector<std::string>{"*Human*", "..\\", "KDL\\", "ACE", "ZOOM"}));
}

TEST_F(FileMovesTest, MaskNarrowsTheProgramFiles) {
    side().dir_paths[1] = "B:\\GAMES";
    side().file_mask = "a*";
    k2::get_file_names(*ctx);
    EXPECT_EQ(names(), (std::vector<std::string>{"*Human*", "..\\", "KDL\\", "ACE"}));
}

TEST_F(FileMovesTest, EnteringAndLeavingSelectsTheWayBack) {
    select("GAMES\\");
    k2::child(*ctx);
    EXPECT_EQ(path(), "B:\\GAMES");
    EXPECT_EQ(selected_name(), "..\\");
    EXPECT_EQ(ctx->players[0].file_name, "..\\");  // the panel recorded the choice

    select("KDL\\");
    k2::child(*ctx);
    EXPECT_EQ(path(), "B:\\GAMES\\KDL");

    k2::go_parent(*ctx);
    EXPECT_EQ(path(), "B:\\GAMES");
    EXPECT_EQ(selected_name(), "KDL\\");
    k2::go_parent(*ctx);
    EXPECT_EQ(path(), "B:");
    EXPECT_EQ(selected_name(), "GAMES\\");

    k2::go_parent(*ctx);  // at the root: nothing happens
    EXPECT_EQ(path(), "B:");
    EXPECT_EQ(selected_name(), "GAMES\\");
}

TEST_F(FileMovesTest, RootToggleGoesToTheRootAndBackToTheCurrentDirectory) {
    side().dir_paths[1] = "B:\\GAMES\\KDL";
    // Any index but 0, so that the reset by the toggle can be seen.
    side().selected = 1;
    k2::toggle_root_current(*ctx);
    EXPECT_EQ(path(), "B:");
    EXPECT_EQ(side().selected, 0);
    // From the root the toggle leads to the host's current directory, not back to GAMES\KDL where
    // the first toggle started.
    k2::toggle_root_current(*ctx);
    EXPECT_EQ(path(), "B:\\HOME");

    auto at_root = context_on(tree);  // the host's current directory is the drive's root
    at_root->selection.sides[0].dir_paths = {"A:", "B:"};
    at_root->selection.sides[0].drive = 2;
    k2::toggle_root_current(*at_root);
    EXPECT_EQ(at_root->selection.sides[0].dir_paths[1], "B:");
}

TEST_F(FileMovesTest, DriveStepsRingThroughTheBuiltinsAndUsableDrives) {
    ctx->selection.drive_slots = 3;  // C: has no drive and is never offered
    side().dir_paths.push_back("C:");
    struct Case {
        int direction;
        uint8_t expected;
    };
    // The steps build on each other from drive 2: forward passes over C: (3) to 0, then 1 and 2;
    // backward gives 1 and 0, then wraps past C: to 2 again.
    const Case steps[] = {{1, 0}, {1, 1}, {1, 2}, {-1, 1}, {-1, 0}, {-1, 2}};
    for (const Case& c : steps) {
        k2::step_drive(*ctx, c.direction);
        EXPECT_EQ(side().drive, c.expected);
    }
}

TEST_F(FileMovesTest, LeavingToAParentThatCutsTheDirectoryOffIsFatal) {
    ctx->settings.recognizable_dir = 42;
    ctx->selection.file_list.capacity = 42;
    // Makes D10 to D59, two digits each so that name order is number order. Counted that way the
    // 37th is D46, well before D55.
    for (int i = 0; i < 50; ++i) tree.make_dir("BIG/D" + std::to_string(10 + i));
    side().dir_paths[1] = "B:\\BIG\\D55";  // beyond the 37 directories the list of BIG takes
    k2::get_file_names(*ctx);
    select("..\\");
    auto [ending, err] = k2test::ending_of([&] { k2::child(*ctx); });
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(err.find("<B:\\BIG>で<D55\\>を見つけられませんでした(child)"), std::string::npos) << err;
}

TEST_F(FileMovesTest, RememberAndRestoreFindTheChosenNamesAgain) {
    auto& left = ctx->selection.sides[1];
    left.dir_paths = {"A:", "B:\\GAMES"};
    left.drive = 2;
    side().dir_paths[1] = "B:\\GAMES";
    ctx->settings.sort_option = 3;  // by name: ACE before ZOOM
    k2::get_file_names(*ctx);
    select("ZOOM");
    // The list must be the left side's before an index is looked up for it.
    ctx->selection.cur_side = 1;
    k2::get_file_names(*ctx);
    left.selected = k2::find_entry_by_name(*ctx, 0, "ACE");
    ctx->selection.cur_side = 0;

    // Must come before the sort option changes, while the indices still point at the chosen names.
    k2::remember_selected_names(*ctx);
    ctx->settings.sort_option = 1;  // newest first: ZOOM moves before ACE
    k2test::fs::last_write_time(tree / "GAMES/ZOOM.KDL",
                                k2test::fs::last_write_time(tree / "GAMES/ACE.KDL") + std::chrono::hours(24));
    k2::restore_selected_names(*ctx);
    EXPECT_EQ(side().selected, 3);

    // Both player records are filled again below, yet cur_side and the list are back on side 0.
    EXPECT_EQ(ctx->selection.cur_side, 0);
    EXPECT_EQ(selected_name(), "ZOOM");
    EXPECT_EQ(ctx->players[0].player_name, "Zoom");
    EXPECT_EQ(ctx->players[1].player_name, "Ace");
    EXPECT_EQ(ctx->players[1].file_name, "Ace");  // shown in display case
}

TEST_F(FileMovesTest, ExchangeLeavesCurSidesListInPlace) {
    auto& left = ctx->selection.sides[1];
    left.dir_paths = {"A:", "B:"};
    left.drive = 0;
    // normal_3 in the builtin list: *Human* is 0, the ten easy programs take 1 to 10, and normal_1
    // starts at 11.
    left.selected = 13;
    side().dir_paths[1] = "B:\\GAMES";
    k2::get_file_names(*ctx);
    select("ACE");

    k2::exchange_sides(*ctx);
    EXPECT_EQ(side().drive, 0);
    // Read without a new get_file_names: the exchange has already listed the builtins now on side
    // 0.
    EXPECT_EQ(selected_name(), "normal_3");
    EXPECT_EQ(ctx->players[0].file_name, "Normal_3");
    EXPECT_EQ(ctx->players[1].player_name, "Ace");
    EXPECT_EQ(left.dir_paths[1], "B:\\GAMES");

    // The left side holds B:\GAMES with ACE since the exchange, so the copy brings both back to
    // the right.
    k2::copy_other_side(*ctx);
    EXPECT_EQ(side().drive, 2);
    EXPECT_EQ(selected_name(), "ACE");
    EXPECT_EQ(ctx->players[0].player_name, "Ace");
}

}  // namespace
