// The settings' command strings (start_commands, exit_commands, before_shell, after_shell):
// split into commands and run through the host shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k2 {

struct SettingsContext;

// Runs a command string: commands separated by a backslash and "n" (or "N"); a backslash and any
// other character stands for that character. Each runs through the host shell and is waited for,
// with the retrace handler removed meanwhile. Absent or blank text runs nothing.
void run_commands(SettingsContext& ctx, const std::optional<std::string>& text);

// The commands a command string holds, in order (blank ones left out).
std::vector<std::string> split_commands(std::string_view text);

}  // namespace k2
