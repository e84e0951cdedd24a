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

}  // namespace

void start_up(Context& ctx, const std::vector<std::string>& arguments) {
    ctx.files = host_files_from_process();
    open_platform(ctx.machine);
    ctx.exit_state.exit_commands_armed = false;                      // 1
    // 2: drives are probed through the drive map; there is no critical-error handler to install.
    set_palette_entry(ctx.machine, 0, 0, 0, 0);                              // 3
    graphics_display(ctx.machine, 0);
    ctx.exit_state.function_key_row_shown = function_key_row_shown(ctx.machine);  // 4
    text_display(ctx.machine, true);
    ctx.machine.picture_drawn = false;                               // 5
    // 6, 7: Ctrl-Break is the platform's (SIGINT and SIGTERM count as ESC held); the model has
    // no BIOS work area to take over.
    install_retrace_handler(ctx.machine);                                    // 8
    ctx.exit_state.running = true;                                   // 9
    apply_defaults(ctx);                                             // 10
    find_config_option(ctx, arguments);                              // 11
    read_config_file(ctx);                                           // 12
    apply_command_line(ctx, arguments);                              // 13
    // 23 comes first: a copy started from one of our children refuses before it runs its own
    // start commands, so no configuration makes copies start copies.
    check_resident(ctx);
    run_commands(ctx, ctx.settings.start_commands);                  // 14
    ctx.exit_state.exit_commands_armed = true;
    cursor(ctx.machine, false);                                              // 15
    scroll_clear(ctx.machine);
    cursor(ctx.machine, true);
    host_write(HostStream::error, banner());                         // 16
    load_patterns(ctx.files, ctx.data, colour_graphics(ctx.settings));                                              // 17
    save_user_chars(ctx.machine);                                            // 18
    load_font(ctx.machine, ctx.files);
    // 19: the campaign result table is ctx.records.stage_results, made with the context.
    set_pages(ctx.machine, 0, 0);                                            // 20
    set_palette_mode(ctx.machine);
    if (ctx.settings.back_ground == kBackgroundLeave) {              // 21
        vram_copy(ctx.machine, 0);
        copy_page(ctx.machine, 0);
        ctx.machine.picture_drawn = false;
    }
    set_graphics_mode(ctx.machine);                                          // 22
    set_25_lines(ctx.machine);
    cursor(ctx.machine, false);
    host_write(HostStream::error, "\n");
    // 23: checked before step 14.
    if (high_resolution_mode(ctx))                                   // 24
        fatal_error({utf8_to_sjis("ハイレゾモード"), utf8_to_sjis("では動きません")});
    if (console_rows(ctx.machine) != kTextRows)                              // 25
        fatal_error({utf8_to_sjis("３０ｎ行環境や"), utf8_to_sjis("ハイレゾモード"), utf8_to_sjis("には対応していません")});
    build_distance_tables(ctx.physics.distance);                                      // 26
    init_player_selection(ctx);                                      // 27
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
    clear_screen(ctx.machine);                                               // 1
    title_and_menu(ctx);
    if (ctx.settings.show_memory) write_free_memory("\n");          // 2
    set_palette_for_mode(ctx);                                       // 3
    if (!ctx.settings.match_table_file.empty()) run_match_table(ctx);  // 4
    switch (ctx.settings.play_mode) {                                // 5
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
    graphics_display(ctx.machine, 0);                                        // 6
    end_of_pass(ctx, arguments);                                     // 7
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
