#include "ui/launch.hpp"

#include "datafile_offsets.hpp"
#include "platform/dos/child_process.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/palette.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "settings/command_strings.hpp"
#include "shell/context.hpp"
#include "ui/file_moves.hpp"
#include "ui/options.hpp"
#include "ui/selection_screen_draw.hpp"
#include "ui/sides.hpp"
#include "ui/status_panel.hpp"

namespace k2 {

namespace {

constexpr int16_t kBackgroundLeave = 4;   // back_ground: what the graphics screen holds stays

bool leave_background(const Context& ctx) { return ctx.settings.back_ground == kBackgroundLeave; }

// The key legend of the column that has the cursor, or the main menu.
void draw_column_in_use(Context& ctx) {
    const SelectionState& selection = ctx.selection;
    if (selection.screen_state == ScreenState::main_menu) draw_main_menu(ctx, 0, kListRows);
    else if (selection.menu_item == 3) draw_key_legend(ctx, 0, kListRows, LegendMode::options);
    else draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
}

}  // namespace

std::string expand_file_macro(std::string_view command_template) {
    std::string out;
    for (size_t i = 0; i < command_template.size(); ++i) {
        const char c = command_template[i];
        if (c != '$') {
            out += c;
            continue;
        }
        if (++i == command_template.size()) break;  // a final "$" is dropped
        const char next = command_template[i];
        if (next == 'f' || next == 'F') append_variable_reference(out, kFileVariable);
        else out += next;
    }
    return out;
}

void launch_on_selected(Context& ctx, const std::optional<std::string>& command_template) {
    const int side = ctx.selection.cur_side;
    const SideState& state = ctx.selection.sides[side];
    if (state.drive == 0 || state.selected == 0 || selected_is_directory(ctx, side)) return;
    if (!command_template || command_template->empty()) return;
    clear_screen(ctx.machine);
    remember_selected_names(ctx);
    // The host path travels in the child's environment: no character of a file name can change
    // what the command does.
    const std::string dos_path = selected_program_path(ctx, side);
    const std::string host_path = to_host_path(ctx.files, dos_path).value_or(dos_path);
    run_child(ctx, expand_file_macro(sjis_to_host(*command_template)), {{kFileVariable, host_path}});
    restore_selected_names(ctx);
    draw_file_list(ctx);
    show_status(ctx);
    draw_drive_column(ctx, true);
    draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
}

void shell_escape(Context& ctx) {
    graphics_display(ctx.machine, 0);
    clear_screen(ctx.machine);
    if (key_held(ctx.machine, 14, 0)) {  // SHIFT with H: the screen the shell leaves becomes the background
        ctx.settings.back_ground = kBackgroundLeave;
        clear_page(ctx.machine, 0);
        free_store(ctx.machine, 0);
        vram_copy(ctx.machine, 0);
    }
    host_write(HostStream::error, fatal_text(FatalText::shell_return) + "\n");  // before the interactive shell
    run_child(ctx, "");
    draw_drive_column(ctx, false);
    draw_column_in_use(ctx);
}

void run_child(Context& ctx, const std::string& command, const std::vector<ChildVariable>& variables) {
    // Before: both pages cleared, the stored background kept when it is to stay, the console's
    // own characters and cursor back. The host has no Ctrl-Break state or function-key
    // definitions to put aside.
    set_pages(ctx.machine, 1, 0);
    clear_page(ctx.machine, 0);
    set_pages(ctx.machine, 0, 0);
    clear_page(ctx.machine, 0);
    if (leave_background(ctx)) restore_vram(ctx.machine, 0);
    free_store(ctx.machine, 0);
    restore_user_chars(ctx.machine);
    cursor(ctx.machine, true);
    graphics_display(ctx.machine, 0);
    console_write(ctx.machine, "\x1b[0m");
    run_commands(ctx, ctx.settings.before_shell);
    remove_retrace_handler(ctx.machine);

    if (command.empty()) run_interactive_shell();
    else run_shell_command(command, variables);
    forget_listings(ctx.files);  // the child may have changed any directory

    // After: the handler and the graphics back, what the child left kept as the background when
    // it is to stay, the selection-screen picture painted again.
    graphics_display(ctx.machine, 0);
    install_retrace_handler(ctx.machine);
    run_commands(ctx, ctx.settings.after_shell);
    set_graphics_mode(ctx.machine);
    set_palette_mode(ctx.machine);
    set_pages(ctx.machine, 0, 0);
    if (leave_background(ctx)) vram_copy(ctx.machine, 0);
    ctx.selection.background_dirty = true;
    clear_screen(ctx.machine);
    load_font(ctx.machine, ctx.files);
    set_palette_level(ctx.machine, 15);
    load_g_data(ctx.machine, ctx.files, kSectionOffsets[static_cast<size_t>(Section::set)]);
    graphics_display(ctx.machine, 1);
    text_display(ctx.machine, true);
    cursor(ctx.machine, false);
}

}  // namespace k2
