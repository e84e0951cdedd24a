// The configuration file KORVEL2.cfg: finding it, reading it line by line into the settings
// record, and the defaults every setting starts from.
#pragma once

#include <cstdint>
#include <string_view>

namespace k2 {

struct SettingsContext;

// Every setting to its default, the command-line values included.
void apply_defaults(SettingsContext& ctx);

// Finds the configuration file (KORVEL2.cfg in the program's directory, or the candidates of the
// c<file> option) and applies every line. Without a file and without c<file> nothing happens; a
// named file that does not open is a fatal error; a malformed line is a config_error.
void read_config_file(SettingsContext& ctx);

// Applies one line (its line end already cut off). False when the line is malformed.
bool parse_config_line(SettingsContext& ctx, std::string_view line);

// Reports a malformed line of the file at `path` and ends through the orderly exit with code 1.
[[noreturn]] void config_error(std::string_view path, int line_number);

// A decimal number as the file and the command line write it: leading blanks skipped, an optional
// sign, the digits up to the first other character; 0 without digits. Saturates at the int32 range.
int32_t read_decimal(std::string_view text);

// ASCII letters folded to lower case; every other byte as it is.
char fold_ascii(char c);

// Whether `text` begins with `prefix`, ASCII letters compared without regard to case.
bool begins_with_folded(std::string_view text, std::string_view prefix);

}  // namespace k2
