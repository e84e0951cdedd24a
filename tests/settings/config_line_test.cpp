// One configuration line at a time: keys matched as prefixes, values as word prefixes, the
// special lines and the format errors.
#include <gtest/gtest.h>

#include "../shell/test_support.hpp"
#include "platform/host/host_text.hpp"
#include "settings/config.hpp"

namespace {

using k2::Settings;

// Passes single lines to parse_config_line and checks both its result, true for a well-formed
// line, and what it stores. Word and number settings go through one table; further tests cover
// lines that change nothing, mode lines, text and path values and the drive list. Word and number
// values replace what was there, while text and path settings keep their first value and drive
// letters add up. The number reader shared with the command line comes last.
struct WordCase {
    const char* line;
    int16_t Settings::*field;
    int expected;  // the stored value; ignored when the line is malformed
    bool well_formed;
    friend void PrintTo(const WordCase& c, std::ostream* os) { *os << c.line; }
};

class ConfigWordLine : public testing::TestWithParam<WordCase> {};

TEST_P(ConfigWordLine, StoresTheValueOfTheFirstMatchingWord) {
    const WordCase& c = GetParam();
    k2::Context ctx;
    // A value that no well-formed row expects, so a line that is accepted but stores nothing
    // fails.
    ctx.settings.*c.field = -99;
    ASSERT_EQ(k2::parse_config_line(ctx, c.line), c.well_formed) << c.line;
    if (c.well_formed) {
        EXPECT_EQ(ctx.settings.*c.field, c.expected) << c.line;
    }
}

// A word matches when the value begins with it, and the first match wins: "100" begins with "10"
// and gives 10, "12" begins with "1" and gives 1. Longer words therefore have to come before
// shorter ones, or "15" would end as 1. The stored number can differ from the word: 40 is stored
// as 42. use_yen_mark and use_back_slash share one field with opposite senses. wait_time is read
// as a number and clamped to 0 to 10, so "none" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Words, ConfigWordLine,
    testing::Values(
        WordCase{"FAST_MODE = ON", &Settings::fast_mode, 1, true},
        WordCase{"fast_mode=off", &Settings::fast_mode, 0, true},
        WordCase{"fast_mode = maybe", &Settings::fast_mode, 0, false},
        WordCase{"fast_mode_x = only", &Settings::fast_mode, 1, true},  // "only" begins with "on"
        WordCase{"fast_mode on", &Settings::fast_mode, 0, false},       // no "="
        WordCase{"max_score = 15", &Settings::max_score, 15, true},
        WordCase{"max_score = 100", &Settings::max_score, 10, true},
        WordCase{"max_score = 12", &Settings::max_score, 1, true},
        WordCase{"max_score = 5", &Settings::max_score, 0, false},
        WordCase{"max_round = 50", &Settings::max_round, 50, true},
        WordCase{"touch_sound = 0", &Settings::touch_sound, 0, true},
        WordCase{"touch_sound = 0,", &Settings::touch_sound, 0, true},
        WordCase{"touch_sound = off", &Settings::touch_sound, 0, true},
        WordCase{"touch_sound = 5", &Settings::touch_sound, 0, false},
        WordCase{"recognizable_dir = 40", &Settings::recognizable_dir, 42, true},
        WordCase{"recognizable_dir = 250", &Settings::recognizable_dir, 252, true},
        WordCase{"use_yen_mark = on", &Settings::use_back_slash, 0, true},
        WordCase{"use_back_slash = off", &Settings::use_back_slash, 0, true},
        WordCase{"use_back_slash = on", &Settings::use_back_slash, 1, true},
        WordCase{"controle_by_cursor = on", &Settings::controle_by_cursor, 0, true},
        WordCase{"controle_by_cursor = off", &Settings::controle_by_cursor, 1, true},
        WordCase{"graph_mode = Mono", &Settings::graph_mode, 'm', true},
        WordCase{"back_ground = leave", &Settings::back_ground, 4, true},
        WordCase{"back_ground = 3", &Settings::back_ground, 3, true},
        WordCase{"color_of_dir = 6", &Settings::color_of_dir, 14, true},
        WordCase{"normal_color = 0", &Settings::normal_color, 0, false},  // no word gives colour 0
        WordCase{"controler = exchanged", &Settings::controler, 0, true},
        WordCase{"weight_unit = \x8A\xD1\x96\xDA", &Settings::weight_unit, 2, true},  // kanme in Shift-JIS
        WordCase{"weight_unit = pound", &Settings::weight_unit, 1, true},
        WordCase{"game_type = never_end", &Settings::game_type, 0, true},
        WordCase{"replay_case = not_even", &Settings::replay_case, 5, true},
        WordCase{"rank = HARD", &Settings::rank, 2, true},
        WordCase{"sort_option = alpabetical_2", &Settings::sort_option, 4, true},
        WordCase{"  \tdeuce =\toff", &Settings::deuce, 0, true},
        WordCase{"wait_time = 25", &Settings::wait_time, 10, true},
        WordCase{"wait_time = -3", &Settings::wait_time, 0, true},
        WordCase{"wait_time=7 retraces", &Settings::wait_time, 7, true},
        WordCase{"wait_time = none", &Settings::wait_time, 0, true},
        WordCase{"wait_time 3", &Settings::wait_time, 0, false}));

// Lines that change nothing, and lines that are malformed whatever follows them.
struct PlainCase {
    const char* line;
    bool well_formed;
    friend void PrintTo(const PlainCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }
};

class ConfigPlainLine : public testing::TestWithParam<PlainCase> {};

// Compares a few fields with a fresh context; a malformed line must leave them alone just like a
// comment.
TEST_P(ConfigPlainLine, LeavesTheSettingsAsTheyWere) {
    k2::Context ctx;
    EXPECT_EQ(k2::parse_config_line(ctx, GetParam().line), GetParam().well_formed) << GetParam().line;
    k2::Context fresh;
    EXPECT_EQ(ctx.settings.fast_mode, fresh.settings.fast_mode);
    EXPECT_EQ(ctx.settings.play_mode, fresh.settings.play_mode);
    EXPECT_FALSE(ctx.settings.editor.has_value());
}

// An empty line is accepted, but one made of blanks or a tab is malformed. "rem" is matched as a
// prefix in either case, so "REMARK" is a comment too. A known key without "=" is malformed.
INSTANTIATE_TEST_SUITE_P(Lines, ConfigPlainLine,
                         testing::Values(PlainCase{"", true}, PlainCase{"rem this is a comment", true},
                                         PlainCase{"REMARK", true}, PlainCase{"  ; note", true},
                                         PlainCase{"// fast_mode = on", true}, PlainCase{"* editor = vi", true},
                                         PlainCase{"\t", false}, PlainCase{"   ", false},
                                         PlainCase{"speed = fast", false}, PlainCase{"editor", false}));

// Mode lines need no "=", and text after them is ignored. The later line wins, unlike with text
// settings.
TEST(ConfigModeLine, ChoosesThePlayMode) {
    k2::Context ctx;
    ASSERT_TRUE(k2::parse_config_line(ctx, "Campaign Mode"));
    EXPECT_EQ(ctx.settings.play_mode, k2::PlayMode::campaign);
    ASSERT_TRUE(k2::parse_config_line(ctx, "CONFRONTATION MODE please"));
    EXPECT_EQ(ctx.settings.play_mode, k2::PlayMode::confrontation);
}

TEST(ConfigTextLine, KeepsTheFirstValueAndTheWholeRestOfTheLine) {
    k2::Context ctx;
    ASSERT_TRUE(k2::parse_config_line(ctx, "editor = first $f"));
    ASSERT_TRUE(k2::parse_config_line(ctx, "editor = second"));
    EXPECT_EQ(ctx.settings.editor, "first $f");
    // Longer than the 80 bytes a path may have, to show that commands are not cut at that length.
    std::string long_command(300, 'x');
    ASSERT_TRUE(k2::parse_config_line(ctx, "start_commands =\t" + long_command));
    EXPECT_EQ(ctx.settings.start_commands, long_command);
    // An empty value leaves the setting absent, so a later line still sets it.
    ASSERT_TRUE(k2::parse_config_line(ctx, "view =   "));
    EXPECT_FALSE(ctx.settings.view.has_value());
    ASSERT_TRUE(k2::parse_config_line(ctx, "view = less $f"));
    EXPECT_EQ(ctx.settings.view, "less $f");
}

TEST(ConfigTextLine, OutputFileSetsTheFlagEveryTimeButKeepsTheFirstName) {
    k2::Context ctx;
    ASSERT_TRUE(k2::parse_config_line(ctx, "output_file = result.txt  "));
    EXPECT_TRUE(ctx.settings.output_result);
    EXPECT_EQ(ctx.settings.output_file, "result.txt");
    // Cleared so that the second line has to set the flag by itself; the name from the first line
    // stays.
    ctx.settings.output_result = false;
    ASSERT_TRUE(k2::parse_config_line(ctx, "output_file = other.txt"));
    EXPECT_TRUE(ctx.settings.output_result);
    EXPECT_EQ(ctx.settings.output_file, "result.txt");
}

TEST(ConfigTextLine, PathValuesAreTrimmedAndCutToEightyBytes) {
    k2::Context ctx;
    // Leading blanks are skipped before the 80 bytes are counted, or fewer than 80 letters would
    // remain.
    ASSERT_TRUE(k2::parse_config_line(ctx, "left_player_file =   " + std::string(100, 'a')));
    EXPECT_EQ(ctx.settings.left_player_file, std::string(80, 'a'));
    // The cut comes before the trailing blanks are dropped.
    ASSERT_TRUE(k2::parse_config_line(ctx, "right_player_file = " + std::string(78, 'b') + "   c"));
    EXPECT_EQ(ctx.settings.right_player_file, std::string(78, 'b'));
    k2::Context empty;
    // Unlike the empty view above, an empty path is stored as an empty string and not left absent.
    ASSERT_TRUE(k2::parse_config_line(empty, "output_file ="));
    EXPECT_EQ(empty.settings.output_file, "");
}

// Each letter sets the bit of its place in the alphabet, a as bit 0 and z as bit 25, and a second
// line adds to the first. Blanks separate the letters; a digit or a comma makes the line
// malformed.
TEST(ConfigNegligibleDrives, MarksLettersOfEitherCase) {
    k2::Context ctx;
    ASSERT_TRUE(k2::parse_config_line(ctx, "negligible_drives = a B"));
    EXPECT_EQ(ctx.settings.negligible_drives, 0b11u);
    ASSERT_TRUE(k2::parse_config_line(ctx, "negligible_drives = z"));
    EXPECT_EQ(ctx.settings.negligible_drives, 0b11u | (1u << 25));
    EXPECT_FALSE(k2::parse_config_line(ctx, "negligible_drives = 1"));
    EXPECT_FALSE(k2::parse_config_line(ctx, "negligible_drives = a,b"));
}

// Leading blanks and one sign are accepted, and reading stops at the first character that is no
// digit. Text without a number gives 0, not an error.
TEST(ReadDecimal, ReadsLikeTheFileAndTheCommandLineWriteNumbers) {
    EXPECT_EQ(k2::read_decimal("  42abc"), 42);
    EXPECT_EQ(k2::read_decimal("-7"), -7);
    EXPECT_EQ(k2::read_decimal("+3"), 3);
    EXPECT_EQ(k2::read_decimal("x1"), 0);
    EXPECT_EQ(k2::read_decimal(""), 0);
    // Numbers too large for an int stop at its limits instead of wrapping around.
    EXPECT_EQ(k2::read_decimal("99999999999999"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied.
    EXPECT_EQ(k2::read_decimal("-99999999999999"), -2147483647 - 1);
}

}  // namespace
