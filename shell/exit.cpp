#include "shell/exit.hpp"

#include <new>
#include <string>

#include "platform/dos/child_process.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/platform.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

// The orderly exit's own steps, before the quick ones.
void orderly_steps(Context& ctx, int code) {
    graphics_display(ctx.machine, 0);
    if (code == 0) clear_screen(ctx.machine);
    host_write(HostStream::error, banner());
    set_pages(ctx.machine, 1, 0);
    clear_page(ctx.machine, 0);
    // The screen as the program found it goes back, unless a picture of this run covered it.
    if (!ctx.machine.picture_drawn && ctx.machine.store[0]) restore_vram(ctx.machine, 0);
    else clear_page(ctx.machine, 0);
}

// The quick exit's steps, before the exit routine.
void quick_steps(Context& ctx) {
    set_pages(ctx.machine, 0, 0);
    if (!ctx.settings.show_memory) restore_user_chars(ctx.machine);
    if (ctx.exit_state.exit_commands_armed) {
        ctx.exit_state.exit_commands_armed = false;  // never twice, even if an ending interrupts them
        run_commands(ctx, ctx.settings.exit_commands);
    }
    ctx.exit_state.running = false;
    // The model has no BIOS work area to give back.
}

// Runs one step of an exit path; an ending thrown inside it does not stop the path.
template <typename Step>
void guarded(Step step) {
    try {
        step();
    } catch (const ProgramExit&) {
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

int finish_program(Context& ctx, const ProgramExit& ending) {
    if (ending.path == ExitPath::orderly) guarded([&] { orderly_steps(ctx, ending.code); });
    guarded([&] { quick_steps(ctx); });
    guarded([&] { exit_routine(ctx); });
    return ending.code;
}

void exit_routine(Context& ctx) {
    remove_retrace_handler(ctx.machine);
    // Ctrl-Break checking is the platform's: nothing was taken over.
    text_display(ctx.machine, true);
    flush_keys(ctx.machine);
    cursor(ctx.machine, true);
    if (ctx.exit_state.function_key_row_shown) show_function_key_row(ctx.machine);
    set_pages(ctx.machine, 0, 0);
    if (ctx.exit_state.running) {
        host_write(HostStream::error, fatal_text(FatalText::abnormal_end));
    }
    console_write(ctx.machine, "\x1b[0m");
    close_platform(ctx.machine);
}

void check_resident(Context& ctx) {
    (void)ctx;
    if (resident_marker_present()) fatal_error({fatal_text(FatalText::already_resident)});
}

}  // namespace k2
