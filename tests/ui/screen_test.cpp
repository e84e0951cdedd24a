#include <gtest/gtest.h>

#include <string>

#include "platform/machine/text_layer.hpp"
#include "tests/ui/selection_fixture.hpp"
#include "ui/file_moves.hpp"
#include "ui/selection_screen_draw.hpp"

namespace {

using k2::ScreenState;
using k2test::list_part;
using k2test::menu_part;
using k2test::wide;

struct ScreenTest : k2test::SelectionFixture {
    void SetUp() override {
        tree.write("BOTS/CHASER.KDL", k2test::kChaserBot);
        tree.write("BOTS/PUSHER.KDL", k2test::kPusherBot);
        tree.make_dir("BOTS/OLD");
    }
};

// The keys from the main menu's "Start Game" into the left side's list, on BOTS\ at the root.
constexpr const char* kIntoLeftFiler = "tap DOWN\nwait 2\ntap RETURN\nwait 20\n";

TEST_F(ScreenTest, ReturnOnAFileGoesToStartGameAndASecondReturnPlays) {
    make_context();
    // BOTS\, into it ("..\" selected), OLD\ then CHASER: RETURN takes it and goes to Start Game.
    run_screen(std::string(kIntoLeftFiler) +
               "tap DOWN\nwait 2\ntap RETURN\nwait 2\ntap DOWN\nwait 2\ntap DOWN\nwait 2\n"
               "tap RETURN\nwait 20\ndump @menu\ntap RETURN\nwait 40\ndump @match\n");
    const std::string menu = dump("menu");
    EXPECT_NE(menu_part(menu, 10).find(wide("Start Game")), std::string::npos) << menu;
    EXPECT_NE(k2test::row_of(menu, 2).find(wide("Chaser")), std::string::npos) << menu;
    const std::string match = dump("match");
    EXPECT_NE(match.find(wide("1st round")), std::string::npos) << match;
    EXPECT_FALSE(ctx->players[1].is_human);
    EXPECT_TRUE(ctx->players[0].is_human);
}

TEST_F(ScreenTest, StartWithADirectoryChosenIsDropped) {
    make_context();
    // Left side on BOTS\, then X in the filer and X in the main menu.
    run_screen(std::string(kIntoLeftFiler) + "tap DOWN\nwait 2\ntap X\nwait 20\ndump @filer\n"
                                             "tap LEFT\nwait 20\ntap X\nwait 20\ndump @menu\n");
    EXPECT_EQ(menu_part(dump("filer"), 10).find(wide("Left Player")), 1u) << dump("filer");
    EXPECT_EQ(menu_part(dump("menu"), 10).find(wide("Start Game")), 1u) << dump("menu");
    EXPECT_TRUE(ctx->players[0].is_human);
    EXPECT_EQ(dump("menu").find(wide("1st round")), std::string::npos);
}

TEST_F(ScreenTest, MainKeyboardThreeOpensTheOptionsFromEveryColumnAndKeypadThreeDoesNot) {
    struct Case {
        const char* keys;   // from Start Game into a column
        const char* three;  // the key pressed there
        bool opens;
    };
    const Case cases[] = {
        {"", "3", true},
        {kIntoLeftFiler, "3", true},
        {"tap DOWN\nwait 2\ntap LEFT\nwait 20\n", "3", true},  // the drive column
        {"", "KP3", false},
        {kIntoLeftFiler, "KP3", false},
        {"tap DOWN\nwait 2\ntap LEFT\nwait 20\n", "KP3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + c.three);
        make_context();
        run_screen(std::string(c.keys) + "tap " + c.three + "\nwait 20\ndump @after\n");
        const std::string after = dump("after");
        EXPECT_EQ(list_part(after, 23).find(wide("<Return to main menu>")) == 0, c.opens) << after;
        EXPECT_EQ(menu_part(after, 10).find(wide("Options")) == 1, c.opens) << after;
    }
}

TEST_F(ScreenTest, MovingOntoASideShowsItsListAndLeftEntersTheDriveColumn) {
    make_context();
    run_screen("tap DOWN\nwait 5\ndump @preview\ntap LEFT\nwait 20\ndump @drives\n");
    const std::string preview = dump("preview");
    EXPECT_EQ(menu_part(preview, 13).find(wide("Left player")), 1u) << preview;  // still the menu
    EXPECT_NE(list_part(preview, 11).find(wide("Bots\\")), std::string::npos) << preview;
    const std::string drives = dump("drives");
    EXPECT_NE(menu_part(drives, 23).find(wide(":Filer")), std::string::npos) << drives;
    EXPECT_EQ(ctx->selection.screen_state, ScreenState::drive_column);
}

TEST_F(ScreenTest, TabSwitchesTheBrowsedSideAndItsLegend) {
    make_context();
    run_screen(std::string(kIntoLeftFiler) + "dump @left\ntap TAB\nwait 5\ndump @right\n");
    EXPECT_EQ(menu_part(dump("left"), 10).find(wide("Left Player ")), 1u);
    EXPECT_NE(menu_part(dump("left"), 18).find(wide("W :Right")), std::string::npos);
    EXPECT_EQ(menu_part(dump("right"), 10).find(wide("Right Player")), 1u) << dump("right");
    EXPECT_NE(menu_part(dump("right"), 18).find(wide("W :Left")), std::string::npos);
    EXPECT_EQ(ctx->selection.menu_item, 2);
}

// A directory of 20 entries: "*Human*", "..\\" and 18 programs.
struct ListTest : k2test::SelectionFixture {
    void SetUp() override {
        for (int i = 0; i < 18; ++i) tree.write("MANY/P" + std::to_string(10 + i) + ".KDL", k2test::kChaserBot);
    }
};

TEST_F(ListTest, TheSelectionKeepsOneRowOfMarginWhileTheListScrolls) {
    make_context("MANY");
    ctx->selection.cur_side = 1;
    k2::get_file_names(*ctx);
    ASSERT_EQ(ctx->selection.file_list.entries.size(), 20u);
    struct Step {
        int selected;
        int top;   // list_top after drawing
    };
    // Stepping down one at a time from 0, then jumps to the end and back.
    const Step steps[] = {{0, 0}, {12, 0}, {13, 1}, {14, 2}, {13, 2}, {3, 2}, {2, 1}, {19, 6}, {18, 6}, {7, 6}, {6, 5}, {1, 0}};
    for (const Step& s : steps) {
        ctx->selection.sides[1].selected = static_cast<int16_t>(s.selected);
        k2::draw_file_list(*ctx);
        EXPECT_EQ(ctx->selection.list_top, s.top) << s.selected;
        EXPECT_EQ(ctx->selection.list_end, s.top + 14) << s.selected;
    }
}

TEST_F(ListTest, CursorAndPagingKeysOfTheFiler) {
    struct Case {
        const char* keys;
        int rotate;
        int selected;
    };
    const Case cases[] = {
        {"tap UP\n", 0, 0},                       // stops at the top
        {"tap UP\n", 1, 19},                      // rounds to the last entry
        {"tap DOWN\ntap UP\ntap UP\n", 0, 0},
        {"tap ROLLUP\n", 0, 12},
        {"tap ROLLUP\ntap ROLLUP\n", 0, 19},      // not beyond the last entry
        {"tap ROLLUP\ntap ROLLDOWN\n", 0, 0},
        {"press CTRL\ntap ROLLUP\nrelease CTRL\n", 0, 19},
        {"tap ROLLUP\npress CTRL\ntap ROLLDOWN\nrelease CTRL\n", 0, 0},
        {"press CTRL\ntap DOWN\nrelease CTRL\n", 0, 19},
        {"tap DOWN\ntap DOWN\npress CTRL\ntap UP\nrelease CTRL\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make_context("MANY", [&](k2::Settings& s) { s.rotate_cursor = static_cast<int16_t>(c.rotate); });
        run_screen(std::string(kIntoLeftFiler) + c.keys + "wait 5\n");
        EXPECT_EQ(ctx->selection.sides[1].selected, c.selected);
    }
}

TEST(CursorSteps, RoundTheEndsOnlyWithRotateCursor) {
    auto ctx = std::make_unique<k2::Context>();
    struct Case {
        int rotate, index, count, up, down;
    };
    const Case cases[] = {
        {0, 0, 5, 0, 1}, {0, 4, 5, 3, 4}, {0, 2, 5, 1, 3},
        {1, 0, 5, 4, 1}, {1, 4, 5, 3, 0}, {1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ctx->settings.rotate_cursor = static_cast<int16_t>(c.rotate);
        EXPECT_EQ(k2::cursor_up(*ctx, c.index, c.count), c.up) << c.rotate << " " << c.index;
        EXPECT_EQ(k2::cursor_down(*ctx, c.index, c.count), c.down) << c.rotate << " " << c.index;
    }
}

TEST_F(ScreenTest, LegendRowsDimWhereTheirKeysDoNothing) {
    make_context();
    ctx->selection.cur_side = 1;
    ctx->settings.color_of_not_available = 1;  // blue: tells the dim rows from the white ones
    const uint8_t dim = k2::text_attribute(1), plain = k2::text_attribute(ctx->settings.normal_color);
    struct Case {
        int drive;
        ScreenState state;
        std::vector<int> dim_rows;
    };
    const Case cases[] = {
        {0, ScreenState::filer, {4, 5, 6, 7, 10, 11}},
        {2, ScreenState::filer, {}},
        {2, ScreenState::drive_column, {4, 7}},
    };
    for (const Case& c : cases) {
        ctx->selection.sides[1].drive = static_cast<uint8_t>(c.drive);
        ctx->selection.screen_state = c.state;
        k2::draw_key_legend(*ctx, 0, 14, k2::LegendMode::filer);
        for (int r = 0; r < 14; ++r) {
            const bool dimmed = std::find(c.dim_rows.begin(), c.dim_rows.end(), r) != c.dim_rows.end();
            const auto& cell = ctx->machine.text[static_cast<size_t>((9 + r) * 80 + 1)];
            EXPECT_EQ(cell.attr, dimmed ? dim : plain) << "drive " << c.drive << " row " << r;
        }
    }
}

TEST_F(ScreenTest, DatesAndSuffixesOfTheListRows) {
    make_context("BOTS");
    ctx->selection.cur_side = 1;
    k2::get_file_names(*ctx);
    auto& entries = ctx->selection.file_list.entries;
    ASSERT_EQ(entries.size(), 5u);  // *Human*, ..\, OLD\, CHASER, PUSHER
    entries[3].date = (45 << 9) | (7 << 5) | 9;  // 2025-07-09
    entries[4].date = (19 << 9) | (12 << 5) | 31; // 1999-12-31
    k2::draw_file_list(*ctx);
    const std::string screen = k2::text_dump(ctx->machine);
    EXPECT_EQ(list_part(screen, 10), wide("  *Human*     --------"));
    EXPECT_EQ(list_part(screen, 13), wide("   Chaser.Kdl 25/07/09"));
    EXPECT_EQ(list_part(screen, 14), wide("   Pusher.Kdl 99/12/31"));
}

}  // namespace

namespace {

TEST_F(ScreenTest, TheDriveColumnStepsDrivesAndEveryKeyThereStartsTheSideOnHuman) {
    struct Case {
        const char* keys;   // in the drive column, the left side on CHASER in B:\BOTS
        int drive;
    };
    const Case cases[] = {
        {"tap DOWN\n", 0},    // after B comes "@"
        {"tap UP\n", 1},      // before it A
        {"tap DEL\n", 2},     // the letter case changes, the side goes to "*Human*"
        {"tap ROLLUP\ntap ROLLUP\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make_context("BOTS");
        ctx->selection.drive_slots = 2;  // A and B only
        run_screen(std::string(kIntoLeftFiler) + "tap DOWN\ntap DOWN\ntap RIGHT\nwait 5\n" + c.keys + "wait 5\n");
        EXPECT_EQ(ctx->selection.sides[1].drive, c.drive);
        EXPECT_EQ(ctx->selection.sides[1].selected, 0);
    }
}

}  // namespace

namespace {

TEST_F(ScreenTest, ParentAndRootKeysOfTheFiler) {
    struct Case {
        const char* keys;       // in the filer of the left side, which starts in B:\BOTS
        const char* path;
        const char* selected;   // the name of the selected entry
        const char* legend;     // row 10 of the legend
    };
    const Case cases[] = {
        {"tap BS\n", "B:", "BOTS\\", "\\ :Current"},        // up, on the directory just left
        {"tap YEN\n", "B:", "*Human*", "\\ :Current"},      // to the root
        {"tap YEN\ntap YEN\n", "B:\\BOTS", "*Human*", "\\ :Root"},  // back to the current directory
        {"tap DOWN\ntap DOWN\ntap RETURN\n", "B:\\BOTS\\OLD", "..\\", "\\ :Root"},
        {"tap DOWN\ntap DOWN\ntap RETURN\ntap BS\n", "B:\\BOTS", "OLD\\", "\\ :Root"},
        {"tap BS\ntap BS\n", "B:", "BOTS\\", "\\ :Current"},  // nothing above the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make_context("BOTS", [](k2::Settings& s) { s.use_capial_or_small = 0; });
        run_screen(std::string(kIntoLeftFiler) + c.keys + "wait 10\ndump @filer\n");
        const k2::SideState& left = ctx->selection.sides[1];
        EXPECT_EQ(left.dir_paths[1], c.path);
        k2::get_file_names(*ctx);
        EXPECT_EQ(ctx->selection.file_list.entries[static_cast<size_t>(left.selected)].name, c.selected);
        EXPECT_EQ(menu_part(dump("filer"), 20).find(wide(c.legend)), 1u) << dump("filer");
    }
}

TEST_F(ScreenTest, ExchangeAndCopyOfTheSides) {
    struct Case {
        const char* keys;   // after the left side took CHASER and the cursor is on Start Game
        const char* left;   // player names afterwards
        const char* right;
    };
    const Case cases[] = {
        {"tap C\n", "*Human*", "Chaser"},                                // main menu: exchange
        {"tap DOWN\ntap DOWN\ntap RETURN\nwait 20\ntap AT\n", "Chaser", "Chaser"},  // right copies left
        {"tap DOWN\ntap RETURN\nwait 20\ntap C\n", "*Human*", "Chaser"}, // filer: exchange
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make_context("BOTS");
        run_screen(std::string(kIntoLeftFiler) + "tap DOWN\ntap DOWN\ntap DOWN\ntap RETURN\nwait 20\n" + c.keys +
                   "wait 10\n");
        EXPECT_EQ(ctx->players[1].player_name, c.left);
        EXPECT_EQ(ctx->players[0].player_name, c.right);
    }
}

}  // namespace

namespace {

TEST_F(ScreenTest, TheLegendFollowsADriveChosenInTheFiler) {
    make_context("BOTS");
    ctx->settings.color_of_not_available = 1;
    run_screen(std::string(kIntoLeftFiler) + "tap L\nwait 5\ntype @\nwait 10\n");
    ASSERT_EQ(ctx->selection.sides[1].drive, 0);
    // The keys' run-out ESC leaves the screen as the filer drew it: the E row is dim now.
    EXPECT_EQ(ctx->machine.text[static_cast<size_t>((9 + 4) * 80 + 1)].attr, k2::text_attribute(1));
}

}  // namespace
