/*
 * Tests the campaign piece by piece: rank menu, stage chooser, hint, profile, banner, stage
 * outcome and ending. Stages are numbered 0 to 29 across the ranks, so stage / 10 is the rank and
 * stage % 10 the place within it. A test sets up the context, installs a key script and then calls
 * the screen function, which uses up the script as it runs. Text that is gone when the call
 * returns is caught by a dump command in the script and read back from the scratch directory.
 * Errors that end the program are run under ending_of, which gives their exit code and message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/builtin_names.hpp"
#include "datafile_offsets.hpp"
#include "kordal/loader.hpp"
#include "opponent_profiles.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/text_layer.hpp"
#include "settings/score_file.hpp"
#include "tests/ui/campaign_fixture.hpp"
#include "ui/campaign.hpp"
#include "ui/campaign_texts.hpp"

namespace {

// Splits at newlines and keeps blank lines inside the text. A newline at the very end adds no
// extra line: "a\nb\n" and "a\nb" both give two lines, and an empty text gives none.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The value of header line `n` (0..2) of an opponent's source, as the builder keeps it.
std::string header_value(const std::string& name, int n) {
    std::ifstream in(std::string(KORVEL2_SOURCE_DIR) + "/assets/opponents/" + name + ".kdl");
    std::string line;
    for (int i = 0; i <= n; ++i) std::getline(in, line);
    // For a line without "=", find returns npos and npos + 1 wraps to 0, so the whole line comes
    // back.
    return line.substr(line.find('=') + 1);
}

// The directory must be declared before the context, because members are initialised in order and
// context_in reads the directory's path.
struct CampaignTest : testing::Test {
    k2test::ProgramDir dir;
    std::unique_ptr<k2::Context> ctx = k2test::context_in(dir);

    // Replaces the context but keeps the directory, so files written by an earlier case are still
    // there. Tests that look at the score file remove it themselves after this call.
    void fresh() { ctx = k2test::context_in(dir); }
    // The row (1-based) of the screen as the dump shows it.
    std::string row(int r) const { return k2test::screen_rows(*ctx)[static_cast<size_t>(r - 1)]; }
};

TEST_F(CampaignTest, EachOutcomeRecordsTheStageAndMovesOnOrStops) {
    struct Case {
        int8_t outcome;
        k2::StageEnd end;
        int stage_after;
        bool recorded;
    };
    const Case cases[] = {
        {0, k2::StageEnd::next_stage, 14, true},      // the human won
        {1, k2::StageEnd::campaign_over, 13, true},   // the opponent won
        {-3, k2::StageEnd::campaign_over, 13, true},  // the round limit
        {-2, k2::StageEnd::leave, 13, false},         // suspended: no record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        fresh();
        ctx->settings.rank = 1;
        ctx->campaign_stage = 13;  // normal_4: stage 4 of the rank
        // These figures give the expected results below: the goal difference is 7 - 3 = 4, and 2
        // even rounds of 8 make a time-out share of 25 percent.
        ctx->match.goals = {7, 3};
        ctx->match.even_rounds = 2;
        ctx->match.total_rounds = 8;
        EXPECT_EQ(k2::stage_outcome(*ctx, c.outcome), c.end);
        EXPECT_EQ(ctx->campaign_stage, c.stage_after);
        // Results are indexed by the place within the rank: stage 13 goes to 13 % 10 = 3. For the
        // suspended match the entry must still hold the zeros of the fresh context.
        const k2::StageResult& r = ctx->records.stage_results[3];
        EXPECT_EQ(r.goal_difference, c.recorded ? 4 : 0);
        EXPECT_FLOAT_EQ(r.timeout_share, c.recorded ? 25.0f : 0.0f);
        EXPECT_EQ(r.goals_for, c.recorded ? 7 : 0);
        EXPECT_EQ(r.goals_against, c.recorded ? 3 : 0);
    }
    fresh();
    ctx->settings.rank = 0;
    // -1 is none of the four outcomes above and ends the program with code 2, so the call has to
    // run under ending_of to let the test go on.
    auto [ending, err] = k2test::ending_of([&] { k2::stage_outcome(*ctx, -1); });
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(err.find("*** winner の値が異常です。(campaign) ***"), std::string::npos) << err;
}

TEST_F(CampaignTest, TheEndShowsGameOverOrTheClosingTextAndRecordsTheCampaign) {
    struct Case {
        int rank;
        int stage;            // campaign_stage as the last match left it
        int16_t reached;      // the new record's stage
        int16_t goals;        // its goal difference: one per stage played
        const char* message;  // on the screen while it waits
        int row;
    };
    const Case cases[] = {
        {0, 3, 4, 4, "Game is over.", 16},  // lost at stage 4: stages 1 to 4 count
        {2, 30, 11, 10, nullptr, 8},        // all of the hard rank won
        {1, 10, 1, 1, "Game is over.", 16}, // lost at the first stage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        fresh();
        // Without this, the score file of the previous case would still be in the directory and
        // its "Champ" would be part of the saved lists.
        std::filesystem::remove(dir / "KORVEL2.scr");
        ctx->settings.rank = static_cast<int16_t>(c.rank);
        ctx->campaign_stage = static_cast<uint8_t>(c.stage);
        // With 1 in all ten results, the summed goal difference equals the number of stages
        // counted. Stage 3 of easy must give 4; a sum over all ten would give 10.
        for (auto& r : ctx->records.stage_results) r.goal_difference = 1;
        const std::string dump = dir / "end.txt";
        // The first RETURN ends the closing screen after it has been dumped; the name and second
        // RETURN answer the name entry. The script then runs out, which counts as ESC held, so the
        // list that follows does not wait for ever.
        k2test::use_keys(*ctx, "wait 5\ndump " + dump + "\ntap RETURN\nwait 20\ntype Champ\ntap RETURN\n");
        k2::end_campaign(*ctx);

        std::ifstream in(dump);
        std::vector<std::string> rows;
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        rows.resize(25);
        // The game-over message is in the double-width font, which a dump shows with blanks
        // between the characters. The closing texts are in normal width, so their first line is
        // compared as it stands.
        const std::string first = c.message ? k2test::wide(c.message)
                                            : lines_of(k2::kCampaignEndings[static_cast<size_t>(c.rank)])[0];
        EXPECT_NE(rows[static_cast<size_t>(c.row - 1)].find(first), std::string::npos) << k2test::read_text(dump);
        // A won campaign must not show the game-over message on any row, looked for here in its
        // double-width form.
        if (!c.message) {
            for (const auto& r : rows) EXPECT_EQ(r.find("G a m e"), std::string::npos);
        }

        // Loads the list of this rank again, so that the search below checks what was saved and
        // not just the record made in memory.
        k2::load_best_list(*ctx, c.rank);
        bool found = false;
        for (int i = 0; i < 10; ++i) {
            const k2::BestRecord& r = ctx->records.best[static_cast<size_t>(i)];
            if (r.name != "Champ") continue;
            found = true;
            EXPECT_EQ(r.stage, c.reached);
            EXPECT_EQ(r.goal_difference, c.goals);
        }
        EXPECT_TRUE(found) << dir.read("KORVEL2.scr");
        // Row 5 holds the first entry of the list still on the screen. The stage of a fully won
        // campaign is 11, which ranks above a loss at stage 10.
        if (c.reached == k2::kStageAllWon) {  // at the top of the list, shown as "All"
            EXPECT_EQ(ctx->records.best[0].name, "Champ");
            EXPECT_EQ(row(5).substr(0, 6), " A l l");
        }
    }
}

TEST_F(CampaignTest, ClosingTextsAndTheHintStandOnTheirRowsCentred) {
    struct Case {
        int rank;  // -1: the beginners' hint
        std::vector<int> rows;
    };
    const Case cases[] = {
        {-1, {9, 11, 13, 15, 17, 20}},
        {0, {11, 16}},
        {1, {8, 10, 12, 14, 16, 18}},
        {2, {8, 10, 12, 14, 16, 18, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        fresh();
        const std::string dump = dir / "text.txt";
        k2test::use_keys(*ctx, "wait 5\ndump " + dump + "\ntap SPACE\n");
        std::string_view text;
        if (c.rank < 0) {
            EXPECT_EQ(k2::beginners_hint(*ctx), 0);
            text = k2::kCampaignHint;
        } else {
            k2::rank_ending(*ctx, c.rank);
            text = k2::kCampaignEndings[static_cast<size_t>(c.rank)];
        }
        const std::vector<std::string> lines = lines_of(text);
        // This has to stop the test on a mismatch, since the loop below indexes the lines by the
        // expected rows.
        ASSERT_EQ(lines.size(), c.rows.size());
        std::ifstream in(dump);
        std::vector<std::string> rows;
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        rows.resize(25);
        // Index of the next expected line. It moves on when its row is reached, and rows in
        // between must be empty, so stray or shifted text fails as well as missing text.
        size_t next = 0;
        for (int r = 1; r <= 25; ++r) {
            const std::string& shown = rows[static_cast<size_t>(r - 1)];
            if (next < c.rows.size() && r == c.rows[next]) {
                const std::string& line = lines[next++];
                // The indent is 39 less half the length, rounded down: lines of 20 and of 21
                // characters both start after 29 blanks.
                EXPECT_EQ(shown, std::string(39 - line.size() / 2, ' ') + line) << r;
            } else {
                EXPECT_EQ(shown, "") << r;
            }
        }
    }
}

TEST_F(CampaignTest, TheHintAndTheProfileLeaveWithEscOrQ) {
    for (const char* key : {"ESC", "Q"}) {
        SCOPED_TRACE(key);
        fresh();
        // The key is pressed and not released, so the screen has to leave while it is still down.
        k2test::use_keys(*ctx, std::string("wait 5\npress ") + key + "\n");
        EXPECT_EQ(k2::beginners_hint(*ctx), 'Q');
        // The hint has used up the first script, so the profile needs a new context with a script
        // of its own.
        fresh();
        k2test::use_keys(*ctx, std::string("wait 5\npress ") + key + "\n");
        EXPECT_EQ(k2::show_profile(*ctx, 3), 'Q');
        EXPECT_EQ(row(25), "");  // scrolled away
    }
}

TEST_F(CampaignTest, TheProfileScrollsUpTwoRowsALine) {
    // One opponent from each rank, with the first and the last of the thirty among them.
    for (int k : {0, 17, 29}) {
        SCOPED_TRACE(k);
        fresh();
        const std::string dump = dir / "profile.txt";
        k2test::use_keys(*ctx, "wait 5\ndump " + dump + "\ntap SPACE\n");
        EXPECT_EQ(k2::show_profile(*ctx, k), 0);
        const std::vector<std::string> lines = lines_of(k2::kOpponentProfiles[static_cast<size_t>(k)]);
        std::ifstream in(dump);
        std::vector<std::string> rows;
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        rows.resize(25);
        // The last line two rows above the bottom, each earlier one two rows higher.
        const int n = static_cast<int>(lines.size());
        for (int i = 0; i < n; ++i) {
            const std::string& line = lines[static_cast<size_t>(i)];
            // Three lines, for example, stand at indexes 25 - 6 - 1 = 18, then 20 and 22, which
            // leaves index 24, the bottom row, blank.
            EXPECT_EQ(rows[static_cast<size_t>(25 - 2 * (n - i) - 1)], std::string(39 - line.size() / 2, ' ') + line) << i;
        }
        EXPECT_EQ(rows[24], "");
    }
}

TEST_F(CampaignTest, TheBannerNamesTheStageAndTheOpponentAndReportsTheKeyHeld) {
    struct Case {
        const char* keys;
        char result;
    };
    const Case cases[] = {
        {"", 0},
        {"wait 10\npress X\n", 'X'},
        // Held from before the banner, and after it (a script that ends lets go of its keys):
        // its press is gone, no wait for another.
        {"press X\nwait 200\n", 'X'},
        {"wait 10\npress ESC\n", 'Q'},
        {"wait 10\npress Q\n", 'Q'},
        {"wait 100\npress X\n", 0},  // too late: the banner has ended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        fresh();
        ctx->settings.rank = 1;
        ctx->campaign_stage = 12;
        // The script is installed before the header is loaded, so its waits are counted from here
        // and not from the start of the banner.
        k2test::use_keys(*ctx, c.keys);
        k2::load_campaign_header(*ctx);
        EXPECT_EQ(k2::stage_banner(*ctx, true), c.result);
        // Stage 12 is the third of its rank. Double-width characters take two columns, so centring
        // on 80 columns leaves 40 less the length: 40 - 7 = 33 blanks.
        EXPECT_EQ(row(12), std::string(33, ' ') + k2test::wide("Stage 3"));
        const std::string full = k2::copy_trimmed(header_value("normal_3", 2), 39);
        EXPECT_EQ(row(14), std::string(40 - full.size(), ' ') + k2test::wide(full));
    }
}

TEST_F(CampaignTest, TheHeaderFillsTheLeftPlayerFromTheOpponentsBlock) {
    for (int k : {0, 12, 29}) {
        const std::string name = k2::builtin_name(k);
        SCOPED_TRACE(name);
        fresh();
        ctx->campaign_stage = static_cast<uint8_t>(k);
        k2::load_campaign_header(*ctx);
        const k2::PlayerInfo& left = ctx->players[1];
        EXPECT_EQ(left.player_name, k2::copy_trimmed(header_value(name, 0), 10));
        EXPECT_EQ(left.composer_name, k2::copy_trimmed(header_value(name, 1), 10));
        EXPECT_EQ(ctx->opponent_full_name, k2::copy_trimmed(header_value(name, 2), 39));
        EXPECT_EQ(left.file_name, name);
        EXPECT_FALSE(left.is_human);
        EXPECT_EQ(left.weight_state, k2::WeightState::weight_known);
        // Measures the same block straight from the data file, which ties the weight to this
        // opponent's program.
        EXPECT_EQ(left.weight, k2::measure_program(k2::read_campaign_block(ctx->files, k)));
        // The check above compares two results of the same measuring function, so a lower bound is
        // needed to notice if both came out too small.
        EXPECT_GT(left.weight, 6);
        EXPECT_EQ(ctx->selection.sides[1].drive, 0);
        // The selection counts from 1 while opponents count from 0, so opponent 0 is entry 1.
        EXPECT_EQ(ctx->selection.sides[1].selected, k + 1);
    }
}

TEST_F(CampaignTest, AHeaderLineWithoutEqualsIsADamagedBlock) {
    // A data file of our own whose block 5 has lost the "=" of its second header line.
    std::filesystem::remove(dir / "KORVEL2.dat");
    // The link had to go first: opening a link for writing reaches its target, which here would be
    // the built data file that other tests read.
    std::string data = k2test::read_text(std::string(KORVEL2_BUILD_DIR) + "/KORVEL2.dat");
    const size_t block = k2::kCampaignOffsets[5];
    const size_t second = data.find('\n', block) + 1;
    const size_t equals = data.find('=', second);
    // Makes sure the "=" found belongs to the second header line. If that line had none, find
    // would run on and the test would damage a later line instead.
    ASSERT_LT(equals, data.find('\n', second));
    // One byte is overwritten and none removed, so the blocks after this one stay at the offsets
    // compiled into the program.
    data[equals] = ' ';
    dir.write("KORVEL2.dat", data);
    ctx->campaign_stage = 5;
    auto [ending, err] = k2test::ending_of([&] { k2::load_campaign_header(*ctx); });
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(err.find("*** <KORVEL2.dat / kdl> が異常です。 ***"), std::string::npos) << err;
}

TEST_F(CampaignTest, TheBackgroundChangesAtStagesOneFourSevenAndTen) {
    // The pictures of the normal rank, painted alone for comparison.
    std::vector<k2::Page> pictures;
    for (int p = 0; p < 4; ++p) {
        fresh();
        k2::set_pages(ctx->machine, 0, 0);
        // The four sections of this rank's pictures follow one another, so gn0 + p selects picture
        // p.
        k2::load_g_data(ctx->machine, ctx->files, k2::kSectionOffsets[static_cast<size_t>(k2::Section::gn0) + static_cast<size_t>(p)]);
        pictures.push_back(ctx->machine.pages[0]);
    }
    fresh();
    ctx->settings.rank = 1;
    const int expected[10] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
    // The ten stages run in one context, as in a played campaign. Stages inside a group, such as 2
    // and 3, must therefore still have the right picture on both pages.
    for (int stage = 0; stage < 10; ++stage) {
        SCOPED_TRACE(stage + 1);
        ctx->campaign_stage = static_cast<uint8_t>(10 + stage);
        k2::prepare_stage(*ctx);
        const k2::Page& shown = pictures[static_cast<size_t>(expected[stage])];
        EXPECT_TRUE(ctx->machine.pages[0] == shown);
        EXPECT_TRUE(ctx->machine.pages[1] == shown);
        EXPECT_TRUE(ctx->machine.graphics_shown);
        EXPECT_TRUE(ctx->machine.picture_drawn);
        // Palette entry 15 is black at this point although the picture is drawn, which is why the
        // comparison is made on page contents and not on a composed frame.
        EXPECT_EQ(ctx->machine.palette[15], (k2::RgbEntry{0, 0, 0}));
    }
    // If the pictures were alike, the comparisons above could not notice a wrong choice.
    EXPECT_NE(pictures[0], pictures[1]);

    // A stage past the rank's tenth has no picture.
    fresh();
    ctx->settings.rank = 0;
    // Stage 12 belongs to the normal rank. Counted from the start of easy it is place 12, outside
    // the 0 to 9 that have a background.
    ctx->campaign_stage = 12;
    auto [ending, err] = k2test::ending_of([&] { k2::load_back_for_campaign(*ctx); });
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(err.find("(load_back_for_campaign)"), std::string::npos) << err;
}

TEST_F(CampaignTest, TheRankMenuMovesWithinTheThreeRanks) {
    struct Case {
        const char* keys;
        char result;
        int16_t rank;
    };
    const Case cases[] = {
        {"tap RETURN\n", ' ', 1},                                   // Normal first
        {"tap UP\ntap SPACE\n", ' ', 0},
        {"tap LEFT\ntap LEFT\ntap RETURN\n", ' ', 0},               // no rank before Easy
        {"tap DOWN\ntap RIGHT\ntap KP2\ntap RETURN\n", ' ', 2},     // none after Hard
        {"tap ROLLUP\ntap ROLLDOWN\ntap ROLLDOWN\ntap RETURN\n", ' ', 0},
        {"tap KP6\ntap ESC\n", 'Q', 2},
        {"tap Q\n", 'Q', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        fresh();
        std::string keys;
        // The wait before each key lets the menu handle one tap before the next arrives.
        for (const std::string& line : lines_of(c.keys)) keys += "wait 5\n" + line + "\n";
        k2test::use_keys(*ctx, keys);
        EXPECT_EQ(k2::choose_rank(*ctx), c.result);
        // Leaving with ESC or Q does not restore the old rank: KP6 then ESC returns 'Q' with the
        // rank moved from 1 to 2.
        EXPECT_EQ(ctx->settings.rank, c.rank);
        EXPECT_EQ(row(17), std::string(24, ' ') + k2test::wide("Select game rank"));
    }
    // The menu as drawn: the chosen rank reversed, the others not.
    fresh();
    ctx->settings.rank = 2;
    k2::draw_rank_menu(*ctx);
    EXPECT_EQ(row(14), std::string(4, ' ') + k2test::wide("Rank Easy") + "       " + k2test::wide("Rank Normal") + "       " +
                           k2test::wide("Rank Hard"));
    // A rank's name takes twice its length in columns, followed by a gap of 6: 9 letters put the
    // second at 4 + 18 + 6 = 28, and 11 letters put the third at 56. The row text above shows 7
    // blanks because wide leaves out the blank after the last letter. Cell row 13, counted from 0,
    // is row 14 of the dump.
    const int columns[3] = {4, 4 + 18 + 6, 4 + 18 + 6 + 22 + 6};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ((k2::text_cell(ctx->machine, columns[r], 13).attr & k2::kAttrReverse) != 0, r == 2) << r;
}

TEST_F(CampaignTest, TheStageChooserOffersEveryOpponentAndTakesItsRank) {
    struct Case {
        std::string keys;
        char result;
        int stage;
        int16_t rank;
    };
    std::string to_last;
    // The last opponent is 29 steps from the first; the two extra taps check that the chooser
    // stops there and does not wrap.
    for (int i = 0; i < 31; ++i) to_last += "wait 5\ntap DOWN\n";
    const Case cases[] = {
        {to_last + "wait 5\ntap RETURN\n", ' ', 29, 2},                        // the last hard one, from easy
        {"wait 5\ntap UP\nwait 5\ntap RETURN\n", ' ', 0, 0},                    // none before the first
        {"wait 5\ntap RIGHT\nwait 5\ntap KP6\nwait 5\ntap LEFT\nwait 5\ntap SPACE\n", ' ', 1, 0},
        {"wait 5\ntap ESC\n", 'Q', 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        fresh();
        ctx->settings.rank = 0;
        ctx->campaign_stage = 0;
        k2test::use_keys(*ctx, c.keys);
        EXPECT_EQ(k2::choose_stage(*ctx), c.result);
        EXPECT_EQ(ctx->campaign_stage, c.stage);
        // The rank follows the stage, so stepping from easy to stage 29 must change it to 29 / 10
        // = 2.
        EXPECT_EQ(ctx->settings.rank, c.rank);
        EXPECT_EQ(ctx->players[1].file_name, k2::builtin_name(c.stage));
        // The number shown is the place within the rank, so stage 29 appears as "Stage 10".
        const std::string stage = "Stage " + std::to_string(c.stage % 10 + 1);
        EXPECT_EQ(row(12), std::string(40 - stage.size(), ' ') + k2test::wide(stage));
        EXPECT_EQ(row(17), std::string(28, ' ') + k2test::wide("Select stage"));
    }
}

TEST_F(CampaignTest, LeavingAtTheHintTheBannerOrTheProfileMakesNoRecord) {
    struct Case {
        const char* keys;
        const char* why;
    };
    // To reach a later screen a script must first get past the earlier ones: SPACE answers the
    // hint, and a wait of 200 retraces outlasts the banner, so that Q falls on the profile.
    const Case cases[] = {
        {"wait 5\ntap ESC\n", "ESC at the hint"},
        {"wait 5\ntap SPACE\nwait 5\npress ESC\n", "ESC at the banner"},
        {"wait 5\ntap SPACE\nwait 200\npress Q\n", "Q at the profile"},
        {"", "no keys at all: ESC for good"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fresh();
        // The check below that no score file exists means something only if none was there before
        // the call.
        std::filesystem::remove(dir / "KORVEL2.scr");
        ctx->settings.rank = 0;
        ctx->settings.play_mode = k2::PlayMode::campaign;
        k2test::use_keys(*ctx, c.keys);
        k2::campaign(*ctx);
        EXPECT_EQ(ctx->campaign_stage, 0);
        EXPECT_FALSE(dir.exists("KORVEL2.scr"));
        // The human's side and the campaign's match settings are in place even when the player
        // leaves at the hint, so they must be set before the first screen.
        EXPECT_TRUE(ctx->players[0].is_human);
        EXPECT_EQ(ctx->players[0].player_name, "*Human*");
        EXPECT_EQ(ctx->settings.max_score, 10);
        EXPECT_EQ(ctx->settings.wait_time, 2);
    }
}

}  // namespace
