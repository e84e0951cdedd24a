// The endings: the exit path main runs, the exit commands, the resident check.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos/child_process.hpp"
#include "platform/host/platform.hpp"
#include "shell/exit.hpp"
#include "tests/shell/test_support.hpp"

namespace {

using k2test::read_file;

// Gives each test a fresh directory and context, with an exit command that adds one line to the
// log, so the log tells how many times the commands ran.
class Ending : public testing::Test {
protected:
    k2test::ScratchDir dir;
    k2::Context ctx;
    std::string log = dir / "log";

    void SetUp() override { ctx.settings.exit_commands = "echo exit >> " + log; }

    // finish_program returns the code here instead of ending the process, so one test can go
    // through several endings. Googletest allows one stderr capture at a time, so a caller must
    // not have its own open.
    std::string finish(int code, k2::ExitPath path) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(k2::finish_program(ctx, {code, path}), code);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(Ending, RunsExitCommandsOnlyOnceStartCommandsHaveRun) {
    ctx.exit_state.running = true;
    finish(2, k2::ExitPath::orderly);
    EXPECT_EQ(read_file(log), "");
    // Context and log are those of the first ending, so the single line expected below proves that
    // the unarmed one added nothing. The quick path runs the commands too.
    ctx.exit_state.exit_commands_armed = true;
    finish(1, k2::ExitPath::quick);
    EXPECT_EQ(read_file(log), "exit\n");
}

TEST_F(Ending, TheOrderlyExitPrintsTheBannerAndNeitherExitApologises) {
    ctx.exit_state.running = true;
    std::string orderly = finish(0, k2::ExitPath::orderly);
    EXPECT_EQ(orderly, k2::banner());
    // Set again so that the second ending also starts from a running program.
    ctx.exit_state.running = true;
    EXPECT_EQ(finish(0, k2::ExitPath::quick), "");
    EXPECT_FALSE(ctx.exit_state.running);
}

TEST_F(Ending, TheExitRoutineAloneApologisesWhileTheProgramRuns) {
    ctx.exit_state.running = true;
    testing::internal::CaptureStderr();
    k2::exit_routine(ctx);
    std::string err = testing::internal::GetCapturedStderr();
    // Searching at position 0 only tests the beginning; other text may follow the apology.
    EXPECT_EQ(err.rfind("\nすいません。プログラムが異常終了しました。\n", 0), 0u) << err;
    ctx.exit_state.running = false;
    testing::internal::CaptureStderr();
    k2::exit_routine(ctx);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FatalError, ShiftJisPartsReachTheTerminalConverted) {
    testing::internal::CaptureStderr();
    k2::ProgramExit ending =
        k2test::ending_of([] { k2::fatal_error({"<KORVEL2.dat / ", "c32> ", "\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7\x81\x42"}); });
    EXPECT_EQ(ending.code, 2);
    EXPECT_EQ(ending.path, k2::ExitPath::orderly);
    // The parts are joined with nothing between them; the ASCII ones come out unchanged and the
    // Shift JIS bytes as UTF-8.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nThe program was terminated because of lack of memory or the following reason. \n"
              "*** <KORVEL2.dat / c32> が異常です。 *** \n");
}

TEST(CheckResident, RefusesACopyStartedFromAChildOfAnother) {
    k2::Context ctx;
    ::unsetenv(k2::kResidentVariable);
    // With the variable unset the check has to return, since this call is not wrapped in
    // ending_of.
    k2::check_resident(ctx);
    ::setenv(k2::kResidentVariable, "1234", 1);
    testing::internal::CaptureStderr();
    // The variable is removed straight after this call, before the checks, so that no later test
    // or child process inherits it.
    k2::ProgramExit ending = k2test::ending_of([&] { k2::check_resident(ctx); });
    ::unsetenv(k2::kResidentVariable);
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("*** 既にメモリ上に KORVEL2 がいます *** \n"), std::string::npos);
}

}  // namespace

namespace {

TEST(ExitPaths, PutTheUserCharactersBackUnlessShowMemoryIsOn) {
    for (bool show_memory : {false, true}) {
        k2::Context ctx;
        k2::CharPattern original{}, game{};
        original.fill(0x11);
        game.fill(0xEE);
        uint16_t code = k2::game_font_slot_code(0);
        k2::define_user_char(ctx.machine, code, original);
        // Has to stand between the two definitions: the saved copy then holds the 0x11 pattern,
        // and the 0xEE one is what the exit replaces.
        k2::save_user_chars(ctx.machine);
        k2::define_user_char(ctx.machine, code, game);
        ctx.settings.show_memory = show_memory;
        testing::internal::CaptureStderr();
        k2::finish_program(ctx, {0, k2::ExitPath::quick});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(*k2::user_char(ctx.machine, code), show_memory ? game : original) << show_memory;
    }
}

TEST(ExitPaths, TheOrderlyExitPutsTheScreenAsFoundBackUnlessAPictureCoveredIt) {
    for (bool picture : {false, true}) {
        k2::Context ctx;
        k2::set_pages(ctx.machine, 0, 0);
        k2::plot(ctx.machine, 5, 7, 9);
        k2::vram_copy(ctx.machine, 0);  // the screen as the program found it
        // The plotted pixel had colour 9 when the copy was made and now has 3, so its value after
        // the exit tells whether the copy was put back.
        k2::clear_page(ctx.machine, 3);
        ctx.machine.picture_drawn = picture;
        testing::internal::CaptureStderr();
        k2::finish_program(ctx, {2, k2::ExitPath::orderly});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(k2::pixel_at(ctx.machine, 0, 5, 7), picture ? 3 : 9) << picture;
        EXPECT_EQ(k2::pixel_at(ctx.machine, 1, 5, 7), 0);
        EXPECT_EQ(ctx.machine.display_page, 0);
        EXPECT_EQ(ctx.machine.draw_page, 0);
        EXPECT_FALSE(ctx.machine.graphics_shown);
    }
}

TEST(ExitPaths, TheExitRoutineGivesTheConsoleBack) {
    k2::Context ctx;
    k2::install_retrace_handler(ctx.machine);
    // Marks the row as one that was visible before the game hid it, so the exit is expected to
    // show it again.
    ctx.exit_state.function_key_row_shown = true;
    k2::text_display(ctx.machine, true);  // hides the function-key row
    k2::cursor(ctx.machine, false);
    k2::finish_program(ctx, {0, k2::ExitPath::quick});
    EXPECT_FALSE(ctx.machine.handler_installed);
    EXPECT_TRUE(ctx.machine.console.cursor_shown);
    EXPECT_TRUE(k2::function_key_row_shown(ctx.machine));
    EXPECT_TRUE(ctx.machine.text_shown);
}

}  // namespace
