// A run without a window says so: one line when a window was expected but none opened, one line
// when headless without a key script the first wait for a key gets ESC; nothing of the kind
// when headless was asked for (KORVEL2_VIDEO=none) or when no key is waited for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_game.hpp"
#include "tests/ui/bot_fixture.hpp"

namespace {

using k2test::count_lines_with;
using k2test::ScratchDir;

TEST(HeadlessNotes, TheRunSaysWhatItDoes) {
    struct Case {
        const char* run;
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        int no_window, esc_assumed;  // how many lines of each
    };
    const std::vector<std::string> dead_display = {"KORVEL2_VIDEO=", "WAYLAND_DISPLAY=", "DISPLAY=:1999"};  // no X server there
    std::vector<std::string> dead_display_keys = dead_display;
    dead_display_keys.push_back("KORVEL2_KEYS=quit.keys");
    const Case cases[] = {
        {"a dead display, the menu", {}, dead_display, 1, 1},
        {"no display at all, the menu", {}, {"KORVEL2_VIDEO=", "WAYLAND_DISPLAY=", "DISPLAY="}, 0, 1},
        {"headless asked for", {}, {}, 0, 0},
        {"a dead display, a match unattended", {"BOTS/CHASER.KDL", "BOTS/PUSHER.KDL", "-s+", "-f+"}, dead_display, 1, 0},
        {"a dead display, a key script", {}, dead_display_keys, 1, 0},
    };
    for (const Case& c : cases) {
        ScratchDir tree;
        tree.write("BOTS/CHASER.KDL", k2test::kChaserBot);
        tree.write("BOTS/PUSHER.KDL", k2test::kPusherBot);
        tree.write("quit.keys", "wait 10\n");
        const k2test::RunResult run = k2test::run_game({.arguments = c.arguments, .environment = c.env, .directory = tree.path()});
        EXPECT_EQ(run.code, 0) << c.run << "\n" << run.err;
        EXPECT_EQ(count_lines_with(run.err, "no window could be opened"), c.no_window) << c.run << "\n" << run.err;
        EXPECT_EQ(count_lines_with(run.err, "ESC was assumed"), c.esc_assumed) << c.run << "\n" << run.err;
        // The libraries' own complaints stay off the terminal.
        EXPECT_EQ(count_lines_with(run.err, "XDG_RUNTIME_DIR"), 0) << c.run;
        EXPECT_EQ(count_lines_with(run.err, "ALSA"), 0) << c.run;
    }
}

}  // namespace
