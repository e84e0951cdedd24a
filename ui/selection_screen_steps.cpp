/*
 * Runs the keyboard loops of the selection screen, one each for the main menu, the file list and
 * the drive column. A step ends by setting screen_state or one of the request fields in
 * ctx.selection and returning, so what comes next is decided from those fields. The menu item and
 * the browsed side are tied by cur_side = 2 - menu_item; the two list steps apply it on entry and
 * the Tab key preserves it. There is one file list for both sides, so a change of side or drive
 * has to rebuild it before it is drawn again.
 */
#include "ui/selection_screen_steps.hpp"

#include <algorithm>

#include "platform/machine/keyboard.hpp"
#include "shell/context.hpp"
#include "ui/dialogs.hpp"
#include "ui/file_moves.hpp"
#include "ui/help.hpp"
#include "ui/launch.hpp"
#include "ui/options.hpp"
#include "ui/selection_screen_draw.hpp"
#include "ui/sides.hpp"
#include "ui/status_panel.hpp"

namespace k2 {

namespace {

constexpr int kMenuItemCount = 5;
constexpr int kPage = 12;                      // entries ROLL UP and ROLL DOWN move
constexpr char kKeyMainThree = static_cast<char>(0xB1);  // 3 of the main keyboard
constexpr int8_t kOptionsItem = 3;
constexpr int kRootRow = 10;                   // the legend row of the backslash key

// SHIFT is group 14 bit 0, CTRL group 14 bit 4.
bool shift_held(Context& ctx) { return key_held(ctx.machine, 14, 0); }
bool ctrl_held(Context& ctx) { return key_held(ctx.machine, 14, 4); }

SideState& current_side(Context& ctx) { return ctx.selection.sides[ctx.selection.cur_side]; }
bool on_builtins(Context& ctx) { return current_side(ctx).drive == 0; }
// Gives 0 when the list holds nothing but "*Human*"; callers add 1 to get the entry count.
int last_entry(Context& ctx) { return static_cast<int>(ctx.selection.file_list.entries.size()) - 1; }

void help(Context& ctx) {
    show_help(ctx);
    wait_release(ctx.machine, 10);
}

// Shows the side of menu item 1 or 2 in the list window without entering it.
void preview_side(Context& ctx) {
    // Item 1 gives side 1, the left player, and item 2 gives side 0, the right player. This has to
    // precede get_file_names, because the list is that of cur_side.
    ctx.selection.cur_side = 2 - ctx.selection.menu_item;
    get_file_names(ctx);
    draw_file_list(ctx);
    draw_drive_column(ctx, true);
}

// Acts on the menu item under the cursor and the key that brought it there (0: none). True when
// the step is over.
bool act_on_menu_item(Context& ctx, char last) {
    SelectionState& selection = ctx.selection;
    switch (selection.menu_item) {
        case 0:
            clear_list_window(ctx);
            // Only the space bar starts the match; any other key that leaves the cursor on this
            // item just clears the list window and redraws the drive column.
            if (last == ' ') {
                selection.start_request = true;
                return true;
            }
            draw_drive_column(ctx, false);
            break;
        case 1:
        case 2:
            // Right or space enters the list and left enters the drive column. Anything else,
            // including 0 on entry and the key that moved the cursor here, only previews the side,
            // which also loads the list that the next step draws.
            if (last == '6' || last == ' ') selection.screen_state = ScreenState::filer;
            else if (last == '4') selection.screen_state = ScreenState::drive_column;
            else preview_side(ctx);
            break;
        case 3:
            if (last == '6' || last == '4' || last == ' ') {
                selection.screen_state = ScreenState::filer;
            } else {
                show_options(ctx, -1);
                draw_drive_column(ctx, false);
            }
            break;
        default:
            clear_list_window(ctx);
            draw_drive_column(ctx, false);
            if (last == ' ') {
                selection.quit_request = true;
                return true;
            }
            break;
    }
    // An unchanged state means the key only moved the cursor or refreshed the windows, so the menu
    // loop goes on. Otherwise the menu gives way to the key legend, the reverse of what
    // back_to_menu does.
    if (selection.screen_state == ScreenState::main_menu) return false;
    menu_to_legend(ctx);
    return true;
}

// The legend's "\ :Root" or "\ :Current" row, which a move between directories can change.
void draw_root_row(Context& ctx) { draw_key_legend(ctx, kRootRow, kRootRow + 1, LegendMode::filer); }

void back_to_menu(Context& ctx) {
    ctx.selection.screen_state = ScreenState::main_menu;
    legend_to_menu(ctx);
}

}  // namespace

// The main menu passes redraw as false because its next call of act_on_menu_item decides anew what
// the list window shows.
void exchange_sides_on_screen(Context& ctx, bool redraw) {
    exchange_sides(ctx);
    if (redraw) draw_file_list(ctx);
    draw_drive_column(ctx, true);
}

void copy_other_side_on_screen(Context& ctx, bool redraw) {
    copy_other_side(ctx);
    if (redraw) draw_file_list(ctx);
    draw_drive_column(ctx, true);
}

// Each key takes effect in two stages: the switch moves the cursor or makes a request, then the
// next pass hands the same key to act_on_menu_item for the item now under the cursor. If "2" moves
// the cursor to item 1, for example, that pass previews side 1.
void main_menu_step(Context& ctx) {
    SelectionState& selection = ctx.selection;
    draw_main_menu(ctx, 0, kListRows);
    // Starting from 0 shows the item under the cursor without acting on it, so the space that left
    // the file list cannot also start the match.
    char last = 0;
    for (;;) {
        if (act_on_menu_item(ctx, last)) return;
        draw_main_menu(ctx, 0, kListRows);
        const char key = read_command_key(ctx.machine);
        switch (key) {
            case '8':
            case 'D': selection.menu_item = cursor_up(ctx, selection.menu_item, kMenuItemCount); break;
            case '2':
            case 'U': selection.menu_item = cursor_down(ctx, selection.menu_item, kMenuItemCount); break;
            case 'O':
            case kKeyMainThree: selection.options_request = kOptionsItem; return;
            case '?': help(ctx); break;
            case 'C':
                // If the cursor is on item 1 or 2, the preview on the next pass sets cur_side back
                // to match the item.
                selection.cur_side = 0;
                exchange_sides_on_screen(ctx, false);
                break;
            case 'Q': selection.quit_request = true; return;
            case 'H':
                shell_escape(ctx);
                refresh_both_sides(ctx);
                break;
            case 'X': selection.start_request = true; return;
            default: break;
        }
        last = key;
    }
}

// Expects file_list to hold this side's entries already, since nothing here rebuilds it before the
// first draw.
void filer_step(Context& ctx) {
    SelectionState& selection = ctx.selection;
    selection.cur_side = 2 - selection.menu_item;
    draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
    draw_drive_column(ctx, true);
    for (;;) {
        draw_file_list(ctx);
        // Besides drawing the panel, this copies the selected entry's name into the player record.
        // The space key below depends on it, because selected_is_directory looks at that record
        // and not at the list.
        show_status(ctx);
        const char key = read_command_key(ctx.machine);
        // Bound again on each pass, as Tab in common_key can switch cur_side and the reference
        // must follow the side being browsed.
        int16_t& selected = current_side(ctx).selected;
        const int count = last_entry(ctx) + 1;
        switch (key) {
            case ' ':
                // Space opens a directory, starts the editor when SHIFT is down, and otherwise
                // accepts the entry. Accepting puts the menu cursor on item 0, so a second space
                // starts the match.
                if (selected_is_directory(ctx, selection.cur_side)) {
                    child(ctx);
                    draw_root_row(ctx);
                } else if (shift_held(ctx)) {
                    launch_on_selected(ctx, ctx.settings.editor);
                } else {
                    selection.menu_item = 0;
                    back_to_menu(ctx);
                    return;
                }
                break;
            case '2': selected = static_cast<int16_t>(ctrl_held(ctx) ? count - 1 : cursor_down(ctx, selected, count)); break;
            case '8': selected = static_cast<int16_t>(ctrl_held(ctx) ? 0 : cursor_up(ctx, selected, count)); break;
            // Stops at the last entry: with 30 entries and 25 selected, min(37, 29) gives 29. CTRL
            // jumps straight to the end.
            case 'U': selected = static_cast<int16_t>(ctrl_held(ctx) ? count - 1 : std::min(selected + kPage, count - 1)); break;
            // Stops at "*Human*": from entry 5, max(-7, 0) gives 0.
            case 'D': selected = static_cast<int16_t>(ctrl_held(ctx) ? 0 : std::max(selected - kPage, 0)); break;
            case '4': back_to_menu(ctx); return;
            case '6': selection.screen_state = ScreenState::drive_column; return;
            case 'V': launch_on_selected(ctx, ctx.settings.view); break;
            case 'E': launch_on_selected(ctx, shift_held(ctx) ? ctx.settings.view : ctx.settings.editor); break;
            default:
                if (common_key(ctx, key)) return;
                // A drive, a directory or sides exchanged change what the legend offers.
                draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
                break;
        }
    }
}

// Draws at the top of the loop, so the effect of a key appears on the following pass, after the
// list has been rebuilt at the bottom.
void drive_column_step(Context& ctx) {
    SelectionState& selection = ctx.selection;
    selection.cur_side = 2 - selection.menu_item;
    for (;;) {
        draw_file_list(ctx);
        draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
        draw_drive_column(ctx, true);
        const char key = read_command_key(ctx.machine);
        switch (key) {
            case ' ':
            case '4': selection.screen_state = ScreenState::filer; return;
            case '6': back_to_menu(ctx); return;
            case '2':
            case 'U': step_drive(ctx, 1); break;
            case '8':
            case 'D': step_drive(ctx, -1); break;
            default:
                if (common_key(ctx, key)) return;
                break;
        }
        // Whatever the key did, the browsed side starts again on "*Human*" of its drive.
        get_file_names(ctx);
        current_side(ctx).selected = 0;
        // Comes after the reset so that the player record describes entry 0 and not a name from
        // the list just replaced.
        show_status(ctx);
    }
}

// Returns true only for the options, quit and start keys, which set a request and leave
// screen_state alone. Unknown keys return false and change nothing.
bool common_key(Context& ctx, char key) {
    SelectionState& selection = ctx.selection;
    switch (key) {
        case '\t':
            // Both values change together: side 1 with item 1 becomes side 0 with item 2. If
            // menu_item kept its value, the next entry into a list step would go back to the old
            // side.
            selection.cur_side = 1 - selection.cur_side;
            selection.menu_item = 2 - selection.cur_side;
            get_file_names(ctx);
            draw_file_list(ctx);
            draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
            draw_drive_column(ctx, true);
            return false;
        case '?': help(ctx); return false;
        case '@': copy_other_side_on_screen(ctx, true); return false;
        case 'A':
            // Drive 0 lists the built-in opponents, not files, so the mask, sort and tree keys do
            // nothing there.
            if (!on_builtins(ctx)) toggle_file_mask(ctx);
            return false;
        case 'C': exchange_sides_on_screen(ctx, true); return false;
        case 'F':
            if (!on_builtins(ctx)) edit_file_mask(ctx);
            return false;
        case 'G':
            // Cycles through 0, 1, 2, 3 and back to 0.
            ctx.settings.use_capial_or_small = static_cast<int16_t>((ctx.settings.use_capial_or_small + 1) % 4);
            draw_file_list(ctx);
            return false;
        case 'H':
            // The names are kept because an index may point to a different entry once the lists
            // have been rebuilt after the shell.
            remember_selected_names(ctx);
            shell_escape(ctx);
            restore_selected_names(ctx);
            return false;
        case 'L': prompt_drive(ctx); return false;
        case 'O':
        case kKeyMainThree: selection.options_request = kOptionsItem; return true;
        case 'Q': selection.quit_request = true; return true;
        case 'S':
            if (!on_builtins(ctx)) choose_sort_option(ctx);
            return false;
        case 'T':
            if (!on_builtins(ctx)) show_directory_tree(ctx);
            return false;
        case 'X': selection.start_request = true; return true;
        case '\\':
            toggle_root_current(ctx);
            draw_file_list(ctx);
            draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
            return false;
        case 'b':
            go_parent(ctx);
            draw_file_list(ctx);
            return false;
        default: return false;
    }
}

}  // namespace k2
