/*
 * Drives the machine with key scripts, signals and a real clock, and checks what the program side
 * gets to see. The scripted runs compare the files that a script's snapshot and dump lines leave
 * behind, with waits counted in retraces. The signal tests open the platform, raise a signal in
 * this process and look for it as a forced ESC; removing and reinstalling the retrace handler
 * marks the span in which a child program has the terminal. The last test runs the machine on a
 * clock thread instead.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/host/backend.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/key_script.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"
#include "tests/support/file_text.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using k2test::read_file;

// A small screen: echoes every character typed, draws a bar per key, until ESC.
void echo_screen(k2::Context& ctx) {
    k2::graphics_display(ctx.machine, 1);
    int presses = 0;
    for (;;) {
        k2::KeyPress press = k2::read_key(ctx.machine);
        // The script in scripted_run taps no ESC, so there the loop relies on read_key reporting
        // scan 0x00 once the script has run out.
        if (press.scan == 0x00) return;
        if (press.ch >= 0x20) k2::console_write(ctx.machine, std::string(1, static_cast<char>(press.ch)));
        // Each key gets its own bar, four lines below the last and 40 pixels longer: the fourth
        // press (presses = 3) fills from 0,212 to 160,214 in colour 4. The colour runs from 1 to
        // 15 and starts over, so it is never 0.
        k2::fill_rect(ctx.machine, 0, 200 + presses * 4, 40 * (presses + 1), 202 + presses * 4, presses % 15 + 1);
        ++presses;
        k2::wait_frames(ctx.machine, 1);
    }
}

// Runs the screen under the script in a fresh directory; returns what the script wrote.
std::vector<std::string> scripted_run(const fs::path& dir, uint64_t& retraces) {
    // The folder must exist before the run, since the script writes its snapshots and the dump
    // there.
    fs::create_directories(dir);
    const std::string script =
        "wait 10\n"
        "type Hello, PC!\n"
        "snapshot " + (dir / "one.png").string() + "\n"
        "wait 3000\n"
        "tap RETURN\n"
        "press SHIFT\ntap A\nrelease SHIFT\n"
        "dump " + (dir / "one.txt").string() + "\n"
        "wait 400\n"
        "snapshot " + (dir / "two.png").string() + "\n";
    auto ctx = std::make_unique<k2::Context>();
    // The name "test" goes in with the text; the script must be in place before the screen asks
    // for its first key.
    ctx->machine.script = k2::parse_key_script(script, "test");
    k2::install_retrace_handler(ctx->machine);
    echo_screen(*ctx);
    retraces = ctx->machine.retraces;
    return {read_file(dir / "one.png"), read_file(dir / "one.txt"), read_file(dir / "two.png")};
}

TEST(ScriptedRun, SameScriptSameSnapshotsAndDumps) {
    const k2test::ScratchDir base;
    uint64_t first_retraces = 0, second_retraces = 0;
    auto first = scripted_run(base / "a", first_retraces);
    auto second = scripted_run(base / "b", second_retraces);
    // The script's own waits add up to 10 + 3000 + 400 = 3410 retraces.
    EXPECT_GE(first_retraces, 3400u);  // a minute of virtual time
    EXPECT_EQ(first_retraces, second_retraces);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
    // A PNG file starts with the byte 0x89, so the letters are at offset 1.
    EXPECT_EQ(first[0].substr(1, 3), "PNG");
    // RETURN is below 0x20 and is not echoed, so the A typed after it follows the greeting on the
    // same row.
    EXPECT_EQ(first[1].substr(0, first[1].find('\n')), "Hello, PC!A");
}

TEST(ScriptedRun, TheProgramGivesTheSameScreensForTheSameScript) {
    const k2test::ScratchDir base;
    std::vector<std::string> outputs[2];
    for (int run = 0; run < 2; ++run) {
        const std::string dir = base / std::to_string(run);
        fs::create_directories(dir);
        const std::string script = "wait 10\nsnapshot " + dir + "/a.png\ndump " + dir + "/a.txt\nwait 300\nsnapshot " + dir +
                                   "/b.png\n";
        const k2test::RunResult result =
            k2test::run_game({.environment = {"LANG=C.UTF-8"}, .keys = script, .timeout_seconds = 60});
        EXPECT_EQ(result.code, 0) << result.err;
        // The screens go in before the standard output, so index 0 is a.png in the check below.
        for (const char* name : {"a.png", "a.txt", "b.png"}) outputs[run].push_back(read_file(dir + "/" + name));
        outputs[run].push_back(result.out);
    }
    EXPECT_EQ(outputs[0][0].substr(1, 3), "PNG");  // taken while the start-up scrolls the screen clear
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(ScriptedRun, QuitEndsTheProgram) {
    auto ctx = std::make_unique<k2::Context>();
    // The tap after quit must never arrive: if read_key returned with it, the FAIL below would be
    // reached.
    ctx->machine.script = k2::parse_key_script("wait 5\nquit\ntap A\n", "test");
    try {
        k2::read_key(ctx->machine);
        FAIL() << "the script's quit did not end the program";
    } catch (const k2::ProgramExit& ending) {
        EXPECT_EQ(ending.code, 0);
    }
    // The wait costs exactly its five retraces, and quit adds none.
    EXPECT_EQ(ctx->machine.retraces, 5u);
}

TEST(Signals, StopSignalCountsAsEscHeld) {
    auto ctx = std::make_unique<k2::Context>();
    k2::open_platform(ctx->machine);  // headless: the tests run with KORVEL2_VIDEO=none
    ctx->machine.script = k2::parse_key_script("wait 100000\ntap A\n", "test");
    // The platform has to be open by now, as the default action of SIGTERM would end the test
    // program itself.
    std::raise(SIGTERM);
    EXPECT_EQ(k2::read_command_key(ctx->machine), 'Q');
    // The script's next key is 100000 retraces away, so a small count shows that the signal cut
    // the wait short.
    EXPECT_LT(ctx->machine.retraces, 10u);
    k2::close_platform(ctx->machine);
}

TEST(Signals, AnInterruptWhileAChildProgramRanIsTheChilds) {
    auto ctx = std::make_unique<k2::Context>();
    k2::open_platform(ctx->machine);
    ctx->machine.script = k2::parse_key_script("wait 20\ntap A\n", "test");
    k2::remove_retrace_handler(ctx->machine);  // a child program runs on the terminal
    // Raised between removal and reinstallation, this one is dropped, and the first key read is
    // the script's A. The second SIGINT comes with the handler in place and reads as Q.
    std::raise(SIGINT);
    k2::install_retrace_handler(ctx->machine);
    EXPECT_EQ(k2::read_command_key(ctx->machine), 'A');
    std::raise(SIGINT);
    EXPECT_EQ(k2::read_command_key(ctx->machine), 'Q');
    k2::close_platform(ctx->machine);
}

// Headless without a key script a poll has nothing else to do: a stop signal must still count,
// each time one comes, unless it came while a child program had the terminal.
TEST(Signals, APollWithNothingElseToDoSeesEachStopSignal) {
    struct Case { int signal; bool child_ran; bool escape; };
    const Case cases[] = {
        {SIGTERM, false, true},
        {SIGINT, false, true},
        {SIGINT, true, false},   // the child's
        {SIGTERM, true, true},   // a SIGTERM is never the child's
    };
    for (const Case& c : cases) {
        auto ctx = std::make_unique<k2::Context>();
        k2::open_platform(ctx->machine);
        k2::install_retrace_handler(ctx->machine);
        k2::poll_host(ctx->machine);
        ASSERT_FALSE(k2::host_needs_poll(ctx->machine));  // this test is about the poll's quick path
        if (c.child_ran) k2::remove_retrace_handler(ctx->machine);
        std::raise(c.signal);
        if (c.child_ran) k2::install_retrace_handler(ctx->machine);
        k2::poll_host(ctx->machine);
        // The second poll finds no new signal and must not undo what the first one set.
        k2::poll_host(ctx->machine);
        EXPECT_EQ(ctx->machine.keys.escape_forced, c.escape) << c.signal << c.child_ran;
        // After the child's SIGINT the flag is still clear, so that case shows that ignoring one
        // interrupt does not switch off the next.
        std::raise(SIGINT);  // a later one counts in every case
        k2::poll_host(ctx->machine);
        EXPECT_TRUE(ctx->machine.keys.escape_forced) << c.signal << c.child_ran;
        k2::close_platform(ctx->machine);
    }
}

TEST(RealClock, TicksOnItsOwnThreadAndRaisesItsFaultOnTheProgramsThread) {
    auto ctx = std::make_unique<k2::Context>();
    ctx->machine.record_beeps = true;
    k2::start_real_clock(ctx->machine);
    ctx->settings.touch_sound = 4;
    k2::install_retrace_handler(ctx->machine);
    ctx->machine.touch_strength = 100;
    k2::wait_frames(ctx->machine, 4);
    // At least, not exactly, four: the clock thread goes on ticking while this thread wakes up and
    // checks.
    EXPECT_GE(ctx->machine.tick_count, 4);
    EXPECT_EQ(ctx->machine.touch_strength, 0);
    {
        // The clock thread is still running, so the log is read under its lock, which the block
        // gives back before the next wait.
        std::lock_guard<std::mutex> hold(ctx->machine.beep_log_lock);
        ASSERT_FALSE(ctx->machine.beep_log.empty());
        EXPECT_EQ(ctx->machine.beep_log.front().frequency, 50);
    }
    ctx->settings.touch_sound = 9;
    testing::internal::CaptureStderr();
    // The tick rejects the setting 9 on the clock thread, where an escaping exception would end
    // the process. It has to surface from wait_frames here instead, with the setting named on the
    // error stream.
    EXPECT_THROW(k2::wait_frames(ctx->machine, 4), k2::ProgramExit);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("touch_sound"), std::string::npos);
    // The thread works on ctx->machine, so it must be stopped before ctx goes out of scope.
    k2::stop_real_clock(ctx->machine);
}

}  // namespace
