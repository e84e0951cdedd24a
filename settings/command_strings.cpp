/*
 * Cuts a command string into commands and runs them one after another through the host shell,
 * taking the retrace handler out for the whole batch and forgetting the directory listings
 * afterwards.
 */
#include "settings/command_strings.hpp"

#include "platform/dos/child_process.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/platform.hpp"
#include "settings/settings_context.hpp"

namespace k2 {

std::vector<std::string> split_commands(std::string_view text) {
    std::vector<std::string> commands;
    std::string current;
    auto finish = [&] {
        bool blank = true;
        for (char c : current) blank = blank && c >= 0x01 && c <= 0x20;
        if (!blank) commands.push_back(current);
        current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash that ends the text escapes nothing and is kept; two backslashes and an n
        // give a backslash and an n, not a new command.
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            if (next == 'n' || next == 'N') finish();
            else current += next;
        } else {
            current += c;
        }
    }
    finish();
    return commands;
}

void run_commands(SettingsContext& ctx, const std::optional<std::string>& text) {
    if (!text) return;
    std::vector<std::string> commands = split_commands(*text);
    if (commands.empty()) return;
    // Remembered so that running commands does not install a handler that was not there before.
    bool handler_was_installed = ctx.machine.handler_installed;
    remove_retrace_handler(ctx.machine);
    for (const std::string& command : commands) run_shell_command(sjis_to_host(command));
    forget_listings(ctx.files);  // the commands may have changed any directory
    if (handler_was_installed) install_retrace_handler(ctx.machine);
}

}  // namespace k2
