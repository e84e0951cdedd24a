#include <gtest/gtest.h>

#include <memory>

#include "platform/host/ending.hpp"
#include "platform/host/key_script.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace {

using k2::Context;

TEST(CommandKey, TheLastHeldEntryOfTheTableWins) {
    struct Case { std::vector<uint8_t> held; char code; };
    const Case cases[] = {
        {{0x3D, 0x34}, ' '},          // cursor down and SPACE: SPACE
        {{0x34, 0x3D}, ' '},          // the order of pressing does not matter
        {{0x00}, 'Q'},
        {{0x00, 0x1A}, '@'},          // ESC and @: @, the last entry
        {{0x4B}, '2'},                // keypad 2
        {{0x47}, '2'},                // keypad 5
        {{0x0D}, '\\'},               // yen key
        {{0x01}, static_cast<char>(0xC7)},
        {{0x16}, 'u'},
        {{0x6B}, 'H'},                // f.10
        {{0x70, 0x1C}, ' '},          // SHIFT is no command key; RETURN is
    };
    for (const Case& c : cases) {
        auto ctx = std::make_unique<Context>();
        for (uint8_t scan : c.held) k2::press_key(ctx->machine, scan);
        EXPECT_EQ(k2::read_command_key(ctx->machine), c.code);
        EXPECT_TRUE(ctx->machine.keys.buffer.empty());
    }
}

TEST(CommandKey, UnmappedPressesAreSkippedUntilAMappedKeyIsHeld) {
    auto ctx = std::make_unique<Context>();
    ctx->machine.script = k2::parse_key_script("tap Z\nwait 5\npress R\n", "test");
    EXPECT_EQ(k2::read_command_key(ctx->machine), 'R');
    EXPECT_GE(ctx->machine.retraces, 7u);
}

TEST(KeyWaits, HeadlessWithoutScriptGetsEscHeldForGood) {
    auto ctx = std::make_unique<Context>();
    EXPECT_FALSE(k2::any_key_down(ctx->machine));  // a poll never presses ESC
    EXPECT_EQ(k2::read_command_key(ctx->machine), 'Q');
    EXPECT_EQ(k2::read_command_key(ctx->machine), 'Q');  // the held ESC presses again
    k2::wait_key_down(ctx->machine);
    EXPECT_TRUE(k2::key_held(ctx->machine, 0, 0));
    k2::release_key(ctx->machine, 0x00);
    EXPECT_TRUE(k2::any_key_down(ctx->machine));
    k2::wait_release(ctx->machine, 3);  // gives up after 15 tries
    EXPECT_EQ(k2::read_key(ctx->machine), (k2::KeyPress{0x00, 0x1B}));
}

TEST(KeyWaits, AScriptThatRunsOutLetsGoOfItsKeysForEsc) {
    auto ctx = std::make_unique<Context>();
    ctx->machine.script = k2::parse_key_script("press A\n", "test");
    EXPECT_EQ(k2::read_command_key(ctx->machine), 'A');
    EXPECT_EQ(k2::read_command_key(ctx->machine), 'Q');  // A let go, ESC held
}

TEST(KeyGroups, LocksAndTheGroupRead) {
    auto ctx = std::make_unique<Context>();
    k2::press_key(ctx->machine, 0x71);  // CAPS locks
    k2::release_key(ctx->machine, 0x71);
    EXPECT_FALSE(k2::any_key_down(ctx->machine));  // group 14 does not count
    EXPECT_TRUE(k2::read_key_groups(ctx->machine));
    EXPECT_EQ(ctx->machine.key_state[14], 0x02);
    k2::press_key(ctx->machine, 0x1D);
    EXPECT_EQ(k2::read_key(ctx->machine).ch, 'A');  // caps: capital
    k2::press_key(ctx->machine, 0x72);  // KANA
    k2::press_key(ctx->machine, 0x02);
    EXPECT_EQ(k2::read_key(ctx->machine).ch, 0xCC);
    EXPECT_TRUE(k2::read_key_groups(ctx->machine));
    EXPECT_EQ(ctx->machine.key_state[14], 0x06);
    EXPECT_EQ(ctx->machine.key_state[3], 0x20);
    EXPECT_TRUE(ctx->machine.keys.buffer.empty());
}

TEST(KeyGroups, TheReadCoversGroupsZeroToFourteenOnly) {
    struct Case { int scan; int group; bool any; };
    const Case cases[] = {
        {0x00, 0, true},    // ESC: the first group
        {0x3A, 7, true},    // cursor up: the group in the middle
        {0x40, 8, true},    // keypad -: the group after it
        {0x74, 14, true},   // CTRL: the last group read
        {0x7F, 15, false},  // a scan code of group 15, which the read leaves out
        {-1, 0, false},     // nothing held
    };
    for (const Case& c : cases) {
        auto ctx = std::make_unique<Context>();
        ctx->machine.key_state.fill(0xFF);
        if (c.scan >= 0) k2::press_key(ctx->machine, static_cast<uint8_t>(c.scan));
        k2::press_key(ctx->machine, 0x1D);  // A, seen and let go again: only its press stays in the buffer
        EXPECT_TRUE(k2::key_held(ctx->machine, 3, 5));
        k2::release_key(ctx->machine, 0x1D);
        EXPECT_EQ(k2::read_key_groups(ctx->machine), c.any) << c.scan;
        for (int g = 0; g < k2::kKeyGroups; ++g) {
            const int expected = c.scan >= 0 && g == c.group ? 1 << (c.scan % 8) : 0;
            EXPECT_EQ(ctx->machine.key_state[static_cast<size_t>(g)], expected) << c.scan << " group " << g;
        }
        EXPECT_TRUE(ctx->machine.keys.buffer.empty()) << c.scan;
    }
}

TEST(KeyScript, TypeTapAndBadLines) {
    auto ctx = std::make_unique<Context>();
    ctx->machine.script = k2::parse_key_script("# a comment\n\nwait 3\ntype Hi!\n", "test");
    std::string typed;
    for (int i = 0; i < 3; ++i) typed += static_cast<char>(k2::read_key(ctx->machine).ch);
    EXPECT_EQ(typed, "Hi!");
    for (const char* bad : {"wait\n", "wait x\n", "press NOSUCH\n", "jump\n", "tap\n"}) {
        testing::internal::CaptureStderr();
        EXPECT_THROW(k2::parse_key_script(bad, "bad.keys"), k2::ProgramExit) << bad;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.keys, line 1"), std::string::npos) << bad;
    }
}

}  // namespace
