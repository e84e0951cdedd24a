// The confrontation mode's loop of choosing and playing.
#include "kordal/loader.hpp"
#include "match/rules.hpp"
#include "platform/host/ending.hpp"
#include "platform/machine/keyboard.hpp"
#include "shell/context.hpp"
#include "ui/options.hpp"
#include "ui/selection.hpp"
#include "ui/selection_screen_steps.hpp"
#include "ui/sides.hpp"

namespace k2 {

namespace {

// One step of the column with the cursor.
void run_screen_step(Context& ctx) {
    switch (ctx.selection.screen_state) {
        case ScreenState::main_menu: main_menu_step(ctx); break;
        case ScreenState::filer:
            // The filer state serves two screens, and menu_item tells them apart: item 3 is the
            // options, any other the file list.
            if (ctx.selection.menu_item == 3) options_step(ctx);
            else filer_step(ctx);
            break;
        case ScreenState::drive_column: drive_column_step(ctx); break;
    }
}

}  // namespace

// Returns only on a quit request. With sudden_exec on, the inner loop is skipped, so the match is
// played at once and orderly_exit follows it.
void selection_screen(Context& ctx) {
    SelectionState& selection = ctx.selection;
    selection.cur_side = 0;
    for (;;) {
        begin_selection_round(ctx);
        while (!ctx.settings.sudden_exec && !selection.start_request) {
            // Reset before each step, so a positive value afterwards is a menu item this very step
            // asked to open.
            selection.options_request = -1;
            run_screen_step(ctx);
            // Tested before anything else, so a quit never leads to a hand-over.
            if (selection.quit_request) return;
            // A match never starts with a directory chosen.
            if (selected_is_directory(ctx, 0) || selected_is_directory(ctx, 1)) selection.start_request = false;
            if (selection.options_request > 0) {
                selection.menu_item = selection.options_request;
                selection.screen_state = ScreenState::filer;
            }
        }
        hand_over_players(ctx);
        play_match(ctx);
        free_programs(ctx);
        // Keys left over from the match would otherwise act on the next round's menu.
        flush_keys(ctx.machine);
        if (ctx.settings.sudden_exec) orderly_exit(0);
    }
}

}  // namespace k2
