/*
 * Finds the configuration file and turns its lines into changes of the settings record.
 * read_config_file opens the file through open_config and hands each line to parse_config_line,
 * which compares its start with the known keys in a fixed order; the first malformed line closes
 * the file and ends the program with its number. Word settings and wait_time take the last line
 * that sets them, while text and path settings keep the value they already hold. A named file is
 * used only if config_file_name is set before the reading starts.
 */
#include "settings/config.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/install_layout.hpp"
#include "settings/config_keys.hpp"
#include "settings/settings_context.hpp"

namespace k2 {
namespace {

constexpr size_t kLineBytes = 1019;    // a longer line is read in pieces, each taken as a line
constexpr size_t kPathSettingBytes = 80;

// The bytes 1 to 32 the file treats as blanks.
bool blank(char c) { return c >= 0x01 && c <= 0x20; }

std::string_view skip_blank_bytes(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    return text;
}


// The text after the first "=", or absent when the line has none.
std::optional<std::string_view> value_of(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return line.substr(eq + 1);
}

// A path setting's value: blanks skipped, at most 80 bytes, trailing blanks dropped.
std::string trimmed_path(std::string_view value) {
    // The cut comes after the leading blanks are skipped, so they do not count towards the 80
    // bytes, and before the trailing ones are dropped, so the result can be shorter.
    value = skip_blank_bytes(value).substr(0, kPathSettingBytes);
    while (!value.empty() && (blank(value.back()) || value.back() == '\0')) value.remove_suffix(1);
    return std::string(value);
}

// Text settings that take the rest of the line, whatever its length.
struct TextKey {
    std::string_view key;
    std::optional<std::string> Settings::*field;
};
constexpr TextKey kTextKeys[] = {
    {"editor", &Settings::editor},                  // edits the selected program
    {"view", &Settings::view},                      // shows the selected program
    {"format_str", &Settings::format_str},          // layout of a result line
    {"start_commands", &Settings::start_commands},  // run at start-up
    {"exit_commands", &Settings::exit_commands},    // run at exit
    {"before_shell", &Settings::before_shell},      // run before a child program
    {"after_shell", &Settings::after_shell},        // run after a child program
};

// The path settings, kept trimmed and cut to 80 bytes.
constexpr TextKey kPathKeys[] = {
    {"right_player_file", &Settings::right_player_file},
    {"left_player_file", &Settings::left_player_file},
};

// The value only has to begin with a word, so the first match in the list wins and the text after
// it is ignored: max_score=100 meets 10 before 1 and stores 10. An unknown word or a missing "="
// leaves the field alone and makes the line malformed.
bool parse_word(Settings& settings, const WordKey& key, std::string_view line) {
    auto value = value_of(line);
    if (!value) return false;
    std::string_view text = skip_blank_bytes(*value);
    for (const ConfigWord& word : key.words) {
        if (begins_with_folded(text, word.word)) {
            settings.*key.field = word.value;
            return true;
        }
    }
    return false;
}

bool regular_file(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The opened file and the host path it was opened by.
struct OpenedConfig {
    std::FILE* file = nullptr;
    std::string host_path;
};

// On some hosts fopen also opens a directory for reading, so a candidate must first prove to be a
// regular file. A null file in the result sends the caller on to the next candidate.
OpenedConfig open_candidate(const HostFiles& files, const std::string& path) {
    auto host = to_host_path(files, path);
    if (!host || !regular_file(*host)) return {};
    return {std::fopen(host->c_str(), "r"), *host};
}

// A missing default file gives a null file, which the caller takes as nothing to read; a name that
// matches no candidate ends in a fatal error.
OpenedConfig open_config(SettingsContext& ctx) {
    const HostFiles& files = ctx.files;
    if (!ctx.settings.config_file_name) {
        // Beside the program, else in the player's configuration folder ($XDG_CONFIG_HOME/korvel2/).
        std::string host = program_dir_file(files, "KORVEL2.cfg");
        if (!regular_file(host)) {
            const std::optional<std::string> user = user_config_dir();
            if (!user || !regular_file(*user + "KORVEL2.cfg")) return {};
            host = *user + "KORVEL2.cfg";
        }
        return {std::fopen(host.c_str(), "r"), host};
    }
    const std::string& name = *ctx.settings.config_file_name;
    // In the program's directory: host-style names join the host directory, DOS names its DOS form.
    std::string in_program_dir = is_host_style(name) ? files.program_dir + name : program_dir_dos(files) + name;
    // The name ace is tried as ace.cfg, then ace, then the same two in the program's directory, so
    // in each place the file with the extension wins.
    for (const std::string& candidate : {name + ".cfg", name, in_program_dir + ".cfg", in_program_dir}) {
        OpenedConfig opened = open_candidate(files, candidate);
        if (opened.file != nullptr) return opened;
    }
    // Then the player's configuration folder, for a name without a directory.
    const std::optional<std::string> user = user_config_dir();
    if (user && name.find_first_of("/\\:") == std::string::npos) {
        for (const std::string& candidate : {*user + name + ".cfg", *user + name}) {
            if (!regular_file(candidate)) continue;
            return {std::fopen(candidate.c_str(), "r"), candidate};
        }
    }
    fatal_error({fatal_text(FatalText::config_file), name, fatal_text(FatalText::cannot_open)});
}

}  // namespace

// Replaces the whole record, config_file_name included, so a call has to come before the command
// line is scanned for that name.
void apply_defaults(SettingsContext& ctx) { ctx.settings = Settings{}; }

int32_t read_decimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // One past the maximum serves as the ceiling, so further digits cannot overflow and both
        // signs come out right: 9999999999 is held as 2147483648, which a minus sign turns into
        // -2147483648 and which is cut to 2147483647 without one.
        if (value > std::numeric_limits<int32_t>::max()) value = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

bool parse_config_line(SettingsContext& ctx, std::string_view line) {
    Settings& settings = ctx.settings;
    if (line.empty()) return true;
    line = skip_blank_bytes(line);
    if (line.empty()) return false;  // only blanks: malformed
    if (line.front() == '*' || line.front() == ';' || begins_with_folded(line, "//") || begins_with_folded(line, "rem"))
        return true;

    if (begins_with_folded(line, "wait_time")) {
        auto value = value_of(line);
        if (!value) return false;
        int32_t n = read_decimal(*value);
        // Kept within 0 to 10: 25 stores 10, -3 stores 0, and a value without digits stores 0 as
        // well.
        settings.wait_time = static_cast<int16_t>(n < 0 ? 0 : n > 10 ? 10 : n);
        return true;
    }
    if (begins_with_folded(line, "campaign mode")) {
        settings.play_mode = PlayMode::campaign;
        return true;
    }
    if (begins_with_folded(line, "confrontation mode")) {
        settings.play_mode = PlayMode::confrontation;
        return true;
    }
    if (begins_with_folded(line, "output_file")) {
        auto value = value_of(line);
        if (!value) return false;
        settings.output_result = true;
        if (!settings.output_file) settings.output_file = trimmed_path(*value);
        return true;
    }
    for (const TextKey& key : kPathKeys) {
        if (!begins_with_folded(line, key.key)) continue;
        auto value = value_of(line);
        if (!value) return false;
        if (!(settings.*key.field)) settings.*key.field = to_dos_argument(ctx.files, trimmed_path(*value), ".kdl");
        return true;
    }
    for (const TextKey& key : kTextKeys) {
        if (!begins_with_folded(line, key.key)) continue;
        auto value = value_of(line);
        if (!value) return false;
        std::string_view text = skip_blank_bytes(*value);
        // An empty value is accepted without filling the field, so a later line can still set it.
        if (!(settings.*key.field) && !text.empty()) settings.*key.field = std::string(text);
        return true;
    }
    if (begins_with_folded(line, "negligible_drives")) {
        auto value = value_of(line);
        if (!value) return false;
        uint32_t drives = 0;
        for (char c : *value) {
            if (c == ' ' || c == '\t') continue;
            // The test against 80h keeps out letters that a locale may add, so the shift below
            // stays within 0 to 25. The field is untouched until the whole value has passed.
            if (!std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) return false;
            drives |= 1u << (fold_ascii(c) - 'a');
        }
        // Bit 0 stands for drive a, so "a C" gives 1 | 4 = 5. Several lines add up, as the bits
        // join those already set.
        settings.negligible_drives |= drives;
        return true;
    }
    for (const WordKey& key : kWordKeys)
        if (begins_with_folded(line, key.key)) return parse_word(settings, key, line);
    return false;
}

void read_config_file(SettingsContext& ctx) {
    OpenedConfig opened = open_config(ctx);
    if (opened.file == nullptr) return;
    std::string shown_path = utf8_to_sjis(opened.host_path);
    char buffer[kLineBytes + 1];
    int line_number = 1;
    bool end_of_text = false;
    while (!end_of_text && std::fgets(buffer, sizeof buffer, opened.file) != nullptr) {
        std::string_view line(buffer, std::strlen(buffer));
        // Text mode: the line end is LF or CR LF, and Ctrl-Z ends the text.
        if (size_t eof = line.find('\x1A'); eof != std::string_view::npos) {
            // Text before the Ctrl-Z is still applied as a line; the flag then stops the loop
            // before another read.
            line = line.substr(0, eof);
            end_of_text = true;
        }
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!parse_config_line(ctx, line)) {
            std::fclose(opened.file);
            config_error(shown_path, line_number);
        }
        // Counts the pieces read: a first line of 1500 bytes takes numbers 1 and 2, so the line
        // after it is reported as 3.
        ++line_number;
    }
    std::fclose(opened.file);
}

void config_error(std::string_view path, int line_number) {
    host_write(HostStream::error, "Error " + std::string(path) + " " + std::to_string(line_number) + " : " +
                                      fatal_text(FatalText::config_format) + "\n");
    orderly_exit(1);
}

// Folds A to Z alone whatever the locale, so bytes from 80h up in Shift-JIS text pass unchanged.
char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool begins_with_folded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (fold_ascii(text[i]) != fold_ascii(prefix[i])) return false;
    return true;
}

}  // namespace k2
