/*
 * Drives the options and help screens in process and checks what ends up in the machine's text
 * layer and in the selection state. Each test builds `ctx` with make_context before anything else,
 * since the screens draw into and read from that one object. Some tests then call the screen's
 * functions directly, while others play a key script through run_screen. The `dump @name` lines of
 * a script save the screen at that moment under a name, and dump(name) reads it back once the run
 * is over.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/host/key_script.hpp"
#include "platform/machine/text_layer.hpp"
#include "tests/ui/selection_fixture.hpp"
#include "ui/help.hpp"
#include "ui/options.hpp"

namespace {

using k2test::list_part;
using k2test::menu_part;
using k2test::wide;

// Redraws the options screen from the current settings on every query, so a test can change a
// setting and read the new text without playing keys.
struct OptionsTest : k2test::SelectionFixture {
    // The text of options line `line` as drawn, without the blanks after it.
    std::string drawn_line(int line) {
        k2::show_options(*ctx, -1);
        std::string text = list_part(k2::text_dump(ctx->machine), line == 12 ? 23 : 10 + line);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
};

TEST_F(OptionsTest, ReturnStepsEachLineThroughItsValues) {
    struct Case {
        int line;
        void (*setup)(k2::Settings&);
        std::vector<std::string> texts;  // the text first, then after each RETURN
    };
    // The first text also pins the value a fresh context starts with, unless the setup changes it.
    // The background case starts at 4, "leave", because RETURN never leads there: after black
    // comes pattern 1 again, as its last two texts show.
    const Case cases[] = {
        {0, [](k2::Settings&) {},
         {"Wait = 2", "Wait = 3", "Wait = 4", "Wait = 5", "Wait = 6", "Wait = 7", "Wait = 8", "Wait = 9",
          "Wait = 10", "No wait & no display", "No wait", "Wait = 1"}},
        {2, [](k2::Settings&) {},
         {"10 points match", "15 points match", "20 points match", "30 points match", "Never end", "Sudden death",
          "4 points match"}},
        {6, [](k2::Settings& s) { s.back_ground = 4; },
         {"Background = leave", "Background = pattern 1", "Background = pattern 2", "Background = pattern 3",
          "Background = black", "Background = pattern 1"}},
        {11, [](k2::Settings&) {},
         {"Don't record any game", "Record only ended game", "Record suspended game", "Don't record any game"}},
        {8, [](k2::Settings&) {},
         {"File name type = Xx_Xx", "File name type = Xx_xx", "File name type = XX_XX", "File name type = xx_xx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh context for each case keeps the steps taken on one line out of the next.
        make_context("", c.setup);
        for (size_t i = 0; i < c.texts.size(); ++i) {
            // The text is checked before the step, so text i is the state after i steps. The step
            // after the last text is not checked.
            EXPECT_EQ(drawn_line(c.line), wide(c.texts[i])) << i;
            k2::change_option(*ctx, c.line);
        }
    }
}

TEST_F(OptionsTest, BackgroundAndWeightLinesActAtOnce) {
    make_context();
    // Cleared first, so that only the change below can account for the flag being set.
    ctx->selection.background_dirty = false;
    k2::change_option(*ctx, 6);
    EXPECT_TRUE(ctx->selection.background_dirty);
    // Both panels show a weight in the unit chosen as soon as it changes.
    for (auto& p : ctx->players) {
        p.weight_state = k2::WeightState::weight_known;
        p.weight = 500;
    }
    k2::change_option(*ctx, 7);
    const std::string screen = k2::text_dump(ctx->machine);
    // Lines are counted here, not occurrences: both panels show their weight on the same row,
    // which makes one line.
    EXPECT_EQ(k2test::count_lines_with(screen, wide("lbs")), 1);
    // The first and the last "lbs" of row 8 differ only if the row holds at least two. With one,
    // both searches give the same place, and with none both give npos, so either case fails.
    EXPECT_NE(k2test::row_of(screen, 8).rfind(wide("lbs")), k2test::row_of(screen, 8).find(wide("lbs")));
}

TEST_F(OptionsTest, DamagedSettingsAreFatal) {
    struct Case {
        void (*damage)(k2::Settings&);
        const char* routine;
    };
    const Case cases[] = {
        {[](k2::Settings& s) { s.weight_unit = 3; }, "(show_options)"},
        {[](k2::Settings& s) { s.replay_case = 0; }, "(change_replay_case)"},
    };
    for (const Case& c : cases) {
        make_context();
        c.damage(ctx->settings);
        // Drawing alone must hit the damage. The second case expects the name of
        // change_replay_case in the message although only show_options is called.
        auto [ending, err] = k2test::ending_of([&] { k2::show_options(*ctx, -1); });
        EXPECT_EQ(ending.code, 2);
        EXPECT_NE(err.find(c.routine), std::string::npos) << err;
    }
}

TEST_F(OptionsTest, KeysOfTheScreen) {
    struct Case {
        const char* keys;       // on the options screen
        int menu_item;          // where the main menu's cursor ends
        int cursor;             // options_cursor afterwards
    };
    // Leaving by the last line puts the menu on its first item, while LEFT and RIGHT go back to
    // item 3, where the screen was entered. In each case options_cursor keeps the line that was
    // left.
    const Case cases[] = {
        {"tap ROLLUP\nwait 2\ntap RETURN\nwait 20\n", 0, 12},  // "<Return to main menu>": Start Game
        {"tap DOWN\nwait 2\ntap LEFT\nwait 20\n", 3, 1},       // <- back on "Options"
        {"tap DOWN\nwait 2\ntap RIGHT\nwait 20\n", 3, 1},
        {"tap UP\nwait 2\ntap ROLLDOWN\nwait 2\ntap LEFT\nwait 20\n", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make_context();
        run_screen(std::string("tap O\nwait 20\n") + c.keys + "dump @menu\n");
        const std::string menu = dump("menu");
        EXPECT_EQ(ctx->selection.menu_item, c.menu_item);
        EXPECT_EQ(ctx->selection.options_cursor, c.cursor);
        const int row = c.menu_item == 0 ? 10 : 19;
        // Rows count from 1 and hold 80 cells, so this is the second cell of the row: index 721
        // for row 10, 1441 for row 19.
        const auto& cell = ctx->machine.text[static_cast<size_t>((row - 1) * 80 + 1)];
        EXPECT_EQ(cell.attr, k2::text_attribute(15 + 0x200)) << menu;  // the item under the cursor
    }
}

struct HelpTest : k2test::SelectionFixture {};

// The first text row of each page and the row of its "<Press any key>".
TEST_F(HelpTest, AnyKeyTurnsThePagesAndTheLastOneEndsTheHelp) {
    make_context();
    run_screen("tap HELP\nwait 10\ndump @p1\ntap SPACE\nwait 10\ndump @p2\ntap A\nwait 10\ndump @p3\n"
               "tap RETURN\nwait 10\ndump @p4\ntap SPACE\nwait 10\ndump @after\n");
    struct Page {
        const char* name;
        const char* title;
        int press_row;
    };
    const Page pages[] = {{"p1", "【プレイヤー選択中】", 23}, {"p2", "【プレイヤー選択中】", 23},
                          {"p3", "【ゲーム中】", 20}, {"p4", "【リプレイ中】", 21}};
    for (const Page& p : pages) {
        const std::string page = dump(p.name);
        EXPECT_NE(k2test::row_of(page, 10).find(p.title), std::string::npos) << page;
        EXPECT_NE(k2test::row_of(page, p.press_row).find(wide("<Press any key>")), std::string::npos) << page;
    }
    // Pages 1 and 2 share their title and their last row, so the loop above cannot tell them
    // apart. This line proves that the first SPACE turned the page.
    EXPECT_NE(k2test::row_of(dump("p2"), 11).find("F/M "), std::string::npos) << dump("p2");
    EXPECT_EQ(dump("after").find("Press"), std::string::npos) << dump("after");
    EXPECT_EQ(menu_part(dump("after"), 10).find(wide("Start Game")), 1u);
}

// The English edition: its pages hold as many lines as the Japanese ones, so each page's
// "<Press any key>" stands on the same row; the key part in cyan as before.
TEST_F(HelpTest, TheEnglishPagesTurnLikeTheJapaneseOnes) {
    // Set before the context is made and kept until the script has run, so that both see it. The
    // environment belongs to the whole process, so it is unset again before later tests run.
    setenv("KORVEL2_LANG", "en", 1);
    make_context();
    run_screen("tap HELP\nwait 10\ndump @p1\ntap SPACE\nwait 10\ndump @p2\ntap A\nwait 10\ndump @p3\n"
               "tap RETURN\nwait 10\ndump @p4\ntap SPACE\nwait 10\ndump @after\n");
    unsetenv("KORVEL2_LANG");
    struct Page {
        const char* name;
        const char* title;
        int press_row;
    };
    const Page pages[] = {{"p1", "[Choosing players]", 23}, {"p2", "[Choosing players]", 23},
                          {"p3", "[During a match]", 20}, {"p4", "[During a replay]", 21}};
    for (const Page& p : pages) {
        const std::string page = dump(p.name);
        EXPECT_NE(k2test::row_of(page, 10).find(p.title), std::string::npos) << page;
        EXPECT_NE(k2test::row_of(page, p.press_row).find(wide("<Press any key>")), std::string::npos) << page;
    }
    EXPECT_NE(k2test::row_of(dump("p3"), 11).find("f.5 (F5)  pause / go on"), std::string::npos) << dump("p3");
    EXPECT_EQ(menu_part(dump("after"), 10).find(wide("Start Game")), 1u);
}

TEST_F(HelpTest, EscEndsTheHelpOnAnyPage) {
    make_context();
    // ESC comes on page 2, with two pages still to go, so the help cannot have ended by running
    // out of pages.
    run_screen("tap HELP\nwait 10\ntap SPACE\nwait 10\ntap ESC\nwait 10\ndump @after\n");
    EXPECT_EQ(dump("after").find("Press"), std::string::npos) << dump("after");
    EXPECT_EQ(dump("after").find("F/M"), std::string::npos);
}

// HELP held for half a second (the release wait gives up after about one).
TEST_F(HelpTest, AKeyHeldWhenTheHelpOpensDoesNotTurnThePage) {
    make_context();
    // One dump alone would not do: "held" shows that the long press turned nothing, and "next"
    // that a new tap after the release turns exactly one page.
    run_screen("press HELP\nwait 30\nrelease HELP\nwait 10\ndump @held\ntap SPACE\nwait 10\ndump @next\n");
    EXPECT_NE(dump("held").find("(ten key)"), std::string::npos) << dump("held");  // page 1
    EXPECT_NE(dump("next").find("F/M "), std::string::npos) << dump("next");       // page 2
}

TEST_F(HelpTest, KeyPartsAreCyanAndDescriptionsYellowWithoutTheColon) {
    make_context();
    // Three taps lead from page 1 to page 4. A fourth would end the help and take the page off the
    // screen.
    ctx->machine.script = k2::parse_key_script("wait 5\ntap SPACE\nwait 5\ntap SPACE\nwait 5\ntap SPACE\nwait 5\n", "test");
    k2::show_help(*ctx);  // the keys run out on page 4, which stays on the screen
    // Takes column and row counted from 1: column 30 of row 20 is index 19 * 80 + 29 = 1549.
    // Colours are checked by cell because "･" is several bytes in the dumped string but one column
    // on the screen.
    auto cell = [&](int column, int row) { return ctx->machine.text[static_cast<size_t>((row - 1) * 80 + column - 1)]; };
    // Row 20: "f･10 : 今の時刻をメモリーする" drawn from column 30.
    const std::string row20 = k2test::row_of(k2::text_dump(ctx->machine), 20);
    EXPECT_EQ(row20.find(':'), std::string::npos) << row20;
    EXPECT_NE(row20.find("f･10 "), std::string::npos) << row20;
    EXPECT_EQ(cell(30, 20).attr, k2::text_attribute(3));
    // "f･10" fills columns 30 to 33 and its blank column 34. The colon takes no cell, so the
    // description's own blank follows directly in column 35, where the colour changes.
    EXPECT_EQ(cell(34, 20).attr, k2::text_attribute(3));   // the blank before the colon
    EXPECT_EQ(cell(35, 20).attr, k2::text_attribute(14));  // the blank after it
    EXPECT_EQ(cell(36, 20).attr, k2::text_attribute(14));
    EXPECT_EQ(cell(30, 10).attr, k2::text_attribute(15));  // the page title has no colon
}

}  // namespace
