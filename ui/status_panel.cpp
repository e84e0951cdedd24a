/*
 * Fills a side's player_info from its choice and prints the four panel lines from it. show_status
 * brings the selection into range and branches on the drive: built-in opponents are read from
 * sections of the data files, other programs from DOS files. Both branches take the names from the
 * header lines first and measure the weight afterwards, drawing a measuring state in between. The
 * shared file list must already be that of cur_side, because selected is used as an index into it.
 */
#include "ui/status_panel.hpp"

#include <string_view>
#include <vector>

#include "datafile_offsets.hpp"
#include "kordal/loader.hpp"
#include "match/weight.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"
#include "ui/sides.hpp"

namespace k2 {

namespace {

// The buffer adds one character for the terminator. The rest of a longer line stays in the stream
// for the next read.
constexpr int kHeaderLineChars = 249;   // header lines are read up to this many characters
// Matches the width of %10.10s in the panel lines, so the stored name is what the panel shows.
constexpr size_t kNameChars = 10;       // player and composer names
constexpr int kWhite = 15;
constexpr std::string_view kDirectoryName = "----------";
constexpr std::string_view kUnknownName = "*unknown*";

// Panel rows of the four lines.
constexpr int kPlayerRow = 2, kComposerRow = 4, kFileRow = 6, kWeightRow = 8;

// The first column of a side's panel: the left player (side 1) on the left.
int panel_column(int side) { return side == 1 ? 2 : 42; }

void at(Context& ctx, int side, int row) { set_cursor_position(ctx.machine, panel_column(side), row); }

// Gives an empty string at the end of the file or on a read error; a line feed that was read stays
// in the result.
std::string read_line(std::FILE* file) {
    char buffer[kHeaderLineChars + 1];
    if (std::fgets(buffer, sizeof buffer, file) == nullptr) return {};
    return buffer;
}

std::string first_chars(std::string_view text) { return std::string(text.substr(0, kNameChars)); }

// Sets the colour for the whole panel: the composer, file and weight lines set none themselves, so
// this one is drawn first.
void draw_names(Context& ctx, int side) {
    const PlayerInfo& info = ctx.players[side];
    set_text_colour(ctx.machine, kWhite);
    at(ctx, side, kPlayerRow);
    print_game_text(ctx.machine, "Player   %10.10s", info.player_name.c_str());
}

void draw_composer(Context& ctx, int side) {
    at(ctx, side, kComposerRow);
    print_game_text(ctx.machine, "Composer %10.10s", ctx.players[side].composer_name.c_str());
}

// The header value read from a fresh stream of built-in opponent k.
template <typename Read>
std::string builtin_header(Context& ctx, int k, Read read) {
    // The stream closes when block goes out of scope, so read has to return a value that does not
    // refer to it.
    FileStream block = open_section(ctx.files, kCampaignOffsets[static_cast<size_t>(k)], "rt");
    return read(block.get());
}

void show_builtin_status(Context& ctx, int side, int selected) {
    PlayerInfo& info = ctx.players[side];
    // For the human this is -1, which must not reach kCampaignOffsets; every use of k below is
    // therefore guarded by a test of selected. Entry 1 is opponent 0.
    const int k = selected - 1;
    info.player_name = selected == 0 ? "*Human*" : first_chars(builtin_header(ctx, k, player_name_of));
    draw_names(ctx, side);
    info.composer_name = selected == 0 ? std::string(kUnknownName) : first_chars(builtin_header(ctx, k, composer_name_of));
    draw_composer(ctx, side);
    info.file_name = ctx.selection.file_list.entries[static_cast<size_t>(selected)].name;
    disp_file_name(ctx, side);
    if (selected > 0) {
        // The weight is measured on a stream of its own, opened in binary mode, unlike the text
        // mode of the header reads.
        FileStream block = open_section(ctx.files, kCampaignOffsets[static_cast<size_t>(k)], "rb");
        // Drawn before the measuring starts, so the panel shows this state until the second
        // disp_weight replaces it.
        info.weight_state = WeightState::weight_measuring;
        disp_weight(ctx, side);
        info.weight = measure_stream(block.get());
        info.weight_state = WeightState::weight_known;
    } else {
        info.weight_state = WeightState::weight_unknown;
    }
    disp_weight(ctx, side);
}

void show_disk_status(Context& ctx, int side, int selected) {
    PlayerInfo& info = ctx.players[side];
    info.file_name = ctx.selection.file_list.entries[static_cast<size_t>(selected)].name;
    const bool directory = selected_is_directory(ctx, side);
    const bool program = selected > 0 && !directory;
    // Stays null for the human and for a directory. The choices of names below test those two
    // cases before they use the stream, so the header readers get an open file.
    FileStream file;
    if (program) {
        const std::string path = selected_program_path(ctx, side);
        file.reset(open_dos_file(ctx.files, path, "r"));
        if (!file)
            fatal_file_error({"<", path, fatal_text(FatalText::cannot_open), "(show_status)"},
                             host_path_for_message(ctx.files, path));
    }
    info.player_name = directory ? std::string(kDirectoryName) : selected == 0 ? "*Human*" : first_chars(player_name_of(file.get()));
    draw_names(ctx, side);
    info.composer_name = selected == 0 ? std::string(kUnknownName) : directory ? std::string(kDirectoryName)
                                                                           : first_chars(composer_name_of(file.get()));
    draw_composer(ctx, side);
    if (program) {
        info.weight_state = WeightState::weight_measuring;
        disp_weight(ctx, side);
        // measure_stream counts from the current position, so the file must stand at its start for
        // the header lines to be included.
        std::rewind(file.get());
        info.weight = measure_stream(file.get());
        info.weight_state = WeightState::weight_known;
    } else {
        // The human's weight is unknown, while a directory has none.
        info.weight_state = selected == 0 ? WeightState::weight_unknown : WeightState::weight_none;
    }
    disp_file_name(ctx, side);
    disp_weight(ctx, side);
}

}  // namespace

// Expects the stream at its start; the rewind lets composer_name_of or a measurement follow
// directly.
std::string player_name_of(std::FILE* file) {
    std::string line = read_line(file);
    std::rewind(file);
    return read_header_field(line, "player");
}

std::string composer_name_of(std::FILE* file) {
    // Read only to step past the player line.
    read_line(file);
    std::string line = read_line(file);
    std::rewind(file);
    return read_header_field(line, "composer");
}

// Collects blocks of up to 4096 bytes until a read gives none: 10000 bytes arrive as 4096, 4096
// and 1808. A read error ends the loop like the end of the file, with the bytes so far returned.
std::vector<uint8_t> read_rest(std::FILE* file) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

// Leaves the stream at its end and open; closing it is up to the caller.
int16_t measure_stream(std::FILE* file) { return measure_program(read_rest(file)); }

void show_status(Context& ctx) {
    const int side = ctx.selection.cur_side;
    SideState& state = ctx.selection.sides[side];
    // The list may have shrunk since the choice was made (files removed meanwhile): the choice
    // moves to the last entry rather than beyond the list.
    const int count = static_cast<int>(ctx.selection.file_list.entries.size());
    // With 5 entries left, a choice of 7 becomes 4. The list must hold at least one entry, since
    // the result serves as an index.
    if (state.selected >= count) state.selected = static_cast<int16_t>(count - 1);
    if (state.drive == 0) {
        show_builtin_status(ctx, side, state.selected);
    } else {
        show_disk_status(ctx, side, state.selected);
    }
    // Only the text goes; player_info stays filled for the match.
    if (ctx.settings.sudden_exec) clear_screen(ctx.machine);
}

// Without a line from weight_line the row keeps what it showed before.
void disp_weight(Context& ctx, int side) {
    std::optional<std::string> line = weight_line(ctx, ctx.players[side]);
    if (!line) return;
    at(ctx, side, kWeightRow);
    print_game_text(ctx.machine, "%s", line->c_str());
}

// display_case works on the stored name itself, so player_info keeps the converted spelling and
// not just the panel.
void disp_file_name(Context& ctx, int side) {
    PlayerInfo& info = ctx.players[side];
    display_case(ctx.settings.use_capial_or_small, info.file_name);
    at(ctx, side, kFileRow);
    // A directory or the human shows eight dashes, though file_name still holds the list entry's
    // name.
    if (selected_is_directory(ctx, side) || ctx.selection.sides[side].selected == 0) {
        print_game_text(ctx.machine, "File name  --------");
    } else {
        // Exactly eight characters are printed: longer names are cut and shorter ones padded on
        // the left, so a name of three gets five blanks.
        print_game_text(ctx.machine, "File name  %8.8s", info.file_name.c_str());
    }
}

}  // namespace k2
