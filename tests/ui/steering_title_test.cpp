// While a human plays, the window's title names that side's keys by the PC's names (a text dump
// shows the title as its last line), and fast mode with the way out of it; a match of two
// programs leaves the title alone, and the title goes when the match is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_game.hpp"
#include "tests/ui/bot_fixture.hpp"

namespace {

constexpr const char* kToTheMatch = "wait 300\ntap DOWN\nwait 20\ntap RETURN\nwait 60\ntap X\nwait 100\n";

TEST(SteeringTitle, NamesEachHumanSidesKeysWhileTheMatchIsOn) {
    struct Case {
        const char* match;
        std::vector<std::string> arguments;  // left, then right
        std::string keys_in_match;           // after 100 frames of the first round
        const char* title;                   // the dump's last line; empty: none
    };
    const Case cases[] = {
        {"left human against a program", {"*human*", "CHASER.KDL"}, "",
         "title: KORVEL II - left: W E / A S D F / X, Shift brake, Ctrl repulsion"},
        {"right human against a program", {"CHASER.KDL", "*human*"}, "",
         "title: KORVEL II - right: keypad 8 / 4 6 / 2 5, Down or X brake, Left or Z repulsion"},
        {"two humans, cursor keys", {"*human*", "*human*", "-c+"}, "",
         "title: KORVEL II - left: W E / A S D F / X, Shift brake, Ctrl repulsion; right: cursor keys, / brake, right Shift repulsion"},
        {"right human alone with cursor keys", {"CHASER.KDL", "*human*", "-c+"}, "",
         "title: KORVEL II - right: cursor keys, right Shift or X brake, / or Z repulsion"},
        // x+: the right side steers with the main keyboard's set.
        {"controls exchanged", {"CHASER.KDL", "*human*", "-x+"}, "",
         "title: KORVEL II - right: W E / A S D F / X, Shift brake, Ctrl repulsion"},
        {"fast mode", {"*human*", "CHASER.KDL"}, "tap SPACE\nwait 300\ntap INS\nwait 10\n",
         "title: KORVEL II - left: W E / A S D F / X, Shift brake, Ctrl repulsion - Fast mode : on, Delete shows the match"},
        {"fast mode left again", {"*human*", "CHASER.KDL"}, "tap SPACE\nwait 300\ntap INS\nwait 10\ntap DEL\nwait 10\n",
         "title: KORVEL II - left: W E / A S D F / X, Shift brake, Ctrl repulsion"},
        {"two programs", {"CHASER.KDL", "PUSHER.KDL"}, "", ""},
    };
    for (const Case& c : cases) {
        k2test::ScratchDir tree;
        tree.write("CHASER.KDL", k2test::kChaserBot);
        tree.write("PUSHER.KDL", k2test::kPusherBot);
        const k2test::RunResult run = k2test::run_game(
            {.arguments = c.arguments, .directory = tree.path(), .keys = kToTheMatch + c.keys_in_match + "dump shown.txt\n"});
        EXPECT_EQ(run.code, 0) << c.match << "\n" << run.err;
        const std::string shown = k2test::read_text(tree / "shown.txt");
        const size_t title = shown.find("title: ");
        if (*c.title == '\0') {
            EXPECT_EQ(title, std::string::npos) << c.match << "\n" << shown;
        } else {
            EXPECT_EQ(shown.substr(title == std::string::npos ? shown.size() : title), std::string(c.title) + "\n") << c.match << "\n" << shown;
        }
    }
}

TEST(SteeringTitle, GoesWhenTheMatchIsOver) {
    k2test::ScratchDir tree;
    tree.write("CHASER.KDL", k2test::kChaserBot);
    // ESC suspends the match; the selection screen is back.
    const k2test::RunResult run = k2test::run_game({.arguments = {"*human*", "CHASER.KDL"}, .directory = tree.path(),
                                                    .keys = std::string(kToTheMatch) + "tap ESC\nwait 200\ndump after.txt\n"});
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string after = k2test::read_text(tree / "after.txt");
    EXPECT_EQ(after.find("title: "), std::string::npos) << after;
}

// The English edition's first round message names each human's keys on the screen, one line a
// human under the message, until the key that starts the round; the Japanese screen and a
// match of programs show none.
TEST(SteeringTitle, TheEnglishEditionsFirstRoundMessageNamesTheKeys) {
    const std::string left = "           Keys, left: W E / A S D F / X, Shift brake, Ctrl repulsion";
    const std::string right_alone = "    Keys, right: keypad 8 / 4 6 / 2 5, Down or X brake, Left or Z repulsion";
    const std::string right = "         Keys, right: keypad 8 / 4 6 / 2 5, Down brake, Left repulsion";
    struct Case {
        const char* match;
        std::vector<std::string> arguments;
        const char* language;                // KORVEL2_LANG
        std::string keys_in_match;           // after 100 frames of the first round's message
        std::vector<std::string> lines;      // the dump's rows that hold keys, from row 18 on
    };
    const Case cases[] = {
        {"left human", {"*human*", "CHASER.KDL"}, "KORVEL2_LANG=en", "", {left}},
        {"right human", {"CHASER.KDL", "*human*"}, "KORVEL2_LANG=en", "", {right_alone}},
        {"two humans", {"*human*", "*human*"}, "KORVEL2_LANG=en", "", {left, right}},
        {"the round started", {"*human*", "CHASER.KDL"}, "KORVEL2_LANG=en", "tap SPACE\nwait 30\n", {}},
        {"Japanese", {"*human*", "CHASER.KDL"}, "KORVEL2_LANG", "", {}},
        {"two programs", {"CHASER.KDL", "PUSHER.KDL"}, "KORVEL2_LANG=en", "", {}},
    };
    for (const Case& c : cases) {
        k2test::ScratchDir tree;
        tree.write("CHASER.KDL", k2test::kChaserBot);
        tree.write("PUSHER.KDL", k2test::kPusherBot);
        const k2test::RunResult run = k2test::run_game({.arguments = c.arguments, .environment = {c.language}, .directory = tree.path(),
                                                        .keys = kToTheMatch + c.keys_in_match + "dump shown.txt\n"});
        EXPECT_EQ(run.code, 0) << c.match << "\n" << run.err;
        const std::string shown = k2test::read_text(tree / "shown.txt");
        std::vector<std::string> rows;
        for (size_t at = 0; at < shown.size();) {
            const size_t end = shown.find('\n', at);
            rows.push_back(shown.substr(at, end - at));
            at = end == std::string::npos ? shown.size() : end + 1;
        }
        std::vector<std::string> key_rows;
        for (const std::string& row : rows)
            if (row.find("Keys, ") != std::string::npos) key_rows.push_back(row);
        EXPECT_EQ(key_rows, c.lines) << c.match << "\n" << shown;
        if (!c.lines.empty()) {
            ASSERT_GT(rows.size(), 17u);
            EXPECT_EQ(rows[17], c.lines[0]) << c.match << ": row 18, under the round's message\n" << shown;
            EXPECT_NE(rows[15].find("1 s t   r o u n d"), std::string::npos) << c.match << "\n" << shown;
        }
    }
}

}  // namespace
