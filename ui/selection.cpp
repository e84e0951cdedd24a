/*
 * Prepares the choosing of players and turns the result into loaded programs. Start-up sizes the
 * shared file list and makes the first choices; each round then resets the menu state and fills
 * both panels, passing the side through cur_side. The hand-over reads each side's selected and
 * drive to tell a human, a built-in opponent and a program on disk apart. The background_dirty
 * flag raised at start-up stays up until a hand-over clears it.
 */
#include "ui/selection.hpp"

#include <optional>
#include <string>

#include "datafile_offsets.hpp"
#include "kordal/loader.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"
#include "ui/builtin_program.hpp"
#include "ui/file_moves.hpp"
#include "ui/first_choice.hpp"
#include "ui/sides.hpp"
#include "ui/status_panel.hpp"

namespace k2 {

namespace {

constexpr int kWhite = 15;
constexpr int16_t kBackgroundLeave = 4;  // back_ground: the screen as the program found it

}  // namespace

void init_player_selection(Context& ctx) {
    text_display(ctx.machine, true);
    ctx.selection.background_dirty = true;
    init_sides(ctx);
    ctx.selection.file_list.capacity = ctx.settings.recognizable_dir;
    // Room for the full capacity is taken once, so filling the list up to its limit need not
    // reallocate.
    ctx.selection.file_list.entries.reserve(static_cast<size_t>(ctx.settings.recognizable_dir));
    make_first_choices(ctx);
}

void begin_selection_round(Context& ctx) {
    SelectionState& selection = ctx.selection;
    clear_screen(ctx.machine);
    set_pages(ctx.machine, 0, 0);
    selection.screen_state = ScreenState::main_menu;
    selection.menu_item = 0;
    text_display(ctx.machine, true);
    // Under sudden_exec this load is skipped; show_status clears the text of its panels under the
    // same setting.
    if (!ctx.settings.sudden_exec) load_g_data(ctx.machine, ctx.files, kSectionOffsets[static_cast<size_t>(Section::set)]);
    graphics_display(ctx.machine, 1);
    // cur_side must be set before the two calls, which take no side of their own. The loop ends
    // with cur_side at 1, the left player.
    for (int side : {0, 1}) {
        selection.cur_side = side;
        get_file_names(ctx);
        show_status(ctx);
    }
    // From here on the screen is the player's: a choice is where the cursor puts it.
    for (SideState& side : selection.sides) side.follows_named = false;
    selection.start_request = false;
    selection.quit_request = false;
    wait_release(ctx.machine, 10);
}

void hand_over_players(Context& ctx) {
    set_text_colour(ctx.machine, kWhite);
    clear_screen(ctx.machine);
    for (int side : {0, 1}) {
        const SideState& state = ctx.selection.sides[side];
        // Entry 0 of either kind of list stands for the human, so there is no program to load.
        if (state.selected == 0) {
            ctx.players[side].is_human = true;
            continue;
        }
        ctx.players[side].is_human = false;
        if (state.drive == 0) {
            // Opponents count from 0 but their entries from 1: entry 5 gives stage 4. With two
            // built-in opponents, side 1's stage is written last.
            ctx.campaign_stage = static_cast<uint8_t>(state.selected - 1);
            load_builtin_program(ctx, side);
        } else {
            // The loader reads host files: give it the host path the DOS path names.
            const std::string path = selected_program_path(ctx, side);
            // When no host path results, the DOS path itself goes to the loader.
            load_program(ctx, side, to_host_path(ctx.files, path).value_or(path));
        }
    }
    if (ctx.selection.background_dirty && ctx.settings.back_ground != kBackgroundLeave) {
        free_store(ctx.machine, 0);
        show_background(ctx.machine, ctx.files, ctx.settings.back_ground);
        vram_copy(ctx.machine, 0);
    }
    // Cleared even when back_ground is 4 and nothing was drawn.
    ctx.selection.background_dirty = false;
}

}  // namespace k2
