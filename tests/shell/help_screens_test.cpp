// The usage and key-help screens printed from KORVEL2.dat by the built program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_text.hpp"
#include "tests/support/run_game.hpp"

namespace {

// The program with the arguments, its texts as Shift JIS bytes.
k2test::RunResult run_program(std::vector<std::string> arguments) {
    return k2test::run_game({.arguments = std::move(arguments), .environment = {"KORVEL2_CHARSET=sjis"}});
}

TEST(HelpScreens, DashHPrintsTheUsageSectionAndEndsWithCodeZero) {
    const k2test::RunResult run = run_program({"-h"});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("  list of available options"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("KORVEL2.doc"), std::string::npos);
    EXPECT_EQ(run.out.find('$'), std::string::npos) << "the closing line is not printed";
}

TEST(HelpScreens, QuestionMarkPrintsTheKeyHelpSection) {
    const k2test::RunResult run = run_program({"-?"});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("controle_by_cursor = on"), std::string::npos) << run.out;
    // What the keys do: against a program X brakes and Z repels; with /c+ against a human, /
    // brakes and _ (right Shift) repels.
    EXPECT_NE(run.out.find(k2::utf8_to_sjis("(default)   |   ｘ    |   ｚ")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(k2::utf8_to_sjis("方向  |   ／    | ＿右Shift")), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("list of available options"), std::string::npos);
}

// KORVEL2_LANG=en: the usage, the key help, a fatal error and a kordal error in English.
TEST(HelpScreens, TheEnglishEditionSpeaksEnglish) {
    struct Case {
        std::vector<std::string> arguments;
        const char* said;  // in the standard output and error together
    };
    const Case cases[] = {
        {{"-h"}, "Usage : KORVEL2  [ path(L) [ path(R) ] ]"},
        {{"-?"}, " right (default)|   8    | 2 or 5 |   6    |   4    | [Down]  | [Left]"},
        {{"ZERO.KDL", "ZERO.KDL", "-s+", "-f+"}, " 1 : Division by zero.\ninternal variable = "},
        {{"NOPE.KDL", "ZERO.KDL", "-s+", "-f+"}, "> was not found. ***"},
        {{"DUMP.KDL", "DUMP.KDL", "-s+", "-f+"}, "\ninternal variable = 0\nnest   = 0\n"},  // the dump of ":"
    };
    k2test::ScratchDir dir;
    dir.write("ZERO.KDL", "di=(1/0)\n@\n");
    dir.write("DUMP.KDL", ":\n@\n");
    for (const Case& c : cases) {
        const k2test::RunResult run =
            k2test::run_game({.arguments = c.arguments, .environment = {"KORVEL2_LANG=en"}, .directory = dir.path()});
        EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << c.arguments[0] << "\n" << run.out << run.err;
        for (unsigned char b : run.out + run.err) EXPECT_LT(b, 0x80) << "nothing Japanese: " << run.out << run.err;
    }
}

// The endings whose texts are written where they are raised, in both editions: the game's
// Japanese by default, unchanged, and English under KORVEL2_LANG=en.
TEST(HelpScreens, RaisedFatalTextsComeInTheEditionsLanguage) {
    struct Case {
        std::vector<std::string> arguments;
        const char* japanese;  // in the standard error of the default run
        const char* english;   // in the standard error under KORVEL2_LANG=en
    };
    const Case cases[] = {
        {{"-cNOCFG"}, "*** コンフィグファイル <NOCFG> がオープンできません *** ",
         "*** Configuration file <NOCFG> cannot be opened *** "},
        {{"-@NOTABLE.TXT"}, "*** 対戦表ファイル <NOTABLE.TXT> がオープンできません。 *** ",
         "*** Match table file <NOTABLE.TXT> cannot be opened. *** "},
        {{"-@ONE.TXT", "-s+", "-f+"}, "<ZERO.KDL> : 対戦表のこの行には右のプレイヤーがありません。対戦表を終わります。\n",
         "<ZERO.KDL> : this line of the match table has no right player. The match table ends.\n"},
        {{"AB.TXT", "ZERO.KDL"}, "*** .kdl 以外の拡張子は指定しないで下さい *** ", "*** Give no extension other than .kdl *** "},
        {{"NOPE", "ZERO.KDL", "-s+", "-f+"}, "*** <NOPE.kdl> が見つかりません。 *** ", "*** <NOPE.kdl> was not found. *** "},
    };
    k2test::ScratchDir dir;
    dir.write("ZERO.KDL", "di=(1/0)\n@\n");
    dir.write("ONE.TXT", "ZERO.KDL\n");
    for (const Case& c : cases) {
        const k2test::RunResult japanese = k2test::run_game({.arguments = c.arguments, .directory = dir.path()});
        EXPECT_NE(japanese.err.find(c.japanese), std::string::npos) << c.arguments[0] << "\n" << japanese.err;
        const k2test::RunResult english =
            k2test::run_game({.arguments = c.arguments, .environment = {"KORVEL2_LANG=en"}, .directory = dir.path()});
        EXPECT_NE(english.err.find(c.english), std::string::npos) << c.arguments[0] << "\n" << english.err;
        EXPECT_EQ(english.code, japanese.code) << c.arguments[0];
        for (unsigned char b : english.out + english.err) EXPECT_LT(b, 0x80) << "nothing Japanese: " << english.err;
    }
}

}  // namespace
