#include "settings/command_line.hpp"

#include <array>
#include <cstdio>
#include <cstdint>
#include <span>

#include "datafile_offsets.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/language.hpp"
#include "platform/machine/console.hpp"
#include "settings/config.hpp"
#include "settings/version.hpp"
#include "settings/settings_context.hpp"

namespace k2 {
namespace {


bool same_text(std::string_view a, std::string_view b) { return a.size() == b.size() && begins_with_folded(a, b); }

// The usage screen, after the reason when the options come from somewhere other than the
// command line (a match table names its line).
[[noreturn]] void usage(SettingsContext& ctx) {
    if (!ctx.exit_state.usage_reason.empty()) host_write(HostStream::error, ctx.exit_state.usage_reason);
    help_message(ctx, HelpSection::usage);
}

// How an option letter reads the rest of its argument.
enum class OptionKind {
    on_off,  // "+" or "-" right after the letter
    choice,  // one character of a list (letters case-folded)
    steps,   // a decimal number, raised to the next of a list of steps
};

struct OptionChoice {
    char letter;
    int16_t value;
};

struct OptionRow {
    char letter;
    OptionKind kind;
    int16_t Settings::*field;
    int16_t on = 0, off = 0;                  // on_off: the stored values of "+" and "-"
    std::span<const OptionChoice> choices{};  // choice
    std::span<const int16_t> steps{};         // steps: ascending, the last also the cap
};

constexpr OptionChoice kGraphChoices[] = {{'c', 'c'}, {'n', 'n'}, {'m', 'm'}};
constexpr OptionChoice kReplayChoices[] = {{'a', 1}, {'o', 2}, {'l', 3}, {'r', 4}, {'n', 5}};
constexpr OptionChoice kRankChoices[] = {{'e', 0}, {'n', 1}, {'h', 2}};
constexpr OptionChoice kTouchChoices[] = {{'0', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}};
constexpr OptionChoice kUnitChoices[] = {{'k', 0}, {'p', 1}, {'j', 2}};
constexpr int16_t kRoundSteps[] = {1, 4, 7, 10, 50, 100, 200};
constexpr int16_t kScoreSteps[] = {1, 4, 7, 10, 15, 20, 30};

// The options that set one word setting; c, @, b, o, w, ?, the show_memory character and the
// usage letters are read in apply_option itself.
constexpr OptionRow kOptionRows[] = {
    {'d', OptionKind::on_off, &Settings::deuce, 1, 0},                  // deuce at match point
    {'e', OptionKind::on_off, &Settings::record_suspended_game, 0, 1},  // e+: do not record
    {'f', OptionKind::on_off, &Settings::fast_mode, 1, 0},              // do not draw the match
    {'n', OptionKind::on_off, &Settings::game_type, 1, 0},              // n+ normal, n- never_end
    {'s', OptionKind::on_off, &Settings::sudden_exec, 1, 0},            // wait for no input
    {'x', OptionKind::on_off, &Settings::controler, 0, 1},              // x+ exchanged
    {'\\', OptionKind::on_off, &Settings::use_back_slash, 0, 1},        // \+ the yen sign in paths
    {'*', OptionKind::on_off, &Settings::output_replay, 1, 0},          // k2replay.txt
    {'g', OptionKind::choice, &Settings::graph_mode, 0, 0, kGraphChoices},     // colour, note, mono
    {'p', OptionKind::choice, &Settings::replay_case, 0, 0, kReplayChoices},   // when to replay
    {'r', OptionKind::choice, &Settings::rank, 0, 0, kRankChoices},            // also starts the campaign
    {'t', OptionKind::choice, &Settings::touch_sound, 0, 0, kTouchChoices},    // collision sound
    {'u', OptionKind::choice, &Settings::weight_unit, 0, 0, kUnitChoices},     // kg, lb, kanme
    {'l', OptionKind::steps, &Settings::max_round, 0, 0, {}, kRoundSteps},     // rounds of a match
    {'m', OptionKind::steps, &Settings::max_score, 0, 0, {}, kScoreSteps},     // score that wins
};

// "+" gives true, "-" false; anything else shows the usage screen.
bool read_switch(SettingsContext& ctx, std::string_view option) {
    if (option.size() < 2 || (option[1] != '+' && option[1] != '-')) usage(ctx);
    return option[1] == '+';
}

void apply_row(SettingsContext& ctx, const OptionRow& row, std::string_view option) {
    int16_t& field = ctx.settings.*row.field;
    switch (row.kind) {
        case OptionKind::on_off:
            field = read_switch(ctx, option) ? row.on : row.off;
            return;
        case OptionKind::choice:
            for (const OptionChoice& choice : row.choices) {
                if (option.size() >= 2 && fold_ascii(option[1]) == choice.letter) {
                    field = choice.value;
                    return;
                }
            }
            usage(ctx);
        case OptionKind::steps: {
            int32_t n = read_decimal(option.substr(1));
            if (n > row.steps.back()) n = row.steps.back();
            field = row.steps.front();
            for (int16_t step : row.steps) {
                if (step >= n) {
                    field = step;
                    return;
                }
            }
            return;
        }
    }
}

// A path argument in the form the rest of the program reads.
std::string dos_argument(const SettingsContext& ctx, std::string_view text) { return to_dos_path(ctx.files, text); }

// A player's path in that form: a long host name is accepted too, with or without ".kdl".
std::string player_argument(const SettingsContext& ctx, std::string_view text) {
    return to_dos_argument(ctx.files, text, ".kdl");
}

}  // namespace

bool is_option_argument(std::string_view argument) {
    if (argument.empty()) return false;
    if (argument.front() == '-') return true;
    return argument.front() == '/' && argument.find('/', 1) == std::string_view::npos;
}

void find_config_option(SettingsContext& ctx, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!is_option_argument(argument) || argument.size() < 2 || fold_ascii(argument[1]) != 'c') continue;
        std::string_view option = std::string_view(argument).substr(1);
        if (same_text(option, "con") || same_text(option, "cam")) continue;
        if (argument.size() > 2 && (argument[2] == '+' || argument[2] == '-')) continue;
        if (ctx.settings.config_file_name) usage(ctx);
        ctx.settings.config_file_name = argument.substr(2);
    }
}

void apply_command_line(SettingsContext& ctx, const std::vector<std::string>& arguments) {
    int paths = 0;
    for (const std::string& argument : arguments) {
        if (is_option_argument(argument)) {
            // The option letter as the game's byte, also when typed in the locale's charset.
            apply_option(ctx, first_character_to_sjis(std::string_view(argument).substr(1)));
            continue;
        }
        if (paths == 2) usage(ctx);
        (paths++ == 0 ? ctx.settings.left_player_file : ctx.settings.right_player_file) = player_argument(ctx, argument);
    }
    if (ctx.settings.sudden_exec != 0) ctx.settings.play_mode = PlayMode::confrontation;
    if (!ctx.settings.match_table_file.empty()) ctx.settings.play_mode = PlayMode::match_table;
}

void apply_option(SettingsContext& ctx, std::string_view option) {
    Settings& settings = ctx.settings;
    if (option.empty()) usage(ctx);
    char letter = fold_ascii(option[0]);
    for (const OptionRow& row : kOptionRows) {
        if (row.letter == letter) {
            apply_row(ctx, row, option);
            if (letter == 'r') settings.play_mode = PlayMode::campaign;
            return;
        }
    }
    std::string_view rest = option.substr(1);
    switch (letter) {
        case 'c':
            if (begins_with_folded(option, "con")) settings.play_mode = PlayMode::confrontation;
            else if (begins_with_folded(option, "cam")) settings.play_mode = PlayMode::campaign;
            else if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
                settings.controle_by_cursor = rest[0] == '+' ? 0 : 1;
            // Otherwise c<file>, taken by the pre-scan.
            return;
        case '@':
            if (rest.empty()) usage(ctx);
            settings.match_table_file = dos_argument(ctx, rest);
            return;
        case 'b': {
            if (rest.empty()) usage(ctx);
            if (fold_ascii(rest[0]) == 'l') {
                settings.back_ground = 4;
                return;
            }
            if (rest[0] < '0' || rest[0] > '9') usage(ctx);
            int32_t n = read_decimal(rest);
            if (n > 3) usage(ctx);
            settings.back_ground = static_cast<int16_t>(n);
            return;
        }
        case 'o':
            settings.output_result = true;
            settings.output_file.reset();
            if (!rest.empty()) settings.output_file = dos_argument(ctx, rest);
            return;
        case 'w': {
            int32_t n = read_decimal(rest);
            settings.wait_time = static_cast<int16_t>(n < 0 ? 0 : n > 10 ? 10 : n);
            return;
        }
        case kShowMemoryOption:
            settings.show_memory = read_switch(ctx, option);
            return;
        case '?':
            help_message(ctx, HelpSection::key_help);
        default:
            usage(ctx);
    }
}

void copy_help_text(SettingsContext& ctx, std::FILE* section) {
    std::string line;
    int c = 0;
    for (;;) {
        line.clear();
        while ((c = std::fgetc(section)) != EOF && c != '\n') line += static_cast<char>(c);
        if (line.empty() && c == EOF) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '$') exit_quickly(0);
        console_write(ctx.machine, line + "\r\n");
        host_write(HostStream::output, line + "\n");
        if (c == EOF) break;
    }
    fatal_error({"<KORVEL2.dat> ", fatal_text(FatalText::damaged), "(help_message)"});
}

void help_message(SettingsContext& ctx, HelpSection section) {
    host_write(HostStream::error, banner() + "\n");
    const bool usage = section == HelpSection::usage;
    const uint32_t offset = english_edition() ? section_offset(usage ? EnglishSection::usg : EnglishSection::khp)
                                              : section_offset(usage ? Section::usg : Section::khp);
    FileStream file = open_section(ctx.files, offset, "rt");
    copy_help_text(ctx, file.get());
}

}  // namespace k2
