#include "shell/startup.hpp"

#include <cstdio>

#include "match/physics.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/dos/host_memory.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/platform.hpp"
#include "settings/command_line.hpp"
#include "settings/config.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "ui/best_list.hpp"
#include "ui/campaign.hpp"
#include "ui/match_table.hpp"
#include "ui/selection.hpp"
#include "ui/title.hpp"

namespace k2 {
namespace {

constexpr int16_t kBackgroundLeave = 4;

// The model is a normal-resolution PC-9801 (640 x 400 graphics); a high-resolution machine
// would show 1120 x 750.
bool high_resolution_mode(const Context&) { return kScreenWidth > 640; }

// The machine as a game takes it over: the palette and the displays set, the function-key row
// noted for the exit, the retrace handler in. Drives are probed through the drive map, so there
// is no critical-error handler to install; Ctrl-Break is the platform's (SIGINT and SIGTERM count
// as ESC held), and the model has no BIOS work area to take over.
void take_over_the_machine(Context& ctx) {
    ctx.exit_state.exit_commands_armed = false;
    set_palette_entry(ctx.machine, 0, 0, 0, 0);
    graphics_display(ctx.machine, 0);
    ctx.exit_state.function_key_row_shown = function_key_row_shown(ctx.machine);
    text_display(ctx.machine, true);
    ctx.machine.picture_drawn = false;
    install_retrace_handler(ctx.machine);
    ctx.exit_state.running = true;
}

// The settings: the defaults, then the configuration file (the one the command line names, if
// it names one), then the command line.
void read_settings(Context& ctx, const std::vector<std::string>& arguments) {
    apply_defaults(ctx);
    find_config_option(ctx, arguments);
    read_config_file(ctx);
    apply_command_line(ctx, arguments);
}

// The start commands, once this copy is known not to be one of our children's: a copy started
// from a child refuses before its own start commands run, so no configuration makes copies start
// copies. From here on an ending runs the exit commands.
void run_start_commands(Context& ctx) {
    check_resident(ctx);
    run_commands(ctx, ctx.settings.start_commands);
    ctx.exit_state.exit_commands_armed = true;
}

// The screen the game draws on: the console cleared under the banner, the sprites and the font
// loaded (the user's characters kept for the exit), both pages shown in the palette mode, the
// screen as found kept when the background is to be left, and the graphics mode set. The
// campaign's result table is ctx.records.stage_results, made with the context.
void prepare_the_screen(Context& ctx) {
    cursor(ctx.machine, false);
    scroll_clear(ctx.machine);
    cursor(ctx.machine, true);
    host_write(HostStream::error, banner());
    load_patterns(ctx.files, ctx.data, colour_graphics(ctx.settings));
    save_user_chars(ctx.machine);
    load_font(ctx.machine, ctx.files);
    set_pages(ctx.machine, 0, 0);
    set_palette_mode(ctx.machine);
    if (ctx.settings.back_ground == kBackgroundLeave) {
        vram_copy(ctx.machine, 0);
        copy_page(ctx.machine, 0);
        ctx.machine.picture_drawn = false;
    }
    set_graphics_mode(ctx.machine);
    set_25_lines(ctx.machine);
    cursor(ctx.machine, false);
    host_write(HostStream::error, "\n");
}

// A screen the game cannot draw on ends the run: high resolution, or more than 25 text rows.
void refuse_other_screens(Context& ctx) {
    if (high_resolution_mode(ctx)) fatal_error({fatal_text(FatalText::high_resolution)});
    if (console_rows(ctx.machine) != kTextRows)
        fatal_error({fatal_text(FatalText::screen_modes)});
}

}  // namespace

void start_up(Context& ctx, const std::vector<std::string>& arguments) {
    ctx.files = host_files_from_process();
    open_platform(ctx.machine);
    take_over_the_machine(ctx);
    read_settings(ctx, arguments);
    run_start_commands(ctx);
    prepare_the_screen(ctx);
    refuse_other_screens(ctx);
    build_distance_tables(ctx.physics.distance);   // before any match or program reads them
    init_player_selection(ctx);                    // both sides' first choices
}

void set_palette_for_mode(Context& ctx) {
    switch (ctx.settings.graph_mode) {
        case 'c':
            load_palette(ctx.machine, ctx.files);
            set_palette_level(ctx.machine, 15);
            return;
        case 'm':
        case 'n':
            // The grey ramp goes into the table too, which every later fade works from.
            for (int i = 0; i < 16; ++i) {
                const auto grey = static_cast<uint8_t>(i);
                ctx.machine.palette_table[static_cast<size_t>(i)] = {grey, grey, grey};
                set_palette_entry(ctx.machine, i, i, i, i);
            }
            return;
        default:
            help_message(ctx, HelpSection::usage);
    }
}

void main_loop_pass(Context& ctx, const std::vector<std::string>& arguments) {
    clear_screen(ctx.machine);
    title_and_menu(ctx);                                           // leaves the mode in play_mode
    if (ctx.settings.show_memory) write_free_memory("\n");
    set_palette_for_mode(ctx);
    if (!ctx.settings.match_table_file.empty()) run_match_table(ctx);  // a named table plays first
    switch (ctx.settings.play_mode) {                              // then the mode chosen
        case PlayMode::campaign:
            campaign(ctx);
            break;
        case PlayMode::confrontation:
            selection_screen(ctx);
            break;
        case PlayMode::record:
            show_records(ctx);
            break;
        default:
            break;
    }
    graphics_display(ctx.machine, 0);
    end_of_pass(ctx, arguments);                                   // the settings read again
}

void end_of_pass(Context& ctx, const std::vector<std::string>& arguments) {
    int16_t back_ground = ctx.settings.back_ground;
    // No rank chosen, unless the configuration file or the command line sets one again: a
    // configured rank holds for every campaign.
    ctx.settings.rank = -1;
    read_config_file(ctx);
    apply_command_line(ctx, arguments);
    ctx.settings.back_ground = back_ground;
    ctx.settings.play_mode = PlayMode::none;
}

void run_game(Context& ctx, const std::vector<std::string>& arguments) {
    start_up(ctx, arguments);
    for (;;) main_loop_pass(ctx, arguments);
}

}  // namespace k2
