// Finding and reading the configuration file: the program's directory, the c<file> candidates,
// line numbers of errors, line ends, long lines and reading the file again.
#include <gtest/gtest.h>

#include "../shell/test_support.hpp"
#include "settings/config.hpp"

namespace {

using k2test::ScratchDir;
using k2test::write_file;

// Gives each test its own empty program, working and player's configuration directories, so a test
// decides which candidates exist by the files it writes. The context must get its files in SetUp,
// before read_config_file looks for anything.
class ConfigFile : public testing::Test {
protected:
    ScratchDir program_dir;
    ScratchDir work_dir;
    ScratchDir config_home;  // $XDG_CONFIG_HOME
    std::unique_ptr<k2::Context> ctx = std::make_unique<k2::Context>();

    void SetUp() override {
        ctx->files = k2::make_host_files("", work_dir.path(), program_dir / "korvel2");
        // The 1 replaces a value already in the environment; otherwise the configuration of
        // whoever runs the tests could be read and change the results.
        setenv("XDG_CONFIG_HOME", config_home.path().c_str(), 1);
        k2test::fs::create_directory(config_home / "korvel2");
    }
};

TEST_F(ConfigFile, WithoutAFileTheDefaultsStaySilently) {
    testing::internal::CaptureStderr();
    k2::read_config_file(*ctx);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ctx->settings.max_score, 10);
}

TEST_F(ConfigFile, IsFoundInTheProgramDirectoryWhateverTheCaseOfItsName) {
    // The text mixes CR LF ends, an empty line and a last line without an end; none of them may
    // leak into a value or count as malformed.
    write_file(program_dir / "korvel2.CFG", "fast_mode = on\r\nmax_score = 4\r\n\r\ndeuce = off");
    k2::read_config_file(*ctx);
    EXPECT_EQ(ctx->settings.fast_mode, 1);
    EXPECT_EQ(ctx->settings.max_score, 4);
    EXPECT_EQ(ctx->settings.deuce, 0);  // the last line has no line end
}

// An installed game has no configuration beside it: the player's own folder has it.
TEST_F(ConfigFile, WithoutOneBesideTheProgramTheOneInThePlayersConfigurationFolderIsRead) {
    write_file(config_home / "korvel2/KORVEL2.cfg", "max_score = 4\n");
    k2::read_config_file(*ctx);
    EXPECT_EQ(ctx->settings.max_score, 4);
    // One beside the program comes first.
    write_file(program_dir / "KORVEL2.cfg", "max_score = 7\n");
    // The file in the player's folder still says 4, so 7 can only come from the one beside the
    // program.
    k2::read_config_file(*ctx);
    EXPECT_EQ(ctx->settings.max_score, 7);
}

TEST_F(ConfigFile, AMalformedLineEndsWithItsPathAndNumberAfterTheLinesBeforeIt) {
    write_file(program_dir / "KORVEL2.cfg", "fast_mode = on\n; comment\n\t\nmax_score = 4\n");
    testing::internal::CaptureStderr();
    k2::ProgramExit ending = k2test::ending_of([&] { k2::read_config_file(*ctx); });
    EXPECT_EQ(ending.code, 1);
    EXPECT_EQ(ending.path, k2::ExitPath::orderly);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error " + (program_dir / "KORVEL2.cfg") + " 3 : コンフィグファイルの書式が間違っています。\n");
    EXPECT_EQ(ctx->settings.fast_mode, 1);
    EXPECT_EQ(ctx->settings.max_score, 10);
}

TEST_F(ConfigFile, ALineLongerThanTheBufferIsReadInPieces) {
    // 1019 bytes make one line; the rest of the text is the next line, which is malformed.
    std::string line = "editor = " + std::string(1010, 'x') + "yyy";
    // "editor = " is 9 bytes and the x's are 1010, which fills the 1019 bytes of the first piece.
    // The "yyy" left over is read as a line of its own and has no "=".
    write_file(program_dir / "KORVEL2.cfg", line + "\n");
    testing::internal::CaptureStderr();
    k2::ProgramExit ending = k2test::ending_of([&] { k2::read_config_file(*ctx); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ending.code, 1);
    EXPECT_NE(err.find(" 2 : "), std::string::npos) << err;
    EXPECT_EQ(ctx->settings.editor, std::string(1010, 'x'));
}

// Every candidate holds a different max_score, so the value read tells which file was opened. Each
// round removes the winner to uncover the next: 4 from foo.cfg in the working directory, then 7
// from foo there, and so on down to 1 in the player's folder.
TEST_F(ConfigFile, NamedFileTriesTheCfgExtensionFirstThenTheProgramDirectoryThenThePlayersFolder) {
    ctx->settings.config_file_name = "foo";
    write_file(work_dir / "foo.cfg", "max_score = 4\n");
    write_file(work_dir / "foo", "max_score = 7\n");
    write_file(program_dir / "FOO.CFG", "max_score = 15\n");
    write_file(program_dir / "foo", "max_score = 20\n");
    write_file(config_home / "korvel2/foo.cfg", "max_score = 30\n");
    write_file(config_home / "korvel2/foo", "max_score = 1\n");
    int expected[] = {4, 7, 15, 20, 30, 1};
    // Must stay in the same order as expected, since one index picks both the value to check and
    // the file to remove.
    const std::string files[] = {work_dir / "foo.cfg", work_dir / "foo", program_dir / "FOO.CFG", program_dir / "foo",
                                 config_home / "korvel2/foo.cfg", config_home / "korvel2/foo"};
    for (int i = 0; i < 6; ++i) {
        // 10 is none of the expected values, so a round that reads nothing fails instead of
        // passing on an earlier result.
        ctx->settings.max_score = 10;
        k2::read_config_file(*ctx);
        EXPECT_EQ(ctx->settings.max_score, expected[i]) << "candidate " << i;
        k2test::fs::remove(files[i]);
    }
}

// A file asked for by name has to exist: the end is fatal with code 2, whereas without a name a
// missing file silently leaves the defaults.
TEST_F(ConfigFile, NamedFileThatOpensNowhereIsFatal) {
    ctx->settings.config_file_name = "missing";
    k2test::fs::create_directory(work_dir / "missing");  // a directory is no configuration file
    testing::internal::CaptureStderr();
    k2::ProgramExit ending = k2test::ending_of([&] { k2::read_config_file(*ctx); });
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("*** コンフィグファイル <missing> がオープンできません *** \n"),
              std::string::npos);
}

TEST_F(ConfigFile, ReadingAgainSetsWordsAgainButKeepsTextSettings) {
    write_file(program_dir / "KORVEL2.cfg", "fast_mode = on\neditor = vi $f\nleft_player_file = ace.kdl\n");
    k2::read_config_file(*ctx);
    // Both settings now differ from the file, as after a change made while running. The second
    // read puts fast_mode back to 1 but leaves the text alone.
    ctx->settings.fast_mode = 0;
    ctx->settings.left_player_file = "other.kdl";
    write_file(program_dir / "KORVEL2.cfg", "fast_mode = on\neditor = emacs $f\nleft_player_file = new.kdl\n");
    k2::read_config_file(*ctx);
    EXPECT_EQ(ctx->settings.fast_mode, 1);
    // A text setting that already has a value wins over the file, even when that value came from
    // an earlier read.
    EXPECT_EQ(ctx->settings.editor, "vi $f");
    EXPECT_EQ(ctx->settings.left_player_file, "other.kdl");
}

TEST(ApplyDefaults, PutsEveryChangedSettingBack) {
    k2::Context ctx;
    ASSERT_TRUE(k2::parse_config_line(ctx, "max_round = 7"));
    ASSERT_TRUE(k2::parse_config_line(ctx, "editor = vi"));
    // Set directly instead of through a configuration line, so the reset is also checked for a
    // value that parsing did not set.
    ctx.settings.show_memory = true;
    k2::apply_defaults(ctx);
    EXPECT_EQ(ctx.settings.max_round, 200);
    EXPECT_FALSE(ctx.settings.editor.has_value());
    EXPECT_FALSE(ctx.settings.show_memory);
    // Nothing above changed this setting or rank, so these two checks pin the default values
    // themselves.
    EXPECT_EQ(ctx.settings.recognizable_dir, 150);
    EXPECT_EQ(ctx.settings.rank, -1);
}

}  // namespace
