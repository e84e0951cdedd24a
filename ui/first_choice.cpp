#include "ui/first_choice.hpp"

#include <optional>
#include <string>

#include "platform/dos/dos_path.hpp"
#include "platform/dos/drives.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"
#include "ui/file_list.hpp"
#include "ui/file_moves.hpp"

namespace k2 {

namespace {

constexpr int kDrivesToScan = 14;    // drive slots: the letters tried until 14 drives answered
// The base name of a DOS 8.3 file name has at most 8 characters; a longer one is refused, not
// shortened.
constexpr size_t kBaseNameChars = 8;

// Index 2 gives "C:". The form has no final backslash, so a directory is added as "\" plus its
// name and a bare "C:" stands for the root.
std::string root_form(int drive_index) { return std::string(1, static_cast<char>('A' + drive_index)) + ":"; }

const std::optional<std::string>& player_file(Context& ctx, int side) {
    return side == 0 ? ctx.settings.right_player_file : ctx.settings.left_player_file;
}

[[noreturn]] void not_found(const Context& ctx, const std::string& path) {
    fatal_file_error({"<", path, fatal_text(FatalText::not_found)}, host_path_for_message(ctx.files, path));
}

// Whether a DOS path names something that exists: a drive's root, or an entry of its directory.
bool dos_path_exists(Context& ctx, const std::string& path) {
    // The root has no directory entry of its own, so "C:\" is answered by the drive test. The
    // index is counted from a capital 'A'.
    if (path.size() == 3 && path[1] == ':' && path[2] == '\\') {
        return drive_root_exists(ctx.files, path[0] - 'A');
    }
    std::string trimmed = path;
    if (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
    return host_entry_exists(ctx.files, trimmed);
}

bool has_wildcard(const std::string& name) { return name.find_first_of("?*") != std::string::npos; }

}  // namespace

void init_sides(Context& ctx) {
    SelectionState& selection = ctx.selection;
    selection.drive_slots = drives_to_scan(ctx.files, kDrivesToScan);
    for (int s = 0; s < 2; ++s) {
        SideState& side = selection.sides[s];
        ctx.players[s].is_human = true;
        // current_drive counts from 0 but side.drive from 1, since 0 means the "@" list: C: is
        // index 2 and is stored as 3.
        side.drive = static_cast<uint8_t>(current_drive(ctx.files) + 1);
        side.dir_paths.assign(static_cast<size_t>(selection.drive_slots), std::string());
        for (int k = 0; k < selection.drive_slots; ++k) {
            std::string& path = side.dir_paths[static_cast<size_t>(k)];
            path = root_form(k);
            // A drive that is not ready keeps its bare root form, so every slot holds a path and
            // current_directory is not asked about that drive.
            if (!drive_ready(ctx.files, ctx.settings.negligible_drives, static_cast<char>('a' + k))) continue;
            std::string dir = current_directory(ctx.files, k);
            if (!dir.empty()) path += "\\" + dir;
        }
    }
}

void make_first_choices(Context& ctx) {
    for (int side = 0; side < 2; ++side) {
        const std::optional<std::string>& text = player_file(ctx, side);
        ctx.selection.cur_side = side;
        // A missing path means a human, and so does a leading '*' with more than 5 characters:
        // "*Human*" has 7. The pattern "*.kdl" has exactly 5 and goes on to select_from_argument.
        if (!text || (!text->empty() && text->front() == '*' && text->size() > 5)) {
            ctx.selection.sides[side].selected = 0;
        } else {
            select_from_argument(ctx, side);
        }
    }
}

void select_from_argument(Context& ctx, int side) {
    const std::string text = *player_file(ctx, side);
    const PathRecord record = parse_path(ctx.files, text);
    if (record.drive == '@') {
        select_campaign_entry(ctx, side);
        return;
    }
    if (!record.ext.empty() && compare_names_folded(record.ext, "kdl") != 0)
        fatal_error({fatal_text(FatalText::only_kdl)});
    // A path cut to fit the record would name something else: too long, not "not found".
    if (record.cut) fatal_error({fatal_text(FatalText::name_too_long)});

    SideState& state = ctx.selection.sides[side];
    const int drive_index = record.drive - 'A';
    std::string path = root_form(drive_index) + record.dir.substr(0, record.dir.size() - 1);
    // A letter beyond the drive slots has no drive: it cannot exist.
    if (drive_index < 0 || drive_index >= ctx.selection.drive_slots) not_found(ctx, path);
    state.drive = static_cast<uint8_t>(drive_index + 1);
    state.dir_paths[static_cast<size_t>(drive_index)] = path;
    if (!dos_path_exists(ctx, path + "\\") && !dos_path_exists(ctx, path)) not_found(ctx, path);

    if (!record.name.empty()) {
        if (record.name.size() > kBaseNameChars) fatal_error({fatal_text(FatalText::name_too_long)});
        if (has_wildcard(record.name)) {
            state.file_mask = record.name;
            get_file_names(ctx);
            state.selected = 0;
            return;
        }
        // The program is looked up by its name, not found in a list of its directory: the list
        // is made when it is shown, and the choice follows the name into it (get_file_names).
        state.file_mask = "*";
        state.named_dir = path;
        state.named_file = record.name;
        if (find_files(ctx.files, path + "\\" + record.name + ".kdl", 0).empty()) named_program_not_found(ctx, side);
        state.follows_named = true;
        state.selected = 1;   // a program, not the human; its place in the list comes with the list
        return;
    }

    get_file_names(ctx);
    state.selected = 0;
    constexpr uint8_t kAnyEntry = attr_directory | attr_hidden | attr_system;
    if (find_files(ctx.files, path + "\\*.*", kAnyEntry).empty()) not_found(ctx, path);
}

void named_program_not_found(Context& ctx, int side) {
    // The file looked for: the name as given, with ".kdl" where it has no extension of its own.
    const std::string& given = *player_file(ctx, side);
    const bool has_kdl = given.size() > 4 && same_name(given.substr(given.size() - 4), ".kdl");
    const std::string named = has_kdl ? given : given + ".kdl";
    fatal_file_error({"<", *player_file(ctx, side), ".", "kdl", fatal_text(FatalText::not_found)},
                     host_path_for_message(ctx.files, named));
}

void select_campaign_entry(Context& ctx, int side) {
    SideState& state = ctx.selection.sides[side];
    state.drive = 0;
    const std::string& text = *player_file(ctx, side);
    // "@:normal_3" gives "normal_3". Without a colon, npos + 1 wraps to 0 and the whole text is
    // taken as the name.
    const std::string name = text.substr(text.find(':') + 1);
    get_file_names(ctx);
    const auto& entries = ctx.selection.file_list.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (compare_names_folded(entries[i].name, name) == 0) {
            state.selected = static_cast<int16_t>(i);
            return;
        }
    }
}

}  // namespace k2
