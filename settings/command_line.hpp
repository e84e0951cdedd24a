// The command line: up to two player paths and options after "-" or "/", applied after the
// configuration file at start-up and again after every pass of the main loop.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace k2 {

struct SettingsContext;

// The two help texts of the data file.
enum class HelpSection { usage, key_help };

// The pre-scan for c<file>, run once before the configuration file is read: sets
// config_file_name; a second such argument shows the usage screen.
void find_config_option(SettingsContext& ctx, const std::vector<std::string>& arguments);

// Applies every argument in order: options, then the left and the right player's path (a third
// path shows the usage screen); afterwards sudden_exec and match_table_file choose play_mode.
void apply_command_line(SettingsContext& ctx, const std::vector<std::string>& arguments);

// Applies one option, the argument without its leading "-" or "/".
void apply_option(SettingsContext& ctx, std::string_view option);

// Whether an argument is an option: it begins with "-", or with "/" and holds no further "/"
// (an argument such as /home/me/ace.kdl is a host path).
bool is_option_argument(std::string_view argument);

// The option character that switches show_memory: the half-width katakana byte D2h, "me" of
// memory. Developers only; the usage text does not show it.
inline constexpr char kShowMemoryOption = '\xD2';

// Copies the lines of an open help section to the console and the standard output until a line
// that begins with "$", which ends the program with code 0 (quick exit). A section that ends
// before that line is a fatal error.
[[noreturn]] void copy_help_text(SettingsContext& ctx, std::FILE* section);

// Prints the banner and a help text of the data file, then ends with code 0 (quick exit).
[[noreturn]] void help_message(SettingsContext& ctx, HelpSection section);

}  // namespace k2
