#include "shell/startup.hpp"

#include "platform/host_files.hpp"
#include "platform/host_text.hpp"
#include "settings/config.hpp"
#include "shell/command_line.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"

namespace k2 {

void start_up(Context& ctx, const std::vector<std::string>& arguments) {
    ctx.exit_state.exit_commands_armed = false;
    ctx.files = host_files_from_process();
    ctx.exit_state.running = true;
    apply_defaults(ctx);
    find_config_option(ctx, arguments);
    read_config_file(ctx);
    apply_command_line(ctx, arguments);
    run_commands(ctx, ctx.settings.start_commands);
    ctx.exit_state.exit_commands_armed = true;
    host_write(HostStream::error, banner());
    host_write(HostStream::error, "\n");
    check_resident(ctx);
}

void main_loop_pass(Context& ctx, const std::vector<std::string>& arguments) { end_of_pass(ctx, arguments); }

void end_of_pass(Context& ctx, const std::vector<std::string>& arguments) {
    int16_t back_ground = ctx.settings.back_ground;
    read_config_file(ctx);
    apply_command_line(ctx, arguments);
    ctx.settings.back_ground = back_ground;
    ctx.settings.play_mode = PlayMode::none;
    ctx.settings.rank = -1;
}

void run_program(Context& ctx, const std::vector<std::string>& arguments) {
    start_up(ctx, arguments);
    orderly_exit(0);
}

}  // namespace k2
