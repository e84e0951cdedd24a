/*
 * Runs the status panel over a scratch BOTS directory on drive B: and reads the result back from
 * the text screen. A choice goes through three steps that depend on each other: get_file_names
 * builds the list for the current side, the selection becomes an index into that list, and
 * show_status fills ctx->players and draws the panel. The tests compare the drawn lines with the
 * stored player data, and also cover a deleted file, a list that became too short and a run
 * without a panel.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/host/snapshot.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/file_list.hpp"
#include "ui/file_moves.hpp"
#include "ui/status_panel.hpp"

namespace {

using k2::WeightState;
using k2test::context_on;
using k2test::ScratchDir;

// The four panel lines of a side as the large font shows them (every character two columns).
std::vector<std::string> panel_lines(const k2::Context& ctx, int side) {
    std::vector<std::string> lines;
    std::istringstream in(k2::text_dump(ctx.machine));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // Side 1 is drawn in the left half and side 0 in the right half; the columns count from 0.
    const size_t column = side == 1 ? 1 : 41;
    for (int row : {2, 4, 6, 8}) {
        std::string wide = rows.size() >= static_cast<size_t>(row) ? rows[row - 1] : "";
        std::string narrow;
        // Every second column is taken from a span of 38, which gives 19 characters, the full
        // width of a panel line. A missing or short row gives an empty string.
        for (size_t i = column; i < wide.size() && i < column + 38; i += 2) narrow += wide[i];
        lines.push_back(narrow);
    }
    return lines;
}

struct StatusPanelTest : testing::Test {
    ScratchDir tree;
    std::unique_ptr<k2::Context> ctx;

    void SetUp() override {
        tree.write("BOTS/LB.KDL", ";player = Lightning Bolt\n;composer = Ann\nmv=1\n");
        tree.write("BOTS/SWAP.KDL", ";composer = Ann\n;player = Swapped\n");
        tree.make_dir("BOTS/SUB");
        ctx = context_on(tree);
        for (auto& side : ctx->selection.sides) side.dir_paths = {"A:", "B:\\BOTS"};
    }

    // cur_side and the drive must be set before get_file_names, which gets nothing but the context
    // to tell it what to list. Entry 0 is the human player, so that name needs no search.
    void choose(int side, uint8_t drive, const std::string& name) {
        ctx->selection.cur_side = side;
        ctx->selection.sides[side].drive = drive;
        k2::get_file_names(*ctx);
        ctx->selection.sides[side].selected = name == "*Human*" ? 0 : k2::find_entry_by_name(*ctx, -1, name);
        // Stops a name that was not found from reaching show_status as a negative index. The
        // assertion leaves just this helper; the calling test runs on.
        ASSERT_GE(ctx->selection.sides[side].selected, 0) << name;
        k2::show_status(*ctx);
    }
};

TEST_F(StatusPanelTest, EachKindOfChoiceFillsAndDrawsThePanel) {
    struct Case {
        uint8_t drive;
        const char* entry;
        WeightState state;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {2, "*Human*", WeightState::weight_unknown,
         {"Player      *Human*", "Composer  *unknown*", "File name  --------", "Weight    *unknown*"}},
        {2, "SUB\\", WeightState::weight_none,
         {"Player   ----------", "Composer ----------", "File name  --------", "Weight     --------"}},
        // The name is cut at 10 bytes and its trailing blank dropped.
        {2, "LB", WeightState::weight_known,
         {"Player    Lightning", "Composer        Ann", "File name        Lb", "Weight      25.19kg"}},
        // The header lines in the wrong order give neither name.
        {2, "SWAP", WeightState::weight_known,
         {"Player    *unknown*", "Composer  *unknown*", "File name      Swap", "Weight      24.08kg"}},
        {0, "*Human*", WeightState::weight_unknown,
         {"Player      *Human*", "Composer  *unknown*", "File name  --------", "Weight    *unknown*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Both sides must give the same text, which also checks the two column offsets.
        for (int side : {0, 1}) {
            choose(side, c.drive, c.entry);
            EXPECT_EQ(panel_lines(*ctx, side), c.lines) << "side " << side;
            EXPECT_EQ(ctx->players[side].weight_state, c.state);
        }
    }
}

TEST_F(StatusPanelTest, BuiltinOpponentsComeFromTheDataFile) {
    // The name is looked up in lower case, yet the panel and file_name show it with a capital, as
    // LB.KDL appears as "Lb" above.
    choose(0, 0, "normal_3");
    const k2::PlayerInfo& info = ctx->players[0];
    EXPECT_EQ(info.file_name, "Normal_3");
    EXPECT_EQ(info.weight_state, WeightState::weight_known);
    EXPECT_GT(info.weight, 6);
    EXPECT_NE(info.player_name, "*unknown*");
    EXPECT_LE(info.player_name.size(), 10u);
    EXPECT_EQ(panel_lines(*ctx, 0)[2], "File name  Normal_3");
}

TEST_F(StatusPanelTest, ShowMeasuringLeavesTheMeasuredWeight) {
    ctx->settings.show_mesureing = 1;
    choose(1, 2, "LB");
    // The same weight as for LB without the setting: showing the measuring must not change the
    // final line.
    EXPECT_EQ(panel_lines(*ctx, 1)[3], "Weight      25.19kg");
}

TEST_F(StatusPanelTest, ProgramThatVanishedSinceTheListIsFatal) {
    ctx->selection.cur_side = 0;
    auto& side = ctx->selection.sides[0];
    side.drive = 2;
    k2::get_file_names(*ctx);
    side.selected = k2::find_entry_by_name(*ctx, 0, "LB");
    // The file has to go after the list is read and its entry found; removed earlier, it would not
    // be listed and show_status would have no such choice to open.
    k2test::fs::remove(tree / "BOTS/LB.KDL");
    auto [ending, err] = k2test::ending_of([&] { k2::show_status(*ctx); });
    // The failure ends the program with code 2, which ending_of hands back together with the error
    // text. The path in the message is in lower case although the file was written as LB.KDL.
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(err.find("<b:\\bots\\lb.kdl> がオープンできません(show_status)"), std::string::npos) << err;
}

TEST_F(StatusPanelTest, AChoiceBeyondAShrunkenListMovesToTheLastEntry) {
    ctx->selection.cur_side = 0;
    auto& side = ctx->selection.sides[0];
    side.drive = 2;
    // BOTS holds one subdirectory and two programs, so index 9 lies past the end of the list and
    // show_status has to pull it back before it uses the entry.
    side.selected = 9;  // chosen when the directory held more
    k2::get_file_names(*ctx);
    k2::show_status(*ctx);
    EXPECT_EQ(side.selected, static_cast<int16_t>(ctx->selection.file_list.entries.size() - 1));
    EXPECT_NE(ctx->players[0].player_name, "");
}

TEST_F(StatusPanelTest, SuddenExecLeavesNoPanelBehind) {
    ctx->settings.sudden_exec = 1;
    choose(0, 2, "LB");
    // The player data must be filled even though nothing is drawn.
    EXPECT_EQ(ctx->players[0].player_name, "Lightning");
    EXPECT_EQ(panel_lines(*ctx, 0), (std::vector<std::string>{"", "", "", ""}));
}

}  // namespace
