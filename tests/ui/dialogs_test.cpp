#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_path.hpp"
#include "platform/host/key_script.hpp"
#include "platform/machine/text_layer.hpp"
#include "tests/ui/selection_fixture.hpp"
#include "ui/dialogs.hpp"
#include "ui/file_list.hpp"
#include "ui/file_moves.hpp"

namespace {

using k2test::list_part;
using k2test::wide;

struct DialogTest : k2test::SelectionFixture {
    void SetUp() override {
        for (const char* name : {"AB", "ABC", "ZED"}) tree.write(std::string("BOTS/") + name + ".KDL", k2test::kChaserBot);
        tree.make_dir("BOTS/SUB");
    }
    // A context browsing BOTS (side 1, the left player) and a dialog run on the keys.
    template <typename Dialog>
    void run_dialog(const std::string& keys, Dialog dialog) {
        ctx->selection.cur_side = 1;
        ctx->selection.screen_state = k2::ScreenState::filer;
        k2::get_file_names(*ctx);
        set_script("wait 2\n" + keys + "wait 2\n");
        dialog(*ctx);
    }
    k2::SideState& left() { return ctx->selection.sides[1]; }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& e : ctx->selection.file_list.entries) out.push_back(e.name);
        return out;
    }
};

TEST_F(DialogTest, FileMaskEditing) {
    struct Case {
        const char* start;   // the mask before the dialog
        const char* keys;
        const char* mask;    // afterwards, compared without regard to case
        size_t entries;      // *Human*, ..\, SUB\ and the files the mask lists
    };
    const Case cases[] = {
        {"*", "tap RETURN\n", "*", 6},                  // starts empty, RETURN keeps "*"
        {"*", "type zz\ntap ESC\n", "*", 6},            // ESC keeps the mask
        {"*", "type ab\ntap RETURN\n", "ab", 4},        // no wildcard: only ab.kdl
        {"AB*", "tap RETURN\n", "AB", 4},               // RETURN on an unchanged mask drops the "*"
        {"*", "type abc\ntap BS\ntap RETURN\n", "ab", 4},
        {"*", "type a.b:c\ntap RETURN\n", "abc", 4},    // "." and ":" are not taken
        {"*", "type abcdefghij\ntap RETURN\n", "abcdefgh", 3},  // at most 8 characters
        {"Z*", "type x\ntap HOME\ntype a*\ntap RETURN\n", "a*", 5},  // HOME/CLR empties the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.keys);
        make_context("BOTS");
        left().file_mask = c.start;
        run_dialog(c.keys, k2::edit_file_mask);
        EXPECT_EQ(k2::compare_names_folded(left().file_mask, c.mask), 0) << left().file_mask;
        EXPECT_EQ(ctx->selection.file_list.entries.size(), c.entries);
    }
}

TEST_F(DialogTest, TheMaskDialogShowsTheBufferAndTheBlockCursor) {
    make_context("BOTS");
    run_dialog("type ab\nwait 5\ndump @mask\ntap RETURN\n", k2::edit_file_mask);
    // The block cursor is a game-font character of its own; the dump shows what it can.
    const std::string row = k2test::row_of(dump("mask"), 16);
    EXPECT_EQ(row.find(wide("File mask:[Ab")), 30u) << row;
    EXPECT_NE(row.find("]"), std::string::npos) << row;
}

TEST_F(DialogTest, TheMaskToggleSwitchesBetweenStarAndTheMaskPutAside) {
    make_context("BOTS");
    left().file_mask = "AB*";
    left().selected = 5;  // ZED, the last entry of the full list
    run_dialog("", k2::toggle_file_mask);
    EXPECT_EQ(left().file_mask, "*");
    EXPECT_EQ(left().saved_mask, "AB*");
    EXPECT_EQ(left().selected, 5);
    run_dialog("", k2::toggle_file_mask);
    EXPECT_EQ(left().file_mask, "AB*");
    EXPECT_EQ(left().selected, 4);  // beyond the shorter list: its last entry
}

TEST_F(DialogTest, SortDialogChoosesByLetterCursorOrKeepsOnEsc) {
    struct Case {
        int start;
        const char* keys;
        int chosen;
    };
    const Case cases[] = {
        {0, "type n\n", 1}, {0, "type F\n", 4}, {3, "type c\n", 0},
        {0, "tap DOWN\ntap DOWN\ntap RETURN\n", 2},    // cursor keys, then RETURN takes it
        {0, "tap KP2\ntap KP8\ntap KP2\ntap SPACE\n", 1},
        {2, "tap DOWN\ntap ESC\n", 2},                 // ESC keeps the option as it was
        {0, "tap UP\ntap RETURN\n", 0},                // stops at the top without rotate_cursor
        {0, "type q\ntype o\n", 2},                    // other characters ask again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make_context("BOTS");
        ctx->settings.sort_option = static_cast<int16_t>(c.start);
        run_dialog(c.keys, k2::choose_sort_option);
        EXPECT_EQ(ctx->settings.sort_option, c.chosen);
    }
}

TEST_F(DialogTest, SortingKeepsBothSidesOnTheirEntriesByName) {
    make_context("BOTS");
    ctx->settings.sort_option = 3;  // alphabetical: *Human*, ..\, SUB\, AB, ABC, ZED
    ctx->selection.cur_side = 0;
    ctx->selection.sides[0].drive = left().drive;
    ctx->selection.sides[0].dir_paths = left().dir_paths;
    k2::get_file_names(*ctx);
    ctx->selection.sides[0].selected = 4;  // ABC
    left().selected = 5;                    // ZED
    run_dialog("type n\n", k2::choose_sort_option);
    for (int side : {0, 1}) {
        ctx->selection.cur_side = side;
        k2::get_file_names(*ctx);
        const auto& entries = ctx->selection.file_list.entries;
        EXPECT_EQ(entries[static_cast<size_t>(ctx->selection.sides[side].selected)].name, side == 0 ? "ABC" : "ZED");
    }
}

TEST_F(DialogTest, TheDrivePrompt) {
    struct Case {
        const char* keys;
        int drive;
        bool chosen;  // a choice starts the side on "*Human*"
    };
    const Case cases[] = {
        {"type @\n", 0, true},
        {"type a\n", 1, true},
        {"type B\n", 2, true},
        {"type z\ntype 1\ntap ESC\n", 2, false},  // no drive Z, not a letter: asked again
        {"tap RETURN\n", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make_context("BOTS");
        left().selected = 3;
        run_dialog(c.keys, k2::prompt_drive);
        EXPECT_EQ(left().drive, c.drive);
        EXPECT_EQ(left().selected, c.chosen ? 0 : 3);
    }
}

TEST_F(DialogTest, ADirectoryTreeDeeperThanElevenLevelsEndsInTooDeep) {
    std::string deep = "BOTS";
    for (int level = 1; level <= 12; ++level) deep += "/L" + std::to_string(level);
    tree.make_dir(deep);
    make_context(deep);
    run_dialog("wait 5\ndump @tree\ntap SPACE\n", k2::show_directory_tree);
    const std::string screen = dump("tree");
    EXPECT_EQ(k2test::row_of(screen, 11).find(wide("Root")), 30u) << screen;
    EXPECT_NE(k2test::row_of(screen, 12).find(wide("BOTS")), std::string::npos) << screen;
    for (int level = 1; level <= 10; ++level)
        EXPECT_NE(k2test::row_of(screen, 12 + level).find(wide("L" + std::to_string(level))), std::string::npos) << level;
    EXPECT_EQ(k2test::row_of(screen, 23).find(wide("Too Deep!")), 30u + 24) << screen;
    EXPECT_EQ(screen.find(wide("L11")), std::string::npos);
}

TEST_F(DialogTest, AShallowTreeShowsEveryLevelAndTheListComesBack) {
    tree.make_dir("BOTS/SUB/INNER");
    make_context("BOTS/SUB/INNER");
    run_dialog("wait 5\ndump @tree\ntap SPACE\n", k2::show_directory_tree);
    const std::string screen = dump("tree");
    EXPECT_EQ(k2test::row_of(screen, 11).find(wide("Root")), 30u);
    EXPECT_NE(k2test::row_of(screen, 13).find(wide("SUB")), std::string::npos) << screen;
    EXPECT_NE(k2test::row_of(screen, 14).find(wide("INNER")), std::string::npos) << screen;
    // Each level below the root begins with the branch, drawn (not an empty cell).
    for (int row : {12, 13, 14}) EXPECT_NE(k2test::row_of(screen, row).find("\u2514\u2500"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Too Deep"), std::string::npos);
    EXPECT_NE(list_part(k2::text_dump(ctx->machine), 10).find(wide("*Human*")), std::string::npos);
}

}  // namespace
