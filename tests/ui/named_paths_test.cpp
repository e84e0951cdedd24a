// Players named the way users name them: long host names, absolute paths in a match table, a
// file among thousands, a deep current directory. Each case runs the built program.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_game.hpp"
#include "tests/ui/bot_fixture.hpp"

namespace {

using k2test::count_lines_with;

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
using k2test::ScratchDir;

constexpr const char* kTooLong = "*** ファイル名が長すぎます ***";
constexpr const char* kNotFound = "が見つかりません";

struct NamedPaths : testing::Test {
    ScratchDir tree;
    void SetUp() override {
        tree.write("bots/verylongname.kdl", k2test::kChaserBot);
        tree.write("bots/pusher.kdl", k2test::kPusherBot);
    }
};

// A long host name is converted to its alias on the way in, with or without its extension; the
// 8-character rule stays for names written in DOS form.
TEST_F(NamedPaths, LongHostNamesArePlayersWhereverAPlayerIsNamed) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* err_part;
    };
    const Case cases[] = {
        {{"-con", "verylongname.kdl", "pusher.kdl", "-s+", "-f+", "-o"}, 0, nullptr},
        {{"verylongname", "pusher", "-s+", "-f+", "-o"}, 0, nullptr},
        {{"-ck.cfg", "-s+", "-f+", "-o"}, 0, nullptr},  // the configuration file names them
        {{"A:VERYLONGNAME.KDL", "pusher.kdl", "-s+", "-f+"}, 2, kTooLong},  // DOS form: too long
        {{"nosuchlongname.kdl", "pusher.kdl", "-s+", "-f+"}, 2, kTooLong},
    };
    tree.write("bots/k.cfg", "left_player_file = verylongname.kdl\nright_player_file = pusher\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        auto result = k2test::run_game({.arguments = c.arguments, .directory = tree / "bots"});
        EXPECT_EQ(result.code, c.code) << result.err;
        if (c.err_part) {
            EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(count_lines_with(result.out, "Chaser gets"), 1) << result.out;
        }
    }
}

// A table line whose first word is an absolute host path plays; a line that cannot be played or
// applied says why on the standard error stream.
TEST_F(NamedPaths, MatchTableLinesWithAbsolutePathsPlayAndBadLinesSayWhy) {
    tree.write("play.txt", tree / "bots/verylongname.kdl" + " " + tree / "bots/pusher.kdl" + "\n" +
                              tree / "bots/pusher.kdl" + " @:easy_1\n");
    auto played = k2test::run_game({.arguments = {"-@play.txt", "-s+", "-f+", "-o"}, .directory = tree.path()});
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(count_of(played.out, "Chaser gets"), 1) << played.out;
    EXPECT_EQ(count_of(played.out, "Pusher gets"), 2) << played.out;

    struct Case {
        const char* table;
        const char* reason;
    };
    const Case cases[] = {
        {"bots/pusher.kdl\n", "<bots/pusher.kdl> : 対戦表のこの行には右のプレイヤーがありません。"},
        {"-q\nbots/pusher.kdl @:easy_1\n", "<-q> : 対戦表のこの行は正しいオプションではありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        tree.write("bad.txt", c.table);
        auto result = k2test::run_game({.arguments = {"-@bad.txt", "-s+", "-f+", "-o"}, .directory = tree.path()});
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_EQ(count_lines_with(result.out, " gets "), 0) << result.out;
    }
}

// A named file is found by its name in a directory of 3,000 programs, far beyond the list's room.
TEST_F(NamedPaths, ANamedFileIsFoundWhateverTheListsRoom) {
    for (int i = 0; i < 3000; ++i) tree.write("crowd/bot" + std::to_string(i) + ".kdl", k2test::kPusherBot);
    tree.write("crowd/striker.kdl", k2test::kChaserBot);
    tree.write("crowd/zzchaser.kdl", k2test::kChaserBot);
    auto result = k2test::run_game({.arguments = {"striker.kdl", "zzchaser.kdl", "-s+", "-f+", "-o"}, .directory = tree / "crowd"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(count_of(result.out, "Chaser gets"), 2) << result.out;
    auto missing = k2test::run_game({.arguments = {"striker.kdl", "nobody.kdl", "-s+", "-f+"}, .directory = tree / "crowd"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("<nobody.kdl.kdl> が見つかりません。"), std::string::npos) << missing.err;
}

// From a current directory whose DOS form is longer than a path may be, a file that exists is too
// long to name, not missing.
TEST_F(NamedPaths, APathTooLongForTheDosFormIsTooLongNotMissing) {
    std::string deep = "bots";
    while (deep.size() < 100) deep += "/deepdir";
    tree.write(deep + "/chaser.kdl", k2test::kChaserBot);
    tree.write(deep + "/pusher.kdl", k2test::kPusherBot);
    auto result = k2test::run_game({.arguments = {"chaser.kdl", "pusher.kdl", "-s+", "-f+"}, .directory = tree / deep});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find(kTooLong), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(kNotFound), std::string::npos) << result.err;
}

}  // namespace
