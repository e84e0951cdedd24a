#include <gtest/gtest.h>

#include <memory>

#include "platform/host/ending.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/sound.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace {

using k2::Context;

// Frequencies the beeper was set to, retrace by retrace, after one collision of strength t.
std::vector<int> touch_sequence(int sound, int16_t t, int retraces, bool record) {
    // The strength is set once, before the first retrace; the later frequencies come from the
    // state the handler keeps between calls.
    auto ctx = std::make_unique<Context>();
    ctx->machine.record_beeps = record;
    ctx->settings.touch_sound = static_cast<int16_t>(sound);
    ctx->machine.touch_strength = t;
    std::vector<int> heard;
    for (int i = 0; i < retraces; ++i) {
        k2::inc_crtv_intr(ctx->machine);
        heard.push_back(ctx->machine.beep_frequency);
    }
    return heard;
}

TEST(TouchSound, FrequencySequences) {
    struct Case { int sound; int16_t t; std::vector<int> heard; };
    // Sound 1 starts at S = t / 20 and plays 7 << S, with S falling by one each retrace: 100 gives
    // 5, so 224, 112, 56, then silence from S = 2. In 16 bits S = 12 is the first to fit, at
    // 28672. Sound 3 halves, rounding down, and then triples: 9225 gives 4612 * 3 = 13836.
    const Case cases[] = {
        {1, 100, {224, 112, 56, 0, 0}},
        {1, 19, {0, 0}},
        {1, 400, {0, 0, 0, 0, 0, 0, 0, 0, 28672, 14336}},  // S 20 to 16 shift out, 15 to 13 go negative
        {2, 80, {112, 0, 0, 0, 0, 0}},
        {3, 100, {4100, 6150, 9225, 13836, 20754, 0, 0}},
        {3, 60, {0, 0}},
        {4, 61, {50, 0}},
        {4, 60, {0}},
        {0, 500, {0, 0}},
    };
    // The length of heard sets how many retraces are run. Each case runs with and without the log,
    // which must not alter the sound.
    for (const Case& c : cases)
        for (bool record : {true, false})
            EXPECT_EQ(touch_sequence(c.sound, c.t, static_cast<int>(c.heard.size()), record), c.heard)
                << c.sound << "/" << c.t << (record ? " logged" : "");
}

TEST(TouchSound, StateAndTheRecordOfTheBeeper) {
    auto ctx = std::make_unique<Context>();
    ctx->machine.record_beeps = true;   // what a recording (KORVEL2_SOUND) asks for
    ctx->settings.touch_sound = 2;
    k2::install_retrace_handler(ctx->machine);
    ctx->machine.touch_strength = 80;
    std::vector<int> states;
    for (int i = 0; i < 6; ++i) {
        k2::wait_retrace(ctx->machine);
        states.push_back(ctx->machine.touch_state);
    }
    EXPECT_EQ(states, (std::vector<int>{37, 12, 4, 1, 0, 0}));
    EXPECT_EQ(ctx->machine.touch_strength, 0);
    std::vector<k2::BeepEvent> expected{{1, 112}, {2, 0}};
    EXPECT_EQ(ctx->machine.beep_log, expected);
    EXPECT_EQ(ctx->machine.tick_count, 6);
    EXPECT_EQ(ctx->machine.tick_byte, 6);
}

// The log is kept only where a recording asks for it: a machine of the tools or a test logs
// nothing by itself, and its beeper still sounds as it should.
TEST(TouchSound, NoLogUnlessARecordingAsksForIt) {
    auto ctx = std::make_unique<Context>();
    ctx->settings.touch_sound = 2;
    k2::install_retrace_handler(ctx->machine);
    ctx->machine.touch_strength = 80;
    k2::wait_retrace(ctx->machine);
    EXPECT_EQ(ctx->machine.beep_frequency, 112);
    for (int i = 0; i < 5; ++i) k2::wait_retrace(ctx->machine);
    EXPECT_EQ(ctx->machine.beep_frequency, 0);
    EXPECT_TRUE(ctx->machine.beep_log.empty());
}

TEST(TouchSound, AValueOutsideZeroToFourIsFatal) {
    auto ctx = std::make_unique<Context>();
    ctx->settings.touch_sound = 5;
    testing::internal::CaptureStderr();
    // The setting is checked when the handler runs, not when it is stored, and the message names
    // the function that found it.
    EXPECT_THROW(k2::inc_crtv_intr(ctx->machine), k2::ProgramExit);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(inc_crtv_intr)"), std::string::npos);
}

TEST(Beeper, DivisorRoundsAndOverflowsToZero) {
    auto ctx = std::make_unique<Context>();
    k2::beep_on(ctx->machine, 1000);
    // Both divisors fit an input clock of 2,457,600 Hz: 2457.6 rounds up to 2458. A divisor too
    // large becomes 0 and not its low 16 bits, which would be 886 for 66422.
    EXPECT_EQ(ctx->machine.beep_divisor, 2458);
    k2::beep_on(ctx->machine, 37);  // 66422 does not fit in 16 bits
    EXPECT_EQ(ctx->machine.beep_divisor, 0);
    k2::beep_off(ctx->machine);
    EXPECT_EQ(k2::beeper_output_hz(ctx->machine), 0);
}

// beep_on(f.machine) or, for 0, beep_off, one after another: the log kept and the state at the end.
TEST(Beeper, OffSilencesAndTheLogKeepsOnlyChanges) {
    struct Case { bool record; std::vector<int> calls; std::vector<int> logged; int final_frequency; };
    const Case cases[] = {
        {false, {1000, 0}, {}, 0},               // off while sounding, no log kept: silent
        {false, {1000, 0, 0}, {}, 0},
        {false, {0}, {}, 0},
        {false, {440}, {}, 440},
        {true, {0, 1000, 0, 0}, {1000, 0}, 0},   // an off first and an off repeated: not logged
        {true, {1000, 1000, 2000, 0}, {1000, 2000, 0}, 0},
    };
    for (const Case& c : cases) {
        auto ctx = std::make_unique<Context>();
        ctx->machine.record_beeps = c.record;
        for (int f : c.calls) f > 0 ? k2::beep_on(ctx->machine, f) : k2::beep_off(ctx->machine);
        std::vector<int> logged;
        // Just the frequencies are compared, as no retrace passes between the calls.
        for (const k2::BeepEvent& e : ctx->machine.beep_log) logged.push_back(e.frequency);
        EXPECT_EQ(logged, c.logged) << c.calls.size();
        EXPECT_EQ(ctx->machine.beep_frequency, c.final_frequency) << c.calls.size();
        // The sounding flag and the output must follow the last call even when no log is kept.
        EXPECT_EQ(ctx->machine.beep_sounding, c.final_frequency != 0) << c.calls.size();
        EXPECT_EQ(k2::beeper_output_hz(ctx->machine) != 0, c.final_frequency != 0) << c.calls.size();
    }
}

TEST(Waits, CountRetracesOnlyWithTheHandlerInstalled) {
    auto ctx = std::make_unique<Context>();
    k2::wait_frames(ctx->machine, 3);
    EXPECT_EQ(ctx->machine.tick_count, 0);
    EXPECT_EQ(ctx->machine.retraces, 3u);
    k2::install_retrace_handler(ctx->machine);
    k2::wait_ms(ctx->machine, 1000);  // 56.42 retraces
    // The fraction of a retrace is dropped. The three frames waited before the handler was
    // installed are not in this count.
    EXPECT_EQ(ctx->machine.tick_count, 56);
    // The argument is the value to reach, not a number of retraces: from 56 this waits four more.
    k2::wait_tick_byte(ctx->machine, 60);
    EXPECT_EQ(ctx->machine.tick_byte, 60);
    k2::remove_retrace_handler(ctx->machine);
    k2::wait_frames(ctx->machine, 2);
    EXPECT_EQ(ctx->machine.tick_byte, 60);
}

TEST(Waits, FramesOrKeyInFastModeReturnsAtOnceAfterEmptyingTheBuffer) {
    auto ctx = std::make_unique<Context>();
    ctx->settings.fast_mode = 1;
    k2::press_key(ctx->machine, 0x1C);
    k2::wait_frames_or_key(ctx->machine, 3600);
    EXPECT_TRUE(ctx->machine.keys.buffer.empty());
    EXPECT_EQ(ctx->machine.retraces, 0u);
    ctx->settings.fast_mode = 0;
    // Without this poll the press would outlast its release, and the wait of 30 frames below would
    // end early.
    EXPECT_TRUE(k2::any_key_down(ctx->machine));  // seen held: let go at once, not latched
    k2::release_key(ctx->machine, 0x1C);
    k2::wait_frames_or_key(ctx->machine, 30);
    EXPECT_EQ(ctx->machine.retraces, 30u);
    k2::press_key(ctx->machine, 0x1C);
    k2::wait_frames_or_key(ctx->machine, 30);
    EXPECT_EQ(ctx->machine.retraces, 31u);  // ends after the first retrace with a key held
}

}  // namespace
