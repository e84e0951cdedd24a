// Quick taps (a key pressed and let go within one frame, as a quick finger does in 2 ms) are
// seen on every screen that reads keys: the menus' command keys, the selection screen, the
// options, the file list's dialogs, the help, the campaign's rank choice, the best-players
// list, a match and its replay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_game.hpp"
#include "tests/ui/bot_fixture.hpp"
#include "ui/campaign_texts.hpp"

namespace {

using k2test::ScratchDir;

// A key pressed and let go in the same frame, then a short pause.
std::string flick(const std::string& key) { return "press " + key + "\nrelease " + key + "\nwait 5\n"; }

constexpr const char* kMenuReady = "wait 300\n";  // the title's sweep and fade are over

TEST(QuickTaps, EveryScreenThatReadsKeysSeesThem) {
    struct Case {
        const char* screen;
        std::vector<std::string> arguments;
        std::string keys;        // before the dump
        const char* shown;       // a part of the dump that only the tapped keys lead to
        const char* absent = nullptr;  // a part the dump shows if a tap was lost
    };
    const std::string hint(k2::kCampaignHint.substr(0, k2::kCampaignHint.find('\n')));  // shown as it is
    const std::string to_selection = std::string(kMenuReady) + flick("DOWN") + flick("RETURN") + "wait 60\n";
    const std::string to_options = to_selection + flick("DOWN") + flick("DOWN") + flick("DOWN") + flick("RETURN") + "wait 60\n";
    const std::string to_left_list = to_selection + flick("DOWN") + flick("RETURN") + "wait 20\n";
    const Case cases[] = {
        {"main menu: two moves and RETURN reach Record", {}, std::string(kMenuReady) + flick("DOWN") + flick("DOWN") + flick("RETURN") + "wait 100\n",
         "L i s t   o f   T h e   B e s t   P l a y e r s"},
        {"best-players list: ESC back to the menu", {},
         std::string(kMenuReady) + flick("DOWN") + flick("DOWN") + flick("RETURN") + "wait 100\n" + flick("ESC") + "wait 200\n",
         "C a m p a i g n   m o d e"},
        {"selection screen: three moves and RETURN open the options", {},
         to_options, "W a i t   =   2"},
        {"options: two moves and RETURN lengthen the match", {}, to_options + flick("DOWN") + flick("DOWN") + flick("RETURN") + "wait 20\n",
         "1 5   p o i n t s   m a t c h"},
        // BS is read as a held key beside the typed characters: a lost BS leaves "ABC".
        {"file mask dialog: ABC, BS and RETURN list AB alone", {},
         to_left_list + flick("F") + flick("A") + flick("B") + flick("C") + flick("BS") + flick("RETURN") + "wait 20\n",
         "A b . K d l", "A b c . K d l"},
        {"directory tree: SPACE brings the list back", {}, to_left_list + flick("T") + "wait 20\n" + flick("SPACE") + "wait 20\n",
         "A b c . K d l", "└─"},  // the tree's branch
        {"selection screen: HELP opens the help", {}, to_selection + flick("HELP") + "wait 30\n", "ウィンドウ内カーソル移動"},
        {"campaign: a move to the easy rank and RETURN give the beginners' advice", {},
         std::string(kMenuReady) + flick("RETURN") + "wait 60\n" + flick("UP") + flick("RETURN") + "wait 60\n", hint.c_str()},
        {"match: ESC suspends it", {"BOTS/CHASER.KDL", "BOTS/PUSHER.KDL", "-s+"}, "wait 400\n" + flick("ESC") + "wait 25\n",
         "S u s p e n d e d ."},
        // The first round ends about 300 frames after X, and the replay of it runs for some 400.
        {"replay: ESC leaves it for the next round", {"BOTS/CHASER.KDL", "BOTS/PUSHER.KDL"},
         to_selection + flick("X") + "wait 450\n" + flick("ESC") + "wait 30\n", "2 n d   r o u n d"},
    };
    for (const Case& c : cases) {
        ScratchDir tree;
        tree.write("BOTS/CHASER.KDL", k2test::kChaserBot);
        tree.write("BOTS/PUSHER.KDL", k2test::kPusherBot);
        for (const char* name : {"AB.KDL", "ABC.KDL", "ZED.KDL"}) tree.write(name, k2test::kChaserBot);  // the file list's
        tree.write("taps.keys", c.keys + "dump shown.txt\n");
        const k2test::RunResult run = k2test::run_game({.arguments = c.arguments, .environment = {"KORVEL2_KEYS=taps.keys"}, .directory = tree.path()});
        EXPECT_EQ(run.code, 0) << c.screen << "\n" << run.err;
        const std::string shown = k2test::read_text(tree / "shown.txt");
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.screen << ": the screen shows\n" << shown;
        if (c.absent) {
            EXPECT_EQ(shown.find(c.absent), std::string::npos) << c.screen << ": the screen shows\n" << shown;
        }
    }
}

}  // namespace

namespace {

// Every dialog of the selection screen, walked with taps at every spacing from 1 to 30 frames
// (a tap holds its key for 2): each tap acts once. A key read by a dialog is gone when the list
// reads the next one, so the letters and RETURN that end a dialog never act again on the list.
TEST(QuickTaps, EachTapInADialogOfTheSelectionScreenActsOnce) {
    struct Case {
        const char* dialog;
        std::vector<const char*> taps;  // in the left player's list, one after the other
        const char* shown;              // the dump holds this line part
        const char* absent;             // and not this one, which a tap that acted twice gives
    };
    constexpr const char* kOldChosen = "F i l e   n a m e               O l d";
    constexpr const char* kAbChosen = "F i l e   n a m e                 A b";
    // Three moves down from "*Human*" pass "..\" and "BOTS\" to the first program.
    const Case cases[] = {
        // F is the file-mask key of the list, O the options' key.
        {"sort: F chooses alphabetical 2", {"S", "F", "DOWN", "DOWN", "DOWN"}, kAbChosen, "F i l e   m a s k : ["},
        {"sort: O chooses old", {"S", "O", "DOWN", "DOWN", "DOWN"}, kOldChosen, "W a i t   ="},
        // O, L and D are keys of the list (options, drive, drive), RETURN chooses a program.
        {"file mask: OLD and RETURN", {"F", "O", "L", "D", "RETURN", "DOWN", "DOWN", "DOWN"}, kOldChosen, "S t a r t   G a m e"},
        {"drive prompt: RETURN keeps the drive", {"L", "RETURN", "DOWN", "DOWN", "DOWN"}, kAbChosen, "S t a r t   G a m e"},
        {"directory tree: SPACE brings the list back", {"T", "SPACE", "DOWN", "DOWN", "DOWN"}, kAbChosen, "S t a r t   G a m e"},
        {"help: RETURN turns its four pages", {"HELP", "RETURN", "RETURN", "RETURN", "RETURN", "DOWN", "DOWN", "DOWN"}, kAbChosen,
         "S t a r t   G a m e"},
        {"options: two moves and RETURN lengthen the match once", {"O", "DOWN", "DOWN", "RETURN"}, "1 5   p o i n t s   m a t c h",
         "2 0   p o i n t s"},
    };
    const std::string to_left_list = std::string(kMenuReady) + "tap DOWN\nwait 20\ntap RETURN\nwait 60\ntap DOWN\nwait 20\ntap RETURN\nwait 20\n";
    ScratchDir tree;
    tree.write("BOTS/CHASER.KDL", k2test::kChaserBot);
    for (const char* name : {"AB.KDL", "ABC.KDL", "OLD.KDL", "ZED.KDL"}) tree.write(name, k2test::kChaserBot);
    std::filesystem::last_write_time(tree / "OLD.KDL", std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    for (const Case& c : cases) {
        for (int spacing = 1; spacing <= 30; ++spacing) {
            std::string keys = to_left_list;
            for (const char* key : c.taps) keys += std::string("tap ") + key + "\nwait " + std::to_string(spacing) + "\n";
            const k2test::RunResult run = k2test::run_game({.directory = tree.path(), .keys = keys + "dump shown.txt\n"});
            ASSERT_EQ(run.code, 0) << c.dialog << ", taps " << spacing << " frames apart\n" << run.err;
            const std::string shown = k2test::read_text(tree / "shown.txt");
            EXPECT_NE(shown.find(c.shown), std::string::npos) << c.dialog << ", taps " << spacing << " frames apart:\n" << shown;
            EXPECT_EQ(shown.find(c.absent), std::string::npos) << c.dialog << ", taps " << spacing << " frames apart:\n" << shown;
        }
    }
}

}  // namespace
