// The match display: score marks, names, the score line, the speed digit, the in-game keys,
// the bodies on the two pages, the count-down discs and the messages.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "match/display.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "tests/match/display_fixture.hpp"
#include "tests/support/temp_path.hpp"

namespace k2 {
namespace {

using test::console_text;
using test::fresh_match;
using test::game_text;

// Differs from the sprites' colours 2, 3 and 15 and from the colours the mark tests look for, so a
// pixel that reads 6 has had nothing drawn over it.
constexpr int kPicture = 6;  // colour of the test's field picture

// Both pages and background store slot 0 hold a plain picture of colour kPicture.
void plain_field(Context& ctx) {
    set_draw_page(ctx.machine, 0);
    // The fill comes before the two copies, which carry what page 0 holds at that moment to the
    // background store and to page 1.
    fill_rect(ctx.machine, 0, 0, 640, 399, kPicture);
    vram_copy(ctx.machine, 0);
    copy_page(ctx.machine, 0);
}

// A file that cannot be opened gives no lines at all; dump_shows then answers false instead of
// reading past the end.
std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> dump_lines(const Context& ctx) {
    std::istringstream in(text_dump(ctx.machine));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Rows the dump left out become empty lines, so callers go over 25 rows whatever was printed.
    lines.resize(25);
    return lines;
}

// How a game text reads in a text dump: every character takes two columns.
std::string dumped(std::string_view text) {
    // "Pause" becomes "P a u s e", ten columns less the trailing blank. A space inside the text
    // keeps both its columns, so the words of "Time is" end up three blanks apart.
    std::string out;
    for (char c : text) out += c == ' ' ? std::string("  ") : std::string{c, ' '};
    while (!out.empty() && out.back() == ' ') out.pop_back();  // a dump drops trailing blanks
    return out;
}

// Whether line `row` (from 1) of a dump holds the game text at column (from 1).
bool dump_shows(const std::vector<std::string>& lines, int column, int row, std::string_view text) {
    // substr throws when its start lies beyond the end of the string, and dumped lines lose their
    // trailing blanks, so a row too short to reach the column is answered here.
    if (row > static_cast<int>(lines.size()) || static_cast<int>(lines[row - 1].size()) < column - 1) return false;
    // Only the length of the text itself is compared; whatever follows it on the row does not
    // matter.
    return lines[row - 1].substr(column - 1, dumped(text).size()) == dumped(text);
}

// --- Score marks ------------------------------------------------------------------------------

TEST(ScoreMarks, TenPointsSpacedByThirtyOneWithAWedgeAfterTheFifthOnly) {
    auto ctx = fresh_match();
    plain_field(*ctx);
    ctx->settings.play_mode = PlayMode::campaign;  // the picture is not put back
    ctx->settings.max_score = 10;
    ctx->match.score = {3, 7};  // right 3, left 7
    draw_score(*ctx);
    // Each mark covers 27 columns and leaves a gap of 4: the first is 5..31, columns 32..35 stay
    // free and the second starts at 36. x1 is thus the first column of the gap, which is why the
    // checks inside a mark stop at x1 - 1.
    const int x0[] = {5, 36, 67, 98, 129, 160, 191, 222, 253, 284};
    const int x1[] = {32, 63, 94, 125, 156, 187, 218, 249, 280, 311};
    for (int page = 0; page < 2; ++page) {
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE("page " + std::to_string(page) + " point " + std::to_string(i));
            // Each side fills from its own edge inwards, so at i = 3 the left mark is won and the
            // right one still open. A won left mark reads 11 inside, 14 on top and 3 at the
            // bottom; an open one reads 4, 8 and 0.
            const bool left_won = i < 7, right_won = i < 3;
            // Left: interior x0 + 1 .. x1 - 1 on rows 56..64, top row 55, bottom row 65.
            EXPECT_EQ(pixel_at(ctx->machine, page, x0[i] + 1, 60), left_won ? 11 : 4);
            EXPECT_EQ(pixel_at(ctx->machine, page, x1[i] - 1, 60), left_won ? 11 : 4);
            EXPECT_EQ(pixel_at(ctx->machine, page, x0[i], 55), left_won ? 14 : 8);
            EXPECT_EQ(pixel_at(ctx->machine, page, x0[i], 65), left_won ? 3 : 0);
            EXPECT_EQ(pixel_at(ctx->machine, page, x1[i], 60), kPicture);  // the gap
            // Right: mirrored, filling from the right edge.
            EXPECT_EQ(pixel_at(ctx->machine, page, 640 - x0[i] - 1, 60), right_won ? 9 : 4);
            // For i = 0 the inside of the right mark runs from 640 - 32 + 1 = 609 to 640 - 5 - 1 =
            // 634, and column 608 already belongs to the gap.
            EXPECT_EQ(pixel_at(ctx->machine, page, 640 - x1[i] + 1, 60), right_won ? 9 : 4);
            EXPECT_EQ(pixel_at(ctx->machine, page, 640 - x1[i], 60), kPicture);
        }
        // The wedge after the fifth point: rows 48..52 widen upwards over column 157 (483 on
        // the right); its tip row 53 stays empty.
        for (int x = 152; x < 162; ++x) EXPECT_EQ(pixel_at(ctx->machine, page, x, 48), 15) << x;
        // Row 52 is only two columns wide, 156 and 157, against the ten of row 48.
        EXPECT_EQ(pixel_at(ctx->machine, page, 156, 52), 15);
        EXPECT_EQ(pixel_at(ctx->machine, page, 157, 52), 15);
        EXPECT_EQ(pixel_at(ctx->machine, page, 158, 52), kPicture);
        EXPECT_EQ(pixel_at(ctx->machine, page, 157, 53), kPicture);
        // The left wedge mirrored across the screen: 639 - 161 = 478 and 639 - 152 = 487.
        for (int x = 478; x < 488; ++x) EXPECT_EQ(pixel_at(ctx->machine, page, x, 48), 15) << x;
        // None after the tenth.
        EXPECT_EQ(pixel_at(ctx->machine, page, 312, 50), kPicture);
        // Columns 312 and 328 are where a wedge after the tenth point would stand, five marks on
        // from the first pair: 157 + 5 * 31 and 483 - 5 * 31.
        EXPECT_EQ(pixel_at(ctx->machine, page, 328, 50), kPicture);
    }
}

// The spacing is 310 / max_score columns, of which 4 are gap. Ten points give 31 - 4 = 27 columns;
// a single point gives 310 - 4 = 306, so its mark runs from 5 to 310.
TEST(ScoreMarks, OnePointSpansThreeHundredAndSixColumns) {
    auto ctx = fresh_match();
    plain_field(*ctx);
    ctx->settings.play_mode = PlayMode::campaign;
    ctx->settings.max_score = 1;
    ctx->match.score = {0, 1};
    draw_score(*ctx);
    EXPECT_EQ(pixel_at(ctx->machine, 0, 5, 55), 14);
    EXPECT_EQ(pixel_at(ctx->machine, 0, 310, 55), 14);
    EXPECT_EQ(pixel_at(ctx->machine, 0, 311, 55), kPicture);
    EXPECT_EQ(pixel_at(ctx->machine, 0, 6, 60), 11);
    EXPECT_EQ(pixel_at(ctx->machine, 0, 310, 60), 11);
    EXPECT_EQ(pixel_at(ctx->machine, 0, 330, 60), 4);  // right mark 329..635, not won
    EXPECT_EQ(pixel_at(ctx->machine, 0, 634, 60), 4);
    EXPECT_EQ(pixel_at(ctx->machine, 0, 635, 60), kPicture);
}

// Every wedge row 48 is ten columns of colour 15: count them per max_score.
TEST(ScoreMarks, WedgesGroupFivePointsButNeverFollowTheLast) {
    // The wedge counts take both sides together: at 15 each side has one after the fifth and one
    // after the tenth point, which makes 4. At 7 there is none, although two points follow the
    // fifth.
    struct Case { int max_score, wedges; };
    const Case cases[] = {{1, 0}, {4, 0}, {7, 0}, {10, 2}, {15, 4}, {20, 6}, {30, 10}};
    for (const Case& c : cases) {
        auto ctx = fresh_match();
        // The field is left unpainted here: row 48 starts at colour 0, so each pixel of colour 15
        // comes from a wedge.
        ctx->settings.play_mode = PlayMode::campaign;
        ctx->settings.max_score = static_cast<int16_t>(c.max_score);
        draw_score(*ctx);
        int lit = 0;
        for (int x = 0; x < 640; ++x) lit += pixel_at(ctx->machine, 1, x, 48) == 15;
        EXPECT_EQ(lit, 10 * c.wedges) << "max_score " << c.max_score;
    }
}

// Outside campaign mode the redraw puts the field picture back on both pages, removing trails.
TEST(ScoreMarks, RedrawRemovesTrailsExceptInCampaignMode) {
    for (PlayMode mode : {PlayMode::confrontation, PlayMode::campaign}) {
        auto ctx = fresh_match();
        plain_field(*ctx);
        ctx->settings.play_mode = mode;
        // The stray pixel is plotted after plain_field has filled the background store, so the
        // store does not hold it and putting the picture back wipes it out. Each page needs its
        // own plot, as drawing reaches only the selected page.
        for (int page = 0; page < 2; ++page) {
            set_draw_page(ctx->machine, page);
            plot(ctx->machine, 300, 300, 9);
        }
        draw_score(*ctx);
        const int want = mode == PlayMode::campaign ? 9 : kPicture;
        EXPECT_EQ(pixel_at(ctx->machine, 0, 300, 300), want);
        EXPECT_EQ(pixel_at(ctx->machine, 1, 300, 300), want);
    }
}

// Even rounds count for both players: the left total is 3 + 4 = 7, the right one 2 + 4 = 6, and
// the 4 between them is the number of even rounds.
TEST(ScoreLine, NeverEndShowsBothTotalsAndTheEvenRounds) {
    auto ctx = fresh_match();
    ctx->settings.game_type = 0;
    ctx->match.goals = {2, 3};  // right 2, left 3
    ctx->match.even_rounds = 4;
    draw_score(*ctx);
    EXPECT_EQ(game_text(*ctx, 26, 2, 15), "   7 - 4 - 6   ");
    // Row 60 runs through the middle of the marks in the other game type, so a single mark drawn
    // here would be met.
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel_at(ctx->machine, 0, x, 60), 0) << "no marks";
}

// --- Names ------------------------------------------------------------------------------------

TEST(Names, PlayerNamesOrFileNamesInAngleBrackets) {
    // A name field is ten characters, or twenty columns, wide. On the right it spans columns
    // 61..80 with the name pushed to its end and cut after ten characters. "<BETA>" takes 12
    // columns and so has to start at 69 to end at 80. File names stand in only when the player
    // names are equal and the file names differ.
    struct Case {
        const char *left, *right, *left_file, *right_file;
        int16_t game_type;
        int row;
        int left_column;
        std::string left_text;
        int right_column;
        std::string right_text;
    };
    const Case cases[] = {
        {"Ace", "Bob", "ACE", "BOB", 1, 2, 1, "Ace", 61, "       Bob"},
        {"Ace", "ABCDEFGHIJKL", "ACE", "BOB", 1, 2, 1, "Ace", 61, "ABCDEFGHIJ"},
        {"Same", "Same", "ALPHA", "BETA", 1, 2, 1, "<ALPHA>", 69, "<BETA>"},  // ends at column 80
        {"Same", "Same", "alpha", "Beta", 1, 2, 1, "<ALPHA>", 69, "<BETA>"},  // capital letters
        {"Same", "Same", "X", "X", 1, 2, 1, "Same", 61, "      Same"},         // same files: names
        {"Ace", "Bob", "ACE", "BOB", 0, 3, 1, "Ace", 61, "       Bob"},         // never_end: row 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " / " + c.right);
        auto ctx = fresh_match();
        ctx->settings.use_capial_or_small = 0;
        ctx->settings.game_type = c.game_type;
        // Index 1 is the left player and index 0 the right one, as everywhere in the match state.
        ctx->players[1] = PlayerInfo{c.left, "", c.left_file};
        ctx->players[0] = PlayerInfo{c.right, "", c.right_file};
        draw_names(*ctx);
        EXPECT_EQ(game_text(*ctx, c.left_column, c.row, static_cast<int>(c.left_text.size())), c.left_text);
        EXPECT_EQ(game_text(*ctx, c.right_column, c.row, static_cast<int>(c.right_text.size())), c.right_text);
        if (c.left_text[0] == '<') {
            // The capitals must be stored in the player's file_name too, not just shown: "alpha"
            // reads "ALPHA" there after the call.
            EXPECT_EQ("<" + ctx->players[1].file_name + ">", c.left_text) << "converted in place";
        }
    }
}

// --- Speed digit and lateness mark ----------------------------------------------------------

TEST(ShowSpeed, DigitFromTheLastEightTicksAndTheLatenessMark) {
    // With frames at 0 the mark is a digit taken from the sum of the last eight tick bytes: below
    // 8 gives 0, 8 and 9 give 1, 10 and 11 give 2, 12 to 15 give 3, and from 16 on it is sum / 8 +
    // 2. With a wait set, the mark is '!' once the tick byte has reached it, otherwise a blank. In
    // the nine-tick case a sum that kept the first 9 would be 17 and show 4 instead of 1.
    struct Case { std::vector<int> tick_bytes; int frames; char mark; };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, '0'},
        {{1, 1, 1, 1, 1, 1, 1, 0}, 0, '0'},   // 7
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0, '1'},   // 8
        {{2, 1, 1, 1, 1, 1, 1, 1}, 0, '1'},   // 9
        {{2, 2, 1, 1, 1, 1, 1, 1}, 0, '2'},   // 10: the first sum of level 2
        {{2, 2, 2, 1, 1, 1, 1, 1}, 0, '2'},   // 11
        {{2, 2, 2, 2, 1, 1, 1, 1}, 0, '3'},   // 12: the first sum of level 3
        {{2, 2, 2, 2, 2, 2, 2, 1}, 0, '3'},   // 15
        {{2, 2, 2, 2, 2, 2, 2, 2}, 0, '4'},   // 16: 16 / 8 + 2
        {{3, 3, 3, 3, 3, 3, 3, 3}, 0, '5'},   // 24
        {{9, 1, 1, 1, 1, 1, 1, 1, 1}, 0, '1'},  // the ninth tick pushes the first out
        {{2}, 2, '!'},                        // already 2 frames gone at a wait of 2: late
        {{1}, 2, ' '},
        {{5}, 6, ' '},
    };
    for (const Case& c : cases) {
        auto ctx = fresh_match();
        // show_speed runs once per tick byte because the sum builds up across calls; the cell is
        // read only after the last one.
        for (int v : c.tick_bytes) {
            ctx->machine.tick_byte = static_cast<uint8_t>(v);
            show_speed(*ctx, c.frames);
        }
        EXPECT_EQ(text_cell(ctx->machine, 0, 0).code, static_cast<uint16_t>(c.mark)) << c.tick_bytes.size() << " ticks";
    }
}

// --- In-game keys -----------------------------------------------------------------------------

TEST(InGameKeys, ReplayCaseFastModeAndCampaign) {
    // Scan codes split into a byte index and a bit: vf3 = 0x54 = 84 sits in key_state[84 / 8 =
    // 10], bit 84 % 8 = 4.
    constexpr uint8_t vf1 = 0x52, vf3 = 0x54, vf4 = 0x55, vf5 = 0x56, ins = 0x38, del = 0x39, f5 = 0x66;
    struct Case {
        const char* what;
        std::vector<uint8_t> keys;
        bool campaign;
        int16_t fast_before;
        int16_t want_case, want_fast;
        std::string want_text;  // 20 cells from column 3, row 1
    };
    // replay_case starts at 2 in each case, so a 2 afterwards means the keys left it alone. When
    // two keys are held together, the order of the tests inside in_game_keys decides and not the
    // order of this list: vf3 wins over vf4, INS over DEL. Campaign mode shuts out the fast mode
    // keys but not the replay keys.
    const Case cases[] = {
        {"vf1", {vf1}, false, 0, 1, 0, "Replay : always     "},
        {"vf5", {vf5}, false, 0, 5, 0, "Replay : not_even   "},
        {"vf3 before vf4", {vf4, vf3}, false, 0, 3, 0, "Replay : left_win   "},
        {"INS", {ins}, false, 0, 2, 1, "Fast mode : on      "},
        {"DEL", {del}, false, 1, 2, 0, "Fast mode : off     "},
        {"INS before DEL", {del, ins}, false, 0, 2, 1, "Fast mode : on      "},
        {"INS in campaign", {ins}, true, 0, 2, 0, "                    "},
        {"vf4 in campaign", {vf4}, true, 0, 4, 0, "Replay : right_win  "},
        {"f5 without pausing", {f5}, false, 0, 2, 0, "                    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ctx = fresh_match();
        ctx->settings.replay_case = 2;
        ctx->settings.fast_mode = c.fast_before;
        if (c.campaign) ctx->settings.play_mode = PlayMode::campaign;
        for (uint8_t scan : c.keys) ctx->machine.key_state[scan / 8] |= static_cast<uint8_t>(1 << (scan % 8));
        // The second argument is what lets F5 pause. With false the f5 case has to pass without
        // text or retrace; the next test passes true and does wait.
        in_game_keys(*ctx, false);
        EXPECT_EQ(ctx->settings.replay_case, c.want_case);
        EXPECT_EQ(ctx->settings.fast_mode, c.want_fast);
        EXPECT_EQ(console_text(*ctx, 3, 1, 20), c.want_text);
        EXPECT_EQ(ctx->machine.retraces, 0u) << "no pause";
    }
}

// The script runs on retraces: 20 pass, the dump catches the message, 20 more pass, then SPACE
// ends the pause. That is where the lower bound of 40 retraces comes from.
TEST(InGameKeys, F5PausesUntilAKeyIsPressed) {
    const std::string dump = k2test::temp_path("pause.txt");
    auto ctx = fresh_match();
    ctx->players[0].is_human = true;
    test::run_script(*ctx, "wait 20\ndump " + dump + "\nwait 20\ntap SPACE\n");
    ctx->machine.key_state[0x66 / 8] |= 1 << (0x66 % 8);
    in_game_keys(*ctx, true);
    EXPECT_GE(ctx->machine.retraces, 40u);
    EXPECT_TRUE(dump_shows(read_lines(dump), 36, 16, "Pause"));
    // Seven characters from column 34 cover the five of the message, which start at 36, and one
    // more on either side.
    EXPECT_EQ(game_text(*ctx, 34, 16, 7), "       ");
}

// The round's end message waits while a key is held; an ESC that a key script ran out holding
// is held for good and ends the wait (it used to spin for ever). A key the script lets go of
// ends it as always.
TEST(RoundEnd, TheMessageWaitEndsOnAnEscHeldForGood) {
    // A key still held when the script has run out can never be released, so a wait for its
    // release needs another way to end. Holding SPACE besides ESC makes no difference to that. In
    // the last case the release comes after 30 retraces, and the wait may not end before it.
    struct Case {
        const char* script;
        uint32_t at_least;  // retraces the wait lasts
    };
    const Case cases[] = {
        {"press ESC\n", 0},
        {"press ESC\npress SPACE\n", 0},
        {"press SPACE\nwait 30\nrelease SPACE\n", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto ctx = fresh_match();
        // Fast mode drops the pause after the message, so the retraces counted below come from the
        // wait for the key alone.
        ctx->settings.fast_mode = 1;
        ctx->match.round_result = round_time_up;
        test::run_script(*ctx, c.script);
        show_round_end(*ctx);
        EXPECT_GE(ctx->machine.retraces, c.at_least);
        EXPECT_LT(ctx->machine.retraces, 1000u);
    }
}

// --- Bodies on the two pages ------------------------------------------------------------------

// The sprite's centre pixel, which the bodies' sprites always cover.
bool drawn_at(const Context& ctx, int page, int column, int row) {
    // Meaningful only after plain_field: on an unpainted page the background is colour 0 and would
    // count as drawn.
    return pixel_at(ctx.machine, page, column + 16, row + 16) != kPicture;
}

// The players stay at x = 400 and -400 so that only the ball moves between steps. World units are
// four to a pixel around column 304, row 216: a ball at (-800, 400) is drawn at column 304 - 200 =
// 104, row 216 + 100 = 316.
void place_bodies(Context& ctx, int16_t ball_x, int16_t ball_y) {
    ctx.physics.bodies[0].x = 400;
    ctx.physics.bodies[1].x = -400;
    ctx.physics.bodies[2].x = ball_x;
    ctx.physics.bodies[2].y = ball_y;
}

// The order of calls is that of a round: draw_round_start puts the bodies on both pages,
// select_drawing_page turns to the hidden page, and then draw_step and show_drawn_page take turns,
// swapping the pages' roles.
TEST(Bodies, EachTickDrawsTheHiddenPageAndErasesItsOldPositions) {
    auto ctx = fresh_match();
    plain_field(*ctx);
    place_bodies(*ctx, 0, 0);
    draw_round_start(*ctx);
    for (int page = 0; page < 2; ++page) {
        EXPECT_TRUE(drawn_at(*ctx, page, 404, 216));  // right player at x = 400
        EXPECT_TRUE(drawn_at(*ctx, page, 204, 216));  // left player at x = -400
        EXPECT_TRUE(drawn_at(*ctx, page, 304, 216));  // ball at the centre
    }
    EXPECT_EQ(ctx->machine.display_page, 0);

    // From here page 1 is shown while page 0 is drawn on.
    select_drawing_page(*ctx);
    place_bodies(*ctx, 0, 400);  // ball to row 316
    draw_step(*ctx);
    EXPECT_FALSE(drawn_at(*ctx, 0, 304, 216));
    EXPECT_TRUE(drawn_at(*ctx, 0, 304, 316));
    EXPECT_TRUE(drawn_at(*ctx, 1, 304, 216)) << "the shown page is not touched";
    EXPECT_FALSE(drawn_at(*ctx, 1, 304, 316));
    EXPECT_EQ(ctx->machine.display_page, 1);
    show_drawn_page(*ctx);
    EXPECT_EQ(ctx->machine.display_page, 0);

    // Page 1 missed the previous step and still holds the ball of the round start. Its erase must
    // therefore go by the positions last drawn on that page, at row 216, and not by those of the
    // latest step.
    place_bodies(*ctx, -800, 400);  // ball to column 104
    draw_step(*ctx);
    EXPECT_FALSE(drawn_at(*ctx, 1, 304, 216));
    EXPECT_TRUE(drawn_at(*ctx, 1, 104, 316));
    EXPECT_TRUE(drawn_at(*ctx, 0, 304, 316));

    erase_bodies_everywhere(*ctx);
    // The two pages end with the ball in different places, so both are searched. A step of four
    // pixels is much finer than a sprite, so no remainder of one can slip through whole.
    for (int page = 0; page < 2; ++page)
        for (int y = 0; y < 400; y += 4)
            for (int x = 0; x < 640; x += 4) ASSERT_EQ(pixel_at(ctx->machine, page, x, y), kPicture) << x << "," << y;
}

// Without the locks each step would touch one page and erase the ball's former place. With both
// locked, the three ball positions must stand on both pages although no pages are swapped in
// between.
TEST(Bodies, CapsAndKanaLeaveTrailsOnBothPages) {
    auto ctx = fresh_match();
    plain_field(*ctx);
    ctx->machine.key_state[14] = 0x06;  // CAPS and KANA locked
    place_bodies(*ctx, 0, 0);
    draw_round_start(*ctx);
    select_drawing_page(*ctx);
    place_bodies(*ctx, 0, 400);
    draw_step(*ctx);
    place_bodies(*ctx, -800, 400);
    draw_step(*ctx);
    // Called here to show that with both locks on, even the general erase leaves the trails in
    // place.
    erase_bodies_everywhere(*ctx);
    for (int page = 0; page < 2; ++page) {
        EXPECT_TRUE(drawn_at(*ctx, page, 304, 216));
        EXPECT_TRUE(drawn_at(*ctx, page, 304, 316));
        EXPECT_TRUE(drawn_at(*ctx, page, 104, 316));
    }
}

// Tick 98 = 14 * 7 and tick 0 are drawn, 92 = 13 * 7 + 1 is not. Without the lock, a multiple of
// seven is not drawn either.
TEST(Bodies, FastModeDrawsOnlyEverySeventhTickWhileCapsIsLocked) {
    struct Case { int16_t tick; uint8_t locks; bool drawn; };
    const Case cases[] = {{92, 0x00, false}, {98, 0x00, false}, {92, 0x02, false}, {98, 0x02, true}, {0, 0x02, true}};
    for (const Case& c : cases) {
        auto ctx = fresh_match();
        plain_field(*ctx);
        ctx->settings.fast_mode = 1;
        ctx->machine.key_state[14] = c.locks;
        ctx->match.tick = c.tick;
        // There is no draw_round_start here, so page 0 is plain until draw_step and a body found
        // on it comes from that one call.
        select_drawing_page(*ctx);
        place_bodies(*ctx, 0, 0);
        draw_step(*ctx);
        EXPECT_EQ(drawn_at(*ctx, 0, 304, 216), c.drawn) << "tick " << c.tick << " locks " << int{c.locks};
    }
}

// --- Count-down -------------------------------------------------------------------------------

// The columns of a dump line holding block cells, as runs [first, last] (0-based).
std::vector<std::pair<int, int>> block_runs(const std::string& line) {
    // Works in columns, not bytes: a block is several bytes in UTF-8 but moves column on by one. A
    // line of two blanks, two blocks, a blank and a block gives the runs [2, 3] and [5, 5]. Other
    // characters are taken to be one byte long.
    std::vector<std::pair<int, int>> runs;
    const std::string block = "\u2588";
    int column = 0;
    for (size_t i = 0; i < line.size(); ++column) {
        const bool is_block = line.compare(i, block.size(), block) == 0;
        if (is_block) {
            // A block joins the last run only if that run ended in the column just before; the
            // empty test has to come first, since back() needs an element.
            if (!runs.empty() && runs.back().second == column - 1) runs.back().second = column;
            else runs.push_back({column, column});
        }
        // Steps over the whole block character, so its later bytes are not counted as further
        // columns.
        i += is_block ? block.size() : 1;
    }
    return runs;
}

// Each count lasts 60 frames, and the dumps at frames 10, 70 and 130 fall well inside the first,
// second and third.
TEST(CountDown, ThreeTwoOneDiscsInBlockGraphicsOverOneHundredAndEightyFrames) {
    const std::string dump3 = k2test::temp_path("cd3.txt"), dump2 = k2test::temp_path("cd2.txt"),
                      dump1 = k2test::temp_path("cd1.txt");
    auto ctx = fresh_match();
    test::run_script(*ctx, "wait 10\ndump " + dump3 + "\nwait 60\ndump " + dump2 + "\nwait 60\ndump " + dump1 + "\n");
    EXPECT_TRUE(count_down(*ctx));
    EXPECT_EQ(ctx->machine.retraces, 180u);
    // One disc: dots 71..88 across its middle, 26..45 down: cells 35..44 on rows 7..12.
    const std::vector<std::pair<int, int>> one{{35, 44}};
    // Discs are ten cells wide and start 20 cells apart, each group centred on the 80 columns: two
    // span 25..54, three span 15..64.
    const std::vector<std::pair<int, int>> two{{25, 34}, {45, 54}};
    const std::vector<std::pair<int, int>> three{{15, 24}, {35, 44}, {55, 64}};
    const auto cd3 = read_lines(dump3), cd2 = read_lines(dump2), cd1 = read_lines(dump1);
    // The row checks below index cd1 up to its 25th line, so a short dump has to stop the test
    // here.
    ASSERT_EQ(cd1.size(), 25u);
    EXPECT_EQ(block_runs(cd3[9]), three);
    EXPECT_EQ(block_runs(cd2[9]), two);
    EXPECT_EQ(block_runs(cd1[9]), one);
    // A cell holds two dots across and four down, so dots 26..45 fall in cell rows 26 / 4 = 6 to
    // 45 / 4 = 11, which are rows 7..12 counted from 1.
    for (int row = 1; row <= 25; ++row) {
        const bool inside = row >= 7 && row <= 12;
        EXPECT_EQ(!block_runs(cd1[row - 1]).empty(), inside) << "row " << row;
    }
    // The rows of the disc narrow towards its top and bottom.
    EXPECT_EQ(block_runs(cd1[6]), (std::vector<std::pair<int, int>>{{38, 41}}));
    // The widths mirror each other from top and bottom: 4 cells on rows 7 and 12, 8 on rows 8 and
    // 11, the full 10 between.
    EXPECT_EQ(block_runs(cd1[7]), (std::vector<std::pair<int, int>>{{36, 43}}));
    EXPECT_EQ(block_runs(cd1[10]), (std::vector<std::pair<int, int>>{{36, 43}}));
    EXPECT_EQ(block_runs(cd1[11]), (std::vector<std::pair<int, int>>{{38, 41}}));
    for (const std::string& line : dump_lines(*ctx)) EXPECT_TRUE(block_runs(line).empty()) << "cleared";
}

// The key goes down at frame 40, within the first count. The count-down must give up before that
// count's 60 frames are over, return false and still clear its discs.
TEST(CountDown, EscOrQBreaksItOff) {
    for (const char* key : {"ESC", "Q"}) {
        auto ctx = fresh_match();
        test::run_script(*ctx, std::string("wait 40\npress ") + key + "\n");
        EXPECT_FALSE(count_down(*ctx)) << key;
        EXPECT_LT(ctx->machine.retraces, 60u);
        for (const std::string& line : dump_lines(*ctx)) EXPECT_TRUE(block_runs(line).empty()) << key;
    }
}

// --- Messages ---------------------------------------------------------------------------------

TEST(Messages, RoundAnnouncementIsCentredOnRowSixteenThenErased) {
    // The ending follows the last digit, as in 22nd and 101st, except that 11 and 112 take "th"
    // because of their last two digits.
    struct Case { int32_t round; const char* text; };
    const Case cases[] = {{1, "1st round"}, {2, "2nd round"}, {3, "3rd round"}, {11, "11th round"},
                          {22, "22nd round"}, {101, "101st round"}, {112, "112th round"}};
    for (const Case& c : cases) {
        const std::string dump = k2test::temp_path("round.txt");
        auto ctx = fresh_match();
        test::run_script(*ctx, "wait 30\ndump " + dump + "\n");
        ctx->match.round_number = c.round;
        announce_round(*ctx);
        // Each character takes two columns, so n characters centred on 80 columns start at 41 - n:
        // the nine of "1st round" cover columns 32..49.
        const int n = static_cast<int>(std::string_view(c.text).size());
        EXPECT_TRUE(dump_shows(read_lines(dump), 41 - n, 16, c.text)) << c.text;
        EXPECT_EQ(ctx->machine.retraces, 60u) << "two programs: 60 frames";
        // Fifteen characters from column 26 reach to column 55, wider than the longest text here,
        // whose 11 characters cover columns 30..51.
        EXPECT_EQ(game_text(*ctx, 26, 16, 15), std::string(15, ' '));
    }
}

TEST(Messages, RoundEndTextsAndTheirPause) {
    struct Case { int8_t result; const char* text; int16_t fast; uint64_t min_frames, max_frames; };
    const Case cases[] = {
        {round_right_scored, "The Right player scored a goal!", 0, 56, 57},
        {round_left_scored, "The Left player scored a goal!", 0, 56, 57},
        {round_time_up, "Time is up.", 0, 56, 57},
        {round_suspended, "Suspended.", 0, 56, 57},
        {round_time_up, "Time is up.", 1, 0, 0},  // fast mode: no pause
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string dump = k2test::temp_path("end.txt");
        // A file left at this path would be taken for this case's dump; once it is removed, a dump
        // that never ran shows up as a failure.
        std::remove(dump.c_str());
        auto ctx = fresh_match();
        ctx->settings.fast_mode = c.fast;
        test::run_script(*ctx, "dump " + dump + "\n");
        ctx->match.round_result = c.result;
        show_round_end(*ctx);  // the dump runs at its first wait or poll
        EXPECT_GE(ctx->machine.retraces, c.min_frames);
        EXPECT_LE(ctx->machine.retraces, c.max_frames);
        // The longest text has 31 characters and so covers columns 10..71; the same n serves to
        // find the message in the dump and to check that its place is blank afterwards.
        const int n = static_cast<int>(std::string_view(c.text).size());
        EXPECT_TRUE(dump_shows(read_lines(dump), 41 - n, 16, c.text));
        // Cleared whole, the 31 characters of the right player's goal included.
        EXPECT_EQ(game_text(*ctx, 41 - n, 16, n), std::string(n, ' ')) << "cleared";
    }
}

}  // namespace
}  // namespace k2
