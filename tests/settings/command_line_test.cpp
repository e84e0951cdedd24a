// The command line: the option table, the configuration-file pre-scan, player paths and the
// usage screen for every malformed argument.
#include <gtest/gtest.h>

#include "platform/host/host_text.hpp"
#include "settings/command_line.hpp"
#include "shell/startup.hpp"
#include "tests/shell/test_support.hpp"

namespace {

using k2::Settings;

// Feeds arguments to the three stages of command-line handling and checks the settings they leave.
// find_config_option looks for a configuration file name beforehand, apply_option handles one
// option without its leading "-" or "/", and apply_command_line takes the whole list, player paths
// included. The last tests cover end_of_pass, which applies the same arguments again after a pass.
// A malformed argument leaves through a ProgramExit, which the tests catch to look at its code and
// path.
struct OptionCase {
    std::string option;
    int16_t Settings::*field;
    int expected;
    friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.option; }
};

class OptionSets : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionSets, TheFieldOfItsRow) {
    const OptionCase& c = GetParam();
    k2::Context ctx;
    // No row expects -99, so an option that leaves its field untouched fails.
    ctx.settings.*c.field = -99;
    k2::apply_option(ctx, c.option);
    EXPECT_EQ(ctx.settings.*c.field, c.expected) << c.option;
}

// Round and score limits go to a permitted value: 60 rounds become 100, 999 become 200, and a
// score of 12 becomes 15. A missing number reads as 0, so "m" gives 1. The wait time is clamped to
// 0 to 10 instead. The switches e, x, c and backslash are stored inverted, "+" as 0 and "-" as 1,
// so a change to one of these fields must keep that sense. The touch sound takes its first digit,
// which makes "t34" a 3. Letters work in either case.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionSets,
    testing::Values(
        OptionCase{"l150", &Settings::max_round, 200}, OptionCase{"l60", &Settings::max_round, 100},
        OptionCase{"l5", &Settings::max_round, 7}, OptionCase{"l0", &Settings::max_round, 1},
        OptionCase{"l-20", &Settings::max_round, 1}, OptionCase{"L999", &Settings::max_round, 200},
        OptionCase{"l10", &Settings::max_round, 10}, OptionCase{"m12", &Settings::max_score, 15},
        OptionCase{"m31", &Settings::max_score, 30}, OptionCase{"m", &Settings::max_score, 1},
        OptionCase{"w25", &Settings::wait_time, 10}, OptionCase{"w-3", &Settings::wait_time, 0},
        OptionCase{"w 4", &Settings::wait_time, 4}, OptionCase{"d-", &Settings::deuce, 0},
        OptionCase{"D+", &Settings::deuce, 1}, OptionCase{"e+", &Settings::record_suspended_game, 0},
        OptionCase{"e-", &Settings::record_suspended_game, 1}, OptionCase{"f+", &Settings::fast_mode, 1},
        OptionCase{"n-", &Settings::game_type, 0}, OptionCase{"s+", &Settings::sudden_exec, 1},
        OptionCase{"x+", &Settings::controler, 0}, OptionCase{"x-", &Settings::controler, 1},
        OptionCase{"\\+", &Settings::use_back_slash, 0}, OptionCase{"\\-", &Settings::use_back_slash, 1},
        OptionCase{"*+", &Settings::output_replay, 1}, OptionCase{"c+", &Settings::controle_by_cursor, 0},
        OptionCase{"c-", &Settings::controle_by_cursor, 1}, OptionCase{"gC", &Settings::graph_mode, 'c'},
        OptionCase{"gn", &Settings::graph_mode, 'n'}, OptionCase{"GM", &Settings::graph_mode, 'm'},
        OptionCase{"pa", &Settings::replay_case, 1}, OptionCase{"pO", &Settings::replay_case, 2},
        OptionCase{"pl", &Settings::replay_case, 3}, OptionCase{"pr", &Settings::replay_case, 4},
        OptionCase{"pn", &Settings::replay_case, 5}, OptionCase{"t0", &Settings::touch_sound, 0},
        OptionCase{"t34", &Settings::touch_sound, 3}, OptionCase{"uK", &Settings::weight_unit, 0},
        OptionCase{"up", &Settings::weight_unit, 1}, OptionCase{"uj", &Settings::weight_unit, 2},
        OptionCase{"b0", &Settings::back_ground, 0}, OptionCase{"b3", &Settings::back_ground, 3},
        OptionCase{"bl", &Settings::back_ground, 4}, OptionCase{"bL", &Settings::back_ground, 4},
        OptionCase{"rh", &Settings::rank, 2}, OptionCase{"rE", &Settings::rank, 0}));

// Every malformed option shows the usage screen, which ends through the quick exit with code 0.
class OptionShowsUsage : public testing::TestWithParam<std::string> {};

TEST_P(OptionShowsUsage, AndEndsWithCodeZero) {
    k2::Context ctx;
    // The usage screen reads its text through ctx.files, so the file access has to be in place
    // before the option is applied.
    ctx.files = k2::make_host_files("", "/", KORVEL2_BINARY);  // the usage text is in the built KORVEL2.dat
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The option ends the program by throwing, and ending_of hands the thrown ProgramExit back as
    // a value to check.
    k2::ProgramExit ending = k2test::ending_of([&] { k2::apply_option(ctx, GetParam()); });
    // Ends the capture of standard error; its text plays no part in this test.
    testing::internal::GetCapturedStderr();
    std::string shown = testing::internal::GetCapturedStdout();
    // "?" leads to a different text from the one a malformed option shows, hence the two search
    // strings.
    EXPECT_NE(shown.find(GetParam() == "?" ? "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0" : "list of available options"),
              std::string::npos)
        << GetParam() << shown;
    EXPECT_EQ(ending.code, 0) << GetParam();
    EXPECT_EQ(ending.path, k2::ExitPath::quick) << GetParam();
}

// A number or letter outside its set is malformed (b4, t5, gx), and so is a switch without "+" or
// "-" (d, s1). The background takes its whole argument into account, so "b12" fails here although
// "t34" passes above. Options that need a letter or digit fail without one, unlike "m", which
// falls back to its lowest value.
INSTANTIATE_TEST_SUITE_P(Malformed, OptionShowsUsage,
                         testing::Values("", "h", "q", "z9", "b", "bx", "b4", "b12", "b-1", "g", "gx", "p", "pz", "r",
                                         "rx", "t", "t5", "u", "ux", "d", "dx", "s1", "\\", "*", "@",
                                         std::string(1, k2::kShowMemoryOption), "?"));

// "c" starts three kinds of option: the cursor switch, a play mode and a configuration file name.
// The mode is recognised by its first letters in either case, and what follows them is ignored.
TEST(Option, CampaignAndConfrontationByPrefix) {
    for (const char* option : {"CAM", "cam", "camxyz"}) {
        k2::Context ctx;
        k2::apply_option(ctx, option);
        EXPECT_EQ(ctx.settings.play_mode, k2::PlayMode::campaign) << option;
    }
    k2::Context ctx;
    k2::apply_option(ctx, "Confront");
    EXPECT_EQ(ctx.settings.play_mode, k2::PlayMode::confrontation);
    // Choosing a rank also chooses the campaign, with no "cam" needed.
    k2::Context ranked;
    k2::apply_option(ranked, "rn");
    EXPECT_EQ(ranked.settings.play_mode, k2::PlayMode::campaign);
    EXPECT_EQ(ranked.settings.rank, 1);
}

// The name belongs to find_config_option, which runs on its own; apply_option must accept the
// argument without storing it or taking it for the cursor switch.
TEST(Option, ConfigFileNameIsIgnoredLater) {
    k2::Context ctx;
    k2::Context fresh;
    k2::apply_option(ctx, "cmy.cfg");
    EXPECT_EQ(ctx.settings.controle_by_cursor, fresh.settings.controle_by_cursor);
    EXPECT_EQ(ctx.settings.play_mode, k2::PlayMode::none);
    EXPECT_FALSE(ctx.settings.config_file_name.has_value());
}

TEST(Option, OutputFileDropsTheEarlierNameAndGoesToStandardOutputWithoutOne) {
    k2::Context ctx;
    // Stands for a name read from the configuration file. A bare "o" has to clear it, or the
    // results would still go to that file.
    ctx.settings.output_file = "from_config.txt";
    k2::apply_option(ctx, "o");
    EXPECT_TRUE(ctx.settings.output_result);
    EXPECT_FALSE(ctx.settings.output_file.has_value());
    k2::apply_option(ctx, "oresult.txt");
    EXPECT_EQ(ctx.settings.output_file, "result.txt");
}

TEST(Option, ShowMemoryCharacterSwitchesTheDiagnostics) {
    k2::Context ctx;
    k2::apply_option(ctx, std::string(1, k2::kShowMemoryOption) + "+");
    EXPECT_TRUE(ctx.settings.show_memory);
    k2::apply_option(ctx, std::string(1, k2::kShowMemoryOption) + "-");
    EXPECT_FALSE(ctx.settings.show_memory);
}

// The switch typed in a UTF-8 terminal is the half-width katakana's UTF-8 form; typed as the
// Shift-JIS byte itself it works as before. Other letters are not touched.
TEST(Option, ShowMemorySwitchTypedInTheLocalesCharset) {
    struct Case {
        std::string argument;
        bool show_memory;
    };
    const Case cases[] = {
        {"-\xEF\xBE\x92+", true},   // "-ﾒ+" in UTF-8
        {"/\xEF\xBE\x92+", true},
        {"-\xD2+", true},             // the Shift-JIS byte
        {"-\xEF\xBE\x92-", false},
    };
    for (const Case& c : cases) {
        k2::Context ctx;
        // Starting from the opposite value makes an argument that does nothing fail.
        ctx.settings.show_memory = !c.show_memory;
        k2::apply_command_line(ctx, {c.argument});
        EXPECT_EQ(ctx.settings.show_memory, c.show_memory) << c.argument;
    }
    // Plain ASCII passes through unchanged, and the "+" behind a converted character is kept.
    EXPECT_EQ(k2::first_character_to_sjis("m5"), "m5");
    EXPECT_EQ(k2::first_character_to_sjis("\xEF\xBE\x92+"), "\xD2+");
    // Another katakana is another (unknown) option: the usage screen.
    k2test::ScratchDir dir;
    auto ctx = k2test::context_in(dir.path());
    EXPECT_THROW(k2::apply_command_line(*ctx, {"-\xEF\xBE\x93+"}), k2::ProgramExit);
}

// An absent name and an empty one are different results: nullopt means that no file was asked for,
// "" that "-c" came without a name.
struct PreScanCase {
    std::vector<std::string> arguments;
    std::optional<std::string> name;
    friend void PrintTo(const PreScanCase& c, std::ostream* os) {
        for (const auto& a : c.arguments) *os << a << ' ';
    }
};

class FindConfigOption : public testing::TestWithParam<PreScanCase> {};

TEST_P(FindConfigOption, NamesTheFileOrNothing) {
    k2::Context ctx;
    k2::find_config_option(ctx, GetParam().arguments);
    EXPECT_EQ(ctx.settings.config_file_name, GetParam().name);
}

// What follows "-c" or "/C" is the name, with these exceptions: a lone "+" or "-" is the cursor
// switch, and exactly "cam" or "con" in either case is a play mode. A longer word such as
// "-camxyz" counts as a name here, "amxyz", while apply_option reads the same word as the
// campaign. Without a leading "-" or "/" the argument is a player path.
INSTANTIATE_TEST_SUITE_P(
    Arguments, FindConfigOption,
    testing::Values(PreScanCase{{"-cfoo"}, "foo"}, PreScanCase{{"/Cfoo.cfg"}, "foo.cfg"},
                    PreScanCase{{"-c+"}, std::nullopt}, PreScanCase{{"-c-"}, std::nullopt},
                    PreScanCase{{"-CAM"}, std::nullopt}, PreScanCase{{"/cam"}, std::nullopt},
                    PreScanCase{{"-con"}, std::nullopt}, PreScanCase{{"-camxyz"}, "amxyz"},
                    PreScanCase{{"cfoo", "-f+"}, std::nullopt},  // a player path, not an option
                    PreScanCase{{"-c"}, ""}));

// The second name neither replaces the first nor is ignored; it ends the program like a malformed
// option.
TEST(FindConfigOption, ASecondConfigurationFileShowsTheUsageScreen) {
    k2::Context ctx;
    ctx.files = k2::make_host_files("", "/", KORVEL2_BINARY);  // the usage text is in the built KORVEL2.dat
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    k2::ProgramExit ending = k2test::ending_of([&] { k2::find_config_option(ctx, {"-cfoo", "-cbar"}); });
    testing::internal::GetCapturedStderr();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("list of available options"), std::string::npos);
    EXPECT_EQ(ending.code, 0);
    EXPECT_EQ(ending.path, k2::ExitPath::quick);
}

// Paths are counted apart from options, so "-f+" and "-d-" do not shift the sides. The first path
// replaces the left player from the configuration file, and two paths alone choose no play mode.
TEST(ApplyCommandLine, PathsNameLeftThenRightAmongOptionsInAnyOrder) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"A", "B"}, std::vector<std::string>{"-f+", "A", "-d-", "B"}}) {
        k2::Context ctx;
        ctx.settings.left_player_file = "from_config";
        k2::apply_command_line(ctx, arguments);
        EXPECT_EQ(ctx.settings.left_player_file, "A");
        EXPECT_EQ(ctx.settings.right_player_file, "B");
        EXPECT_EQ(ctx.settings.play_mode, k2::PlayMode::none);
    }
}

// There are two sides, so a third path has nowhere to go and is treated as malformed.
TEST(ApplyCommandLine, AThirdPathShowsTheUsageScreen) {
    k2::Context ctx;
    ctx.files = k2::make_host_files("", "/", KORVEL2_BINARY);  // the usage text is in the built KORVEL2.dat
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    k2::ProgramExit ending = k2test::ending_of([&] { k2::apply_command_line(ctx, {"a.kdl", "b.kdl", "c.kdl"}); });
    testing::internal::GetCapturedStderr();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("list of available options"), std::string::npos);
    EXPECT_EQ(ending.code, 0);
}

// The mode follows from the final settings rather than from the option itself: a sudden_exec that
// was set before an empty command line has the same effect. A match table takes precedence even
// when "-s+" is given as well.
TEST(ApplyCommandLine, SuddenExecStartsAConfrontationAndAMatchTableWins) {
    k2::Context ctx;
    k2::apply_command_line(ctx, {"-s+", "a.kdl", "b.kdl"});
    EXPECT_EQ(ctx.settings.play_mode, k2::PlayMode::confrontation);
    k2::Context from_config;
    from_config.settings.sudden_exec = 1;  // as the configuration file sets it
    k2::apply_command_line(from_config, {});
    EXPECT_EQ(from_config.settings.play_mode, k2::PlayMode::confrontation);
    k2::Context table;
    k2::apply_command_line(table, {"-s+", "-@league.txt"});
    EXPECT_EQ(table.settings.match_table_file, "league.txt");
    EXPECT_EQ(table.settings.play_mode, k2::PlayMode::match_table);
}

TEST(ApplyCommandLine, HostStylePathsArePlayerPathsInDosForm) {
    k2test::ScratchDir dir;
    k2test::write_file(dir / "bots/my_long_bot.kdl", "");
    auto ctx = k2test::context_in(dir.path());
    k2::apply_command_line(*ctx, {"bots/my_long_bot.kdl", dir / "bots/"});
    // The directory holds one file, so the loop leaves that file's DOS name in alias. The tests
    // compare with this name because the long one does not fit the DOS form.
    std::string alias;
    for (const auto& n : k2::list_host_names(dir / "bots")) alias = n.dos;
    EXPECT_EQ(ctx->settings.left_player_file, "bots\\" + alias);
    EXPECT_EQ(alias.substr(0, 3), "MY~");
    // Stops here if the path is absent, since the next lines dereference it.
    ASSERT_TRUE(ctx->settings.right_player_file.has_value());
    // An absolute host path gets a drive letter, and its closing slash survives as a backslash,
    // which marks a directory.
    EXPECT_EQ(ctx->settings.right_player_file->substr(0, 3), "A:\\");
    EXPECT_EQ(ctx->settings.right_player_file->back(), '\\');
    EXPECT_EQ(ctx->settings.play_mode, k2::PlayMode::none);
}

TEST(MainLoopPass, TheCommandLineHoldsAgainButTheBackgroundOfThePassStays) {
    k2test::ScratchDir dir;
    auto ctx = k2test::context_in(dir.path());
    std::vector<std::string> arguments = {"-f+", "-b2", "-rh"};
    k2::apply_command_line(*ctx, arguments);
    // What the options screen and the pass changed.
    ctx->settings.fast_mode = 0;
    ctx->settings.back_ground = 4;
    ctx->settings.max_score = 30;
    // Applies the same arguments again: "-f+" undoes the change to 0, while the background keeps 4
    // in spite of "-b2".
    k2::end_of_pass(*ctx, arguments);
    EXPECT_EQ(ctx->settings.fast_mode, 1);
    EXPECT_EQ(ctx->settings.back_ground, 4);
    EXPECT_EQ(ctx->settings.max_score, 30);  // set by neither the file nor the command line
    // A rank option normally chooses the campaign too. After a pass the mode must still be none,
    // while the rank itself stays.
    EXPECT_EQ(ctx->settings.play_mode, k2::PlayMode::none);
    EXPECT_EQ(ctx->settings.rank, 2);  // -rh holds for the next campaign too
}

// The rank after a pass: none chosen, unless the configuration file or the command line sets it,
// whatever the pass left in it (a campaign's rank, or 3 after the Record lists).
TEST(MainLoopPass, AConfiguredRankHoldsForEveryCampaign) {
    struct Case {
        const char* config;                  // KORVEL2.cfg, or none
        std::vector<std::string> arguments;
        int16_t rank;
    };
    const Case cases[] = {
        {nullptr, {}, -1},
        {nullptr, {"-rh"}, 2},
        {"rank = hard\n", {}, 2},
        {"rank = hard\n", {"-re"}, 0},       // the command line comes last
        {"max_score = 4\n", {"-rn"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "no file");
        // A directory of its own for each case keeps one case's configuration file from reaching
        // the next.
        k2test::ScratchDir dir;
        if (c.config) k2test::write_file(dir.path() + "/KORVEL2.cfg", c.config);
        auto ctx = k2test::context_in(dir.path());
        // The context is reused for three passes, so the result must also hold when end_of_pass
        // runs repeatedly.
        for (int16_t left : {int16_t{0}, int16_t{1}, int16_t{3}}) {
            ctx->settings.rank = left;
            k2::end_of_pass(*ctx, c.arguments);
            EXPECT_EQ(ctx->settings.rank, c.rank) << "after rank " << left;
        }
    }
}

}  // namespace
