/*
 * Plays a table of matches without the selection screen: each line read from the table file is
 * parsed and then skipped, used to start the table over, applied as a command-line option, or
 * played as a match. For a match both sides' programs are loaded, and the same PlayerInfo and
 * SelectionState fields that the selection screen uses are filled, so code that reads them needs
 * no special case. The built-in loader serves entries whose drive is "@", the file loader the
 * rest. The loop has no normal return: it leaves through end_match_table or a fatal error.
 */
#include "ui/match_table.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "datafile/builtin_names.hpp"
#include "datafile_offsets.hpp"
#include "kordal/loader.hpp"
#include "match/rules.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/dos/host_memory.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/palette.hpp"
#include "platform/machine/text_layer.hpp"
#include "settings/command_line.hpp"
#include "shell/context.hpp"
#include "ui/builtin_program.hpp"
#include "ui/file_list.hpp"
#include "ui/match_table_lines.hpp"
#include "ui/status_panel.hpp"
#include "ui/title.hpp"

namespace k2 {

namespace {

constexpr int kEscGroup = 0, kEscBit = 0;  // ESC, scan code 00h
constexpr int kQGroup = 2, kQBit = 0;      // Q, scan code 10h
constexpr size_t kNameChars = 10;

// Counts bytes, not characters; a shorter text is taken whole.
std::string first_chars(std::string_view text) { return std::string(text.substr(0, kNameChars)); }

// The side's names and weight from a program text opened afresh for each value.
template <typename Open>
void read_program_info(PlayerInfo& info, Open open) {
    // Each reader consumes its stream, so each gets a new one. The temporary stream lives until
    // the end of its statement, by which time first_chars has made its own copy of the name.
    info.player_name = first_chars(player_name_of(open().get()));
    info.composer_name = first_chars(composer_name_of(open().get()));
    info.weight = measure_stream(open().get());
    info.weight_state = WeightState::weight_known;
}

[[noreturn]] void bad_builtin_name(std::string_view name) {
    fatal_error({"<@:", name, fatal_text(FatalText::bad_table_name)});
}

}  // namespace

// The zero-based index of a built-in program, or -1. The stage after the underscore is hexadecimal
// and counts from 1: at rank 1, stage "a" is 10 and gives kStagesPerRank + 9.
int builtin_number(std::string_view name) {
    for (size_t rank = 0; rank < kRankPrefixes.size(); ++rank) {
        if (!starts_with(kRankPrefixes[rank], name)) continue;
        const size_t underscore = name.find('_');
        const uint32_t stage = hex_value(name.substr(underscore + 1));
        if (stage < 1 || stage > static_cast<uint32_t>(kStagesPerRank)) return -1;
        return static_cast<int>(rank) * kStagesPerRank + static_cast<int>(stage) - 1;
    }
    return -1;
}

void load_builtin_entry(Context& ctx, std::string_view name, int side) {
    const int k = builtin_number(name);
    // Checked before k is narrowed and used as an index: -1 would become stage 255.
    if (k < 0) bad_builtin_name(name);
    // Set before load_builtin_program, which is handed no stage number of its own.
    ctx.campaign_stage = static_cast<uint8_t>(k);
    load_builtin_program(ctx, side);
    PlayerInfo& info = ctx.players[side];
    read_program_info(info, [&] { return open_section(ctx.files, kCampaignOffsets[static_cast<size_t>(k)], "rt"); });
    info.file_name = builtin_name(k);
    // Entry 0 is the human, so 1 marks a program; drive 0 is the built-in list.
    ctx.selection.sides[side].selected = 1;
    ctx.selection.sides[side].drive = 0;
}

void load_table_entry(Context& ctx, std::string_view entry, int side) {
    // Drops the tail that find_blank returns: a 12-character entry with a 4-character tail keeps
    // its first 8.
    entry = entry.substr(0, entry.size() - find_blank(entry).size());
    ctx.players[side].is_human = false;
    const std::string dos = to_dos_argument(ctx.files, entry, ".kdl");
    PathRecord record = parse_path(ctx.files, dos);
    if (record.drive == '@') {
        // Skips "@:", so "@:normal_3" is looked up as "normal_3".
        load_builtin_entry(ctx, std::string_view(dos).substr(2), side);
        return;
    }
    if (record.cut) fatal_error({fatal_text(FatalText::name_too_long)});
    // Filled in before the comparison, so a name without an extension passes it, and build_path
    // gets the full file name.
    if (record.ext.empty()) record.ext = "kdl";
    if (compare_names_folded(record.ext, "kdl") != 0)
        fatal_error({fatal_text(FatalText::only_kdl)});
    PlayerInfo& info = ctx.players[side];
    info.file_name = record.name;

    const std::string path = build_path(ctx.files, record);
    const std::optional<std::string> host = to_host_path(ctx.files, path);
    load_program(ctx, side, host.value_or(path));

    auto open = [&] {
        FileStream file(open_dos_file(ctx.files, path, "r"));
        if (!file)
            fatal_file_error({fatal_text(FatalText::table_entry_file), path, fatal_text(FatalText::cannot_open_stop)},
                             host_path_for_message(ctx.files, path));
        return file;
    };
    read_program_info(info, open);

    // The side now stands on the entry's directory, so that the result line's program path
    // names the file that played.
    SideState& state = ctx.selection.sides[side];
    state.selected = 1;
    const int drive_index = record.drive - 'A';
    // A drive outside the side's slots leaves its drive and path as they were.
    if (drive_index >= 0 && drive_index < static_cast<int>(state.dir_paths.size())) {
        state.drive = static_cast<uint8_t>(drive_index + 1);
        // Paths are kept without the closing backslash: drive C with "\GAME\" gives "C:\GAME", and
        // the root "\" gives "C:".
        state.dir_paths[static_cast<size_t>(drive_index)] =
            std::string(1, record.drive) + ":" + record.dir.substr(0, record.dir.size() - 1);
    }
}

void match_table_screen(Context& ctx) {
    free_store(ctx.machine, 0);
    set_pages(ctx.machine, 0, 0);
    show_background(ctx.machine, ctx.files, ctx.settings.back_ground);
    vram_copy(ctx.machine, 0);
    copy_page(ctx.machine, 0);
    clear_screen(ctx.machine);
    text_display(ctx.machine, true);
    // Set while the graphics are still off, so the picture first appears at this level.
    set_palette_level(ctx.machine, 0);
    graphics_display(ctx.machine, 1);
}

// Callers rely on this not returning: run_match_table would go on to read an absent line, or fall
// from one_player into match.
void end_match_table(Context& ctx, std::FILE* file) {
    if (file != nullptr) std::fclose(file);
    ctx.settings.play_mode = PlayMode::exit;
    title_and_menu(ctx);
    orderly_exit(0);  // the title's fade out ends the program when play_mode is exit
}

void run_match_table(Context& ctx) {
    const std::string& name = ctx.settings.match_table_file;
    std::FILE* file = open_dos_file(ctx.files, name, "r");
    if (file == nullptr)
        fatal_file_error({fatal_text(FatalText::table_file), name, fatal_text(FatalText::cannot_open_stop)},
                         host_path_for_message(ctx.files, name));
    match_table_screen(ctx);
    for (;;) {
        // Polled once per table line, so between matches.
        if (key_held(ctx.machine, kEscGroup, kEscBit) || key_held(ctx.machine, kQGroup, kQBit)) end_match_table(ctx, file);
        if (ctx.settings.show_memory) write_free_memory("\n ");
        const std::optional<std::string> line = read_table_line(file);
        if (!line) end_match_table(ctx, file);
        const TableLine parsed = parse_table_line(*line);
        switch (parsed.kind) {
            case TableLineKind::skip:
                break;
            case TableLineKind::rewind:
                // The table repeats from its first line, so lines below this one are not reached.
                std::rewind(file);
                break;
            case TableLineKind::directive:
                // Stands only while the directive is applied, so a later usage message does not
                // blame this line.
                ctx.exit_state.usage_reason = "<" + parsed.first + fatal_text(FatalText::table_bad_option) + "\n";
                apply_command_line(ctx, {parsed.first});
                ctx.exit_state.usage_reason.clear();
                break;
            case TableLineKind::one_player:
                host_write(HostStream::output, *line);
                host_write(HostStream::error, "<" + parsed.first + fatal_text(FatalText::table_no_right_player) + "\n");
                end_match_table(ctx, file);
            case TableLineKind::match:
                host_write(HostStream::output, *line);
                // The line's first name plays on side 1, the left, and its second on side 0, the
                // right.
                load_table_entry(ctx, parsed.second, 0);
                load_table_entry(ctx, parsed.first, 1);
                fade(ctx.machine, 0);
                play_match(ctx);
                // Freed before the suspension test, so both ways out of the match release the
                // programs.
                free_programs(ctx);
                fade(ctx.machine, 1);
                if (ctx.match.round_result == round_suspended) end_match_table(ctx, file);
                break;
        }
    }
}

}  // namespace k2
