#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/host/match_host.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/host/frame.hpp"
#include "platform/machine/palette.hpp"
#include "settings/score_file.hpp"
#include "shell/startup.hpp"
#include "tests/ui/campaign_fixture.hpp"
#include "ui/best_list.hpp"

namespace {

using k2::BestRecord;

BestRecord named(int16_t stage, int16_t goals, const std::string& name) {
    BestRecord r;
    r.stage = stage;
    r.goal_difference = goals;
    r.timeout_share = 1.0f;
    r.name = name;
    r.date = "95/04/05";
    return r;
}

std::string easy_file(const std::vector<BestRecord>& list) {
    std::string text = k2::score_header() + "\r\n\r\nList of The Best Players in Easy Rank.\r\n";
    for (const BestRecord& r : list) text += k2::record_line(r) + "\r\n";
    return text;
}

// Ten strong players: stage 10 down to stage 6, two each.
std::vector<BestRecord> strong_list() {
    std::vector<BestRecord> list;
    for (int i = 0; i < 10; ++i)
        list.push_back(named(static_cast<int16_t>(10 - i / 2), static_cast<int16_t>(9 - i), "P" + std::to_string(i)));
    return list;
}

struct BestListTest : testing::Test {
    k2test::ProgramDir dir;
    std::unique_ptr<k2::Context> ctx = k2test::context_in(dir);

    // The list of ten with a new record at row `row`, its name empty.
    void list_with_new_at(int row) {
        const std::vector<BestRecord> list = strong_list();
        for (size_t i = 0; i < 10; ++i) ctx->records.best[i] = list[i];
        ctx->records.best[static_cast<size_t>(row)].name.clear();
        ctx->records.best[static_cast<size_t>(row)].is_new = true;
        ctx->settings.rank = 0;
    }
};

TEST_F(BestListTest, TheNameEntryTakesTheKeysOfItsRow) {
    struct Case {
        const char* keys;
        int row;
        const char* name;
    };
    const Case cases[] = {
        {"type Ann\ntap RETURN\n", 4, "Ann"},
        {"tap RETURN\n", 4, ""},                                           // an empty name is kept
        {"type Annabel Lee\ntap RETURN\n", 4, "Annabel Le"},               // ten bytes at most
        {"type Bob\ntap BS\ntap RETURN\n", 4, "Bo"},
        {"type Bob\npress CTRL\ntap H\nrelease CTRL\ntap RETURN\n", 4, "Bo"},
        {"tap BS\ntype x\ntap RETURN\n", 4, "x"},                           // BS on no name
        {"type Bob\ntap HOME\ntype Al\ntap RETURN\n", 4, "Al"},
        {"tap DOWN\ntap RETURN\n", 4, "P5"},                               // the next row's name
        {"tap DOWN\ntap DOWN\ntap UP\ntap RETURN\n", 4, "P5"},
        {"tap UP\ntap RETURN\n", 0, "P9"},                                 // up from the top wraps
        {"tap DOWN\ntype !\ntap RETURN\n", 9, "P0!"},                      // down from the bottom wraps
        {"tap KANA\ntap A\ntap KANA\ntap TAB\ntype z\ntap RETURN\n", 4, "z"},  // kana and controls ignored
        {"type Zed\ntap ESC\n", 4, "Zed"},                                 // ESC ends the entry too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ctx = k2test::context_in(dir);
        list_with_new_at(c.row);
        k2test::use_keys(*ctx, std::string("wait 10\n") + c.keys);
        k2::name_entry(*ctx);
        EXPECT_EQ(ctx->records.best[static_cast<size_t>(c.row)].name, c.name);
    }
}

TEST_F(BestListTest, TheListShowsItsRowsAndTheNewRecordInRed) {
    list_with_new_at(2);
    ctx->records.best[0].stage = 11;
    ctx->machine.text_shown = false;  // as the main menu leaves it
    k2test::use_keys(*ctx, "wait 10\ntype Ann\n");  // then ESC ends the entry
    k2::show_best_list(*ctx, true);
    const auto rows = k2test::screen_rows(*ctx);
    EXPECT_EQ(rows[0], k2test::wide("List of The Best Players in Easy Rank."));
    EXPECT_NE(rows[2].find("Stage   得失点差"), std::string::npos) << rows[2];
    EXPECT_EQ(rows[4], " " + k2test::wide("All    9   1.00%          P0  95/04/05"));
    EXPECT_EQ(rows[6], " " + k2test::wide(" 10    8   1.00%          P1  95/04/05"));
    // The new record's row: the name typed so far, right-aligned, and the block after it.
    EXPECT_EQ(rows[8], " " + k2test::wide("  9    7   1.00%         Ann") + " ■  " + k2test::wide("95/04/05"));
    EXPECT_EQ(rows[22], " " + k2test::wide("  6    0   1.00%          P9  95/04/05"));
    EXPECT_TRUE(ctx->machine.graphics_shown);
    EXPECT_TRUE(ctx->machine.text_shown);
    const auto red = k2::text_attribute(4);
    const auto white = k2::text_attribute(15);
    EXPECT_EQ(k2::text_cell(ctx->machine, 2, 8).attr, red);
    EXPECT_EQ(k2::text_cell(ctx->machine, 2, 6).attr, white);
}

// The column heading in the edition's language: the game's Japanese by default, the data
// file's English line under KORVEL2_LANG=en, each label over the same column.
TEST_F(BestListTest, TheHeadingIsInTheEditionsLanguageOverTheSameColumns) {
    // The screen column where `label` begins in a row: a character outside ASCII takes two.
    auto column_of = [](const std::string& row, const std::string& label) {
        const size_t at = row.find(label);
        if (at == std::string::npos) return -1;
        int column = 0;
        for (size_t i = 0; i < at;) {
            const auto b = static_cast<unsigned char>(row[i]);
            const size_t bytes = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            column += bytes == 1 ? 1 : 2;
            i += bytes;
        }
        return column;
    };
    auto heading = [&](bool english) {
        if (english) setenv("KORVEL2_LANG", "en", 1);
        ctx = k2test::context_in(dir);
        list_with_new_at(2);
        k2test::use_keys(*ctx, "wait 10\ntap RETURN\n");
        k2::show_best_list(*ctx, true);
        unsetenv("KORVEL2_LANG");
        return k2test::screen_rows(*ctx)[2];
    };
    const std::string japanese = heading(false);
    const std::string english = heading(true);
    EXPECT_EQ(japanese.substr(0, japanese.find_last_not_of(' ') + 1),
              "  Stage   得失点差       時間切れ    　              名前　　            日付");
    const std::pair<const char*, const char*> labels[] = {
        {"Stage", "Stage"}, {"得失点差", "Goal diff."}, {"時間切れ", "Time-outs"}, {"名前", "Name"}, {"日付", "Date"}};
    for (const auto& [ja, en] : labels) {
        EXPECT_GE(column_of(japanese, ja), 0) << ja;
        EXPECT_EQ(column_of(english, en), column_of(japanese, ja)) << en << "\n" << japanese << "\n" << english;
    }
    for (unsigned char b : english) EXPECT_LT(b, 0x80) << english;
}

TEST_F(BestListTest, ACampaignRecordSumsItsStagesAndIsNamedAndSaved) {
    struct Case {
        int rank;
        int stage_after;  // campaign_stage when the campaign ended
        int stages;       // stage results summed
        int16_t stage;
    };
    const Case cases[] = {
        {0, 4, 4, 4},     // lost at stage 4 of easy: stages 1 to 4
        {1, 21, 10, 11},  // all ten of normal won: 10 * 1 + 11
        {2, 21, 1, 1},    // lost at the first hard stage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        ctx = k2test::context_in(dir);
        ctx->settings.rank = static_cast<int16_t>(c.rank);
        ctx->campaign_stage = static_cast<uint8_t>(c.stage_after);
        for (int i = 0; i < 10; ++i) {
            ctx->records.stage_results[static_cast<size_t>(i)].goal_difference = static_cast<int16_t>(i + 1);
            ctx->records.stage_results[static_cast<size_t>(i)].timeout_share = static_cast<float>(10 * (i + 1));
        }
        const BestRecord r = k2::make_campaign_record(*ctx, k2::LocalDateTime{2026, 12, 20});
        int goals = 0;
        float shares = 0;
        for (int i = 0; i < c.stages; ++i) goals += i + 1, shares += static_cast<float>(10 * (i + 1));
        EXPECT_EQ(r.stage, c.stage);
        EXPECT_EQ(r.goal_difference, goals);
        EXPECT_FLOAT_EQ(r.timeout_share, shares / static_cast<float>(c.stages));
        EXPECT_EQ(r.date, "26/12/20");
        EXPECT_EQ(r.name, "");
        EXPECT_TRUE(r.is_new);
    }

    // A loss at stage 7 of easy with goals to spare ranks third among the strong ten.
    ctx = k2test::context_in(dir);
    dir.write("KORVEL2.scr", easy_file(strong_list()));
    ctx->settings.rank = 0;
    ctx->campaign_stage = 7;
    for (int i = 0; i < 7; ++i) ctx->records.stage_results[static_cast<size_t>(i)].goal_difference = 10;
    k2test::use_keys(*ctx, "wait 10\ntype Newcomer\ntap RETURN\n");
    k2::record_campaign_result(*ctx);
    k2::load_best_list(*ctx, 0);
    const k2::LocalDateTime today = k2::local_date_time();
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", today.year % 100, today.month, today.day);
    EXPECT_EQ(ctx->records.best[6].name, "Newcomer");
    EXPECT_EQ(ctx->records.best[6].stage, 7);
    EXPECT_EQ(ctx->records.best[6].goal_difference, 70);
    EXPECT_EQ(ctx->records.best[6].date, date);
    EXPECT_EQ(ctx->records.best[5].name, "P5");
    EXPECT_EQ(ctx->records.best[7].name, "P6");
    EXPECT_EQ(ctx->records.best[9].name, "P8");  // P9 has dropped out
}

TEST_F(BestListTest, ARecordRankedEleventhIsNeitherShownForNamingNorSaved) {
    const std::string old = easy_file(strong_list());
    dir.write("KORVEL2.scr", old);
    ctx->settings.rank = 0;
    ctx->campaign_stage = 1;  // lost at stage 1
    ctx->records.stage_results[0].goal_difference = -10;
    k2test::use_keys(*ctx, "wait 10\ntype Loser\ntap RETURN\n");  // the one key ends the list
    k2::record_campaign_result(*ctx);
    const auto rows = k2test::screen_rows(*ctx);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(2 * i + 4)].find("L o s e r"), std::string::npos);
        EXPECT_EQ(k2::text_cell(ctx->machine, 2, 2 * i + 4).attr, k2::text_attribute(15)) << i;
    }
    EXPECT_EQ(dir.read("KORVEL2.scr"), old);
}

TEST_F(BestListTest, RecordShowsTheThreeRanksUntilEscIsHeld) {
    struct Case {
        const char* keys;
        int16_t rank_after;
        const char* last_title;
    };
    const Case cases[] = {
        {"wait 10\ntap SPACE\nwait 10\ntap SPACE\nwait 10\ntap SPACE\n", 3, "Hard"},
        {"wait 10\ntap SPACE\nwait 10\n", 1, "Normal"},  // the script runs out: ESC, held
        {"", 0, "Easy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ctx = k2test::context_in(dir);
        k2test::use_keys(*ctx, c.keys);
        k2::show_records(*ctx);
        EXPECT_EQ(ctx->settings.rank, c.rank_after);
        EXPECT_EQ(k2test::screen_rows(*ctx)[0], k2test::wide(std::string("List of The Best Players in ") + c.last_title + " Rank."));
    }
    EXPECT_EQ(dir.read("KORVEL2.scr"), k2::score_header() + "\r\n");  // showing saves nothing
}

}  // namespace

namespace {

// The best-players picture behind the list after a campaign, whose last match faded the palette
// out, is the picture the Record item shows, pixel by pixel, in each graph_mode.
TEST(BestListPicture, AfterACampaignThePictureIsLitAsInTheRecordItem) {
    for (char mode : {'c', 'm', 'n'}) {
        SCOPED_TRACE(std::string(1, mode));
        k2::Frame shown[2];
        for (int after_campaign = 0; after_campaign < 2; ++after_campaign) {
            k2test::ProgramDir dir;
            auto ctx = k2test::context_in(dir);
            ctx->settings.graph_mode = mode;
            ctx->settings.rank = 0;
            k2::set_palette_for_mode(*ctx);
            if (after_campaign) {
                k2::fade(ctx->machine, 1);  // as after the campaign's last match
                ctx->campaign_stage = 3;
                k2test::use_keys(*ctx, "wait 10\ntype Late\ntap RETURN\n");
                k2::record_campaign_result(*ctx);
            } else {
                k2test::use_keys(*ctx, "wait 10\ntap RETURN\n");
                k2::load_best_list(*ctx, 0);
                k2::show_best_list(*ctx, true);
            }
            ctx->machine.text_shown = false;  // the picture alone
            k2::compose_frame(ctx->machine, shown[after_campaign]);
        }
        const auto lit = std::count_if(shown[1].begin(), shown[1].end(), [](uint32_t rgb) { return rgb != 0; });
        EXPECT_GT(lit, 640 * 400 / 20);  // note shows the darker greys as black
        EXPECT_TRUE(shown[0] == shown[1]);
    }
}

}  // namespace
