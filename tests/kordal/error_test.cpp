#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafile/scramble.hpp"
#include "tests/kordal/kordal_fixture.hpp"

namespace {

using kordal_test::KordalTest;
using namespace std::string_literals;

TEST_F(KordalTest, ReportNamesFileLineMessageRunningValueAndNest) {
    struct Case {
        std::string source;
        std::string report;   // after "\nError <file> "
    };
    const std::vector<Case> cases = {
        {";player = A\n;composer = B\nmx=1+2@\n", "3 : これは文ではありません。\n内部変数 = 1\nネスト   = 0\n"},
        // Comments end lines like line feeds; a CR LF pair counts once.
        {"x0=1 // first\r\n; second\r\n\r\n  x1=(5/0)@", "4 : ゼロで割ってはいけません。\n内部変数 = 5\nネスト   = 1\n"},
        // A run that meets the end without "@" is reported on the last line.
        {"x0=1\nx1=2\n\n", "2 : ＠がないのにファイルエンドに達しました。\n内部変数 = 2\nネスト   = 0\n"},
        // An error inside a jump slot is found at its brace.
        {"(0)[\n{\n(1)[{}{x0=(1/0)}]}]@", "3 : ゼロで割ってはいけません。\n内部変数 = 1\nネスト   = 3\n"},
        {"(0)\n[\n" + std::string(39, '{') + std::string(39, '}') + "]@", "3 : ごめんなさい。ネストが深すぎます。\n内部変数 = 0\nネスト   = 0\n"},
    };
    for (const Case& c : cases) {
        const auto e = failure_of(c.source);
        EXPECT_EQ(e.code, 1) << c.source;
        const std::string file = (dir_ / "bot.kdl").string();
        EXPECT_EQ(e.stderr_text, "\nError " + file + " " + c.report) << c.source;
    }
}

TEST_F(KordalTest, PositionPastTheTextIsReportedUnlocated) {
    // "x0=" reads the end of the text as the number 0, so the run stops one byte past the end.
    const auto e = failure_of("x0=");
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.stderr_text, "\nError " + (dir_ / "bot.kdl").string() +
                                 " ?? : ＠がないのにファイルエンドに達しました。\n"
                                 "エラーの発生した部分を検出できませんでした。私が悪いのかも知れません。\n"
                                 "内部変数 = 0\nネスト   = 0\n");
}

TEST_F(KordalTest, VanishedSourceFileIsFatal) {
    load("x0=(1/0)@");
    const std::string file = (dir_ / "bot.kdl").string();
    std::filesystem::remove(file);
    const auto e = ending_of([&] { k2::run_program(ctx(), 1, k2::program_keys(ctx())); });
    EXPECT_EQ(e.code, 2);
    EXPECT_NE(e.stderr_text.find("*** 【ゼロで割ってはいけません。】というエラーが発生しましたが <" + file + "> が見つかりません。 *** "),
              std::string::npos)
        << e.stderr_text;
}

TEST_F(KordalTest, CampaignAndBuiltInErrorsAreInternalFaults) {
    const std::string bug = "*** バグです。ごめんなさい。(kordal_error) *** ";
    ctx().settings.play_mode = k2::PlayMode::campaign;
    auto e = failure_of("x0=12345678 x1=(7/0) x2=1@");
    EXPECT_EQ(e.code, 2);
    // The loaded text from 10 bytes before the error to 9 after it, then the message.
    EXPECT_EQ(e.stdout_text, "\n678x1=(7/0)x2=1@\0\0\0\0\n\nゼロで割ってはいけません。\n"s);
    EXPECT_NE(e.stderr_text.find(bug), std::string::npos) << e.stderr_text;

    ctx().settings.play_mode = k2::PlayMode::confrontation;
    const std::string block = k2::scramble_text("[{}]x0=(1/0)@");
    k2::load_program(ctx(), 1, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
    e = ending_of([&] { k2::run_program(ctx(), 1, k2::program_keys(ctx())); });
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.message, k2::KordalMessage::divide_by_zero);
    EXPECT_NE(e.stderr_text.find(bug), std::string::npos) << e.stderr_text;
}

}  // namespace
