/*
 * Checks how an entry of a match table becomes a player. builtin_number turns a builtin's name
 * into its number, and load_table_entry fills the record of the player given by its last argument,
 * from a builtin or a program file, or ends the program with code 2. The fixture runs init_sides
 * before any entry is loaded.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.hpp"
#include "ui/first_choice.hpp"
#include "ui/match_table.hpp"
#include "ui/sides.hpp"

namespace {

using k2test::context_on;
using k2test::ScratchDir;

TEST(BuiltinNumber, RankPrefixAndOneHexStage) {
    struct Case {
        const char* name;
        int number;
    };
    // Ten stages to a rank, 1 to 9 and then a, with ranks starting at 0, 10 and 20: normal_3 is 10
    // + 3 - 1 = 12, hard_a is 20 + 10 - 1 = 29. Case is ignored; a name of any other form gives
    // -1.
    const Case cases[] = {
        {"easy_1", 0},   {"easy_9", 8},    {"easy_a", 9},    {"EASY_A", 9},   {"normal_3", 12},
        {"Normal_3", 12}, {"hard_1", 20},  {"hard_a", 29},   {"hard_A", 29},
        {"easy_0", -1},  {"easy_b", -1},   {"easy_10", -1},  {"easy_", -1},   {"expert_1", -1},
        {"normal3", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::builtin_number(c.name), c.number) << c.name;
}

struct TableEntryTest : testing::Test {
    ScratchDir tree;
    std::unique_ptr<k2::Context> ctx;
    void SetUp() override {
        tree.write("ACE.KDL", ";player = Ace of Spades\n;composer = Kim\nmv=1\n");
        tree.write("PROGS/FOO.KDL", ";player = Foo\n;composer = Lee\n");
        ctx = context_on(tree);
        k2::init_sides(*ctx);
    }
};

TEST_F(TableEntryTest, ProgramFilesAndBuiltinsFillThePlayerRecord) {
    k2::load_table_entry(*ctx, "@:hard_a", 0);
    k2::load_table_entry(*ctx, "B:\\ACE.KDL", 1);
    EXPECT_EQ(ctx->players[0].file_name, "hard_a");
    // The path carries .kdl even for a builtin, which has no file.
    EXPECT_EQ(k2::selected_program_path(*ctx, 0), "@:hard_a.kdl");
    EXPECT_EQ(ctx->players[0].weight_state, k2::WeightState::weight_known);
    EXPECT_FALSE(ctx->players[0].is_human);
    // Loading a builtin also sets the campaign stage to its number, 29 for hard_a.
    EXPECT_EQ(ctx->campaign_stage, 29);
    // "Ace of Spades" is cut to its first ten characters.
    EXPECT_EQ(ctx->players[1].player_name, "Ace of Spa");
    EXPECT_EQ(ctx->players[1].composer_name, "Kim");
    EXPECT_EQ(ctx->players[1].file_name, "ACE");
    EXPECT_EQ(ctx->players[1].weight, 10);
    EXPECT_FALSE(ctx->programs.slot[1].text.empty());

    // Without an extension the entry is taken as a .kdl file; the result line names it.
    k2::load_table_entry(*ctx, "@:Normal_3", 1);
    // The players change kind here, so each load must replace what the earlier one left. The file
    // is found whatever the case, and its name stays as typed, while the builtin's name becomes
    // lower case.
    k2::load_table_entry(*ctx, "b:\\progs\\foo", 0);
    EXPECT_EQ(ctx->players[1].file_name, "normal_3");
    EXPECT_EQ(ctx->players[0].file_name, "foo");
    EXPECT_EQ(ctx->players[0].player_name, "Foo");
    EXPECT_EQ(k2::selected_program_path(*ctx, 0), "b:\\progs\\foo.kdl");
}

TEST_F(TableEntryTest, HostStylePathsAreTakenToo) {
    // A path of the host itself, with forward slashes and no drive letter.
    k2::load_table_entry(*ctx, tree / "PROGS/FOO.KDL", 0);
    EXPECT_EQ(ctx->players[0].player_name, "Foo");
}

TEST_F(TableEntryTest, BadEntriesAreFatal) {
    struct Case {
        const char* entry;
        const char* message;
    };
    // Unlike a player path in the settings, where an unknown builtin falls back to *Human*, a bad
    // builtin name in a table is fatal.
    const Case cases[] = {
        {"@:easy_0", "<@:easy_0> は不正なファイル名です。"},
        {"@:easy_b", "<@:easy_b> は不正なファイル名です。"},
        {"@:expert_1", "<@:expert_1> は不正なファイル名です。"},
        {"B:\\ACE.TXT", ".kdl 以外の拡張子は指定しないで下さい"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto [ending, err] = k2test::ending_of([&] { k2::load_table_entry(*ctx, c.entry, 0); });
        EXPECT_EQ(ending.code, 2);
        EXPECT_NE(err.find(std::string("*** ") + c.message + " ***"), std::string::npos) << err;
    }
}

}  // namespace
