/*
 * Plays the title and its menu from key scripts on the machine's virtual clock. title_and_menu
 * either returns with the chosen mode in settings.play_mode or ends the program, and a mode set
 * beforehand lets it return without a key. The tests check the mode each key sequence leads to,
 * the normal ending, the place of the items on the screen and the length of the title with and
 * without the sweep.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/key_script.hpp"
#include "platform/machine/timer.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/title.hpp"

namespace {

using k2::PlayMode;

struct TitleTest : testing::Test {
    k2test::ScratchDir tree;
    std::unique_ptr<k2::Context> ctx = k2test::context_on(tree);

    void script(const std::string& text) {
        k2::install_retrace_handler(ctx->machine);  // the script's waits count retraces
        ctx->machine.script = k2::parse_key_script(text, "test");
    }
};

TEST_F(TitleTest, MenuKeysChooseTheMode) {
    struct Case {
        const char* keys;
        PlayMode mode;
    };
    // The choice starts on Campaign and wraps round: three times UP goes from 1 to 4, 3 and 2,
    // which is Confrontation.
    const Case cases[] = {
        {"tap RETURN\n", PlayMode::campaign},
        {"tap DOWN\ntap SPACE\n", PlayMode::confrontation},
        {"tap DOWN\ntap ROLLUP\ntap RETURN\n", PlayMode::record},
        {"tap UP\ntap UP\ntap UP\ntap RETURN\n", PlayMode::confrontation},
        {"tap DOWN\ntap X\ntap RETURN\n", PlayMode::confrontation},  // other keys move nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case needs a new context, because the mode chosen in the previous one would still
        // be set and the menu would not wait for keys.
        ctx = k2test::context_on(tree);
        script(std::string("wait 150\n") + c.keys);  // the keys come while the menu waits
        k2::title_and_menu(*ctx);
        EXPECT_EQ(ctx->settings.play_mode, c.mode);
    }
}

TEST_F(TitleTest, ExitEscAndQEndTheProgramNormally) {
    for (const char* keys : {"tap UP\ntap RETURN\n", "tap ESC\n", "tap Q\n", ""}) {
        SCOPED_TRACE(keys);
        ctx = k2test::context_on(tree);
        // The empty entry installs no script at all, and the program must still end normally.
        if (*keys) script(std::string("wait 150\n") + keys);
        // Here title_and_menu does not return to its caller; ending_of catches the ending so that
        // the test can go on to read the context.
        auto [ending, err] = k2test::ending_of([&] { k2::title_and_menu(*ctx); });
        EXPECT_EQ(ending.code, 0) << err;
        EXPECT_EQ(ctx->settings.play_mode, PlayMode::exit);
    }
}

TEST_F(TitleTest, MenuShowsTheFourItemsCentredOnTheirRows) {
    const std::string dump = tree / "menu.txt";
    // The dump has to come before RETURN, which leaves the menu.
    script("wait 300\ndump " + dump + "\ntap RETURN\n");
    k2::title_and_menu(*ctx);
    std::ifstream in(dump);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // Guards the indexing below: Exit is on row 23, which is rows[22].
    ASSERT_GE(rows.size(), 23u) << k2test::read_file(dump);
    const std::pair<int, std::string> items[] = {
        {17, "Campaign mode"}, {19, "Confrontation mode"}, {21, "Record"}, {23, "Exit"}};
    // In the large font every character takes two columns: the item is centred on its width.
    for (const auto& [row, text] : items) {
        std::string wide;
        for (char c : text) wide += std::string(1, c) + " ";
        wide.pop_back();
        const size_t column = rows[row - 1].find(wide);
        ASSERT_NE(column, std::string::npos) << row << "\n" << k2test::read_file(dump);
        // A text of n characters covers 2n of the 80 columns, so its left margin is (80 - 2n) / 2
        // = 40 - n; "Exit" starts at column 36, counted from 0.
        EXPECT_EQ(column, 40 - text.size()) << text;
    }
}

TEST_F(TitleTest, WithTheModeChosenTheTitleShowsBrieflyAndTheSweepOnlyOnce) {
    ctx->settings.play_mode = PlayMode::campaign;
    k2::install_retrace_handler(ctx->machine);
    const int64_t start = k2::virtual_time_ns(ctx->machine);
    k2::title_and_menu(*ctx);
    const int64_t first = k2::virtual_time_ns(ctx->machine) - start;
    // The same context is used again on purpose, as the sweep is left out from the second call on.
    // That call should take 375 + 200 + 750 = 1325 ms, and the first 1494 ms more.
    k2::title_and_menu(*ctx);
    const int64_t second = k2::virtual_time_ns(ctx->machine) - start - first;
    EXPECT_EQ(ctx->settings.play_mode, PlayMode::campaign);
    // Fade in 15 x 25 ms, 200 ms, fade out 15 x 50 ms; the sweep adds 83 x 18 ms.
    EXPECT_NEAR(second / 1e6, 1325, 60);
    EXPECT_NEAR((first - second) / 1e6, 83 * 18, 60);
    // After the fade out these palette entries must be black and the graphics switched off.
    for (int entry : {1, 2, 8}) EXPECT_EQ(ctx->machine.palette[entry], (k2::RgbEntry{0, 0, 0})) << entry;
    EXPECT_FALSE(ctx->machine.graphics_shown);
}

}  // namespace
