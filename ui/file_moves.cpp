#include "ui/file_moves.hpp"

#include <string>

#include "platform/dos/drives.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"
#include "ui/file_list.hpp"
#include "ui/first_choice.hpp"
#include "ui/sides.hpp"
#include "ui/status_panel.hpp"

namespace k2 {

namespace {

SideState& current(Context& ctx) { return ctx.selection.sides[ctx.selection.cur_side]; }

// Needs drive 1 or higher; callers that may meet drive 0 return before they get here.
std::string& current_path(Context& ctx) {
    SideState& side = current(ctx);
    return side.dir_paths[side.drive - 1u];
}

std::vector<FoundName> found_names(const std::vector<DirEntry>& entries) {
    std::vector<FoundName> out;
    out.reserve(entries.size());
    for (const DirEntry& e : entries)
        out.push_back(FoundName{e.name, (e.attributes & attr_directory) != 0, e.date, e.time});
    return out;
}

// The first entry from 0 on named `name` without regard to case, or -1.
int find_from_zero(Context& ctx, std::string_view name) {
    const auto& entries = ctx.selection.file_list.entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (compare_names_folded(entries[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

// The selected entry's name, or the last entry's when the list has shrunk below the selection.
const std::string& selected_name(Context& ctx) {
    const auto& entries = ctx.selection.file_list.entries;
    int16_t& selected = current(ctx).selected;
    // Writes the corrected index back to the side. The list must be filled already: "*Human*" then
    // guarantees at least one entry.
    if (selected < 0 || selected >= static_cast<int>(entries.size())) selected = static_cast<int16_t>(entries.size() - 1);
    return entries[static_cast<size_t>(selected)].name;
}

// Runs `step` for the other side and then for cur_side, each made cur_side in turn, so that
// file_list ends as cur_side's.
template <typename Step>
void for_other_then_current(Context& ctx, Step step) {
    // Kept before the loop changes cur_side; the last turn puts the same value back.
    const int cur = ctx.selection.cur_side;
    for (int side : {1 - cur, cur}) {
        ctx.selection.cur_side = side;
        step();
    }
}

// The list of cur_side's directory at `path` as the screen shows it, `named` added.
void list_directory(Context& ctx, FileList& list, const std::string& path, const std::vector<FoundName>& named) {
    const SideState& side = current(ctx);
    // Each search stops where the list is full, counting what the list takes of it.
    const auto taken_as = [](bool (*listed)(const FoundName&)) {
        return [listed](const DirEntry& e) { return listed(found_names({e}).front()); };
    };
    std::vector<FoundName> directories = found_names(
        find_files(ctx.files, path + "\\*.", attr_directory, directory_room(list), taken_as(listed_as_directory)));
    std::vector<FoundName> files = found_names(find_files(ctx.files, path + "\\" + side.file_mask + ".kdl", 0,
                                                          program_room(list, directories.size()), taken_as(listed_as_program)));
    fill_file_list(ctx, list, directories, files, named);
}

}  // namespace

void get_file_names(Context& ctx) {
    SideState& side = current(ctx);
    FileList& list = ctx.selection.file_list;
    if (side.drive == 0) {
        list_builtins(list);
        return;
    }
    const std::string& path = current_path(ctx);
    // The program named at start-up is looked up by its name, wherever the search put it.
    std::vector<FoundName> named;
    if (!side.named_file.empty() && compare_names_folded(side.named_dir, path) == 0 &&
        dos_wildcard_match(side.file_mask + ".kdl", side.named_file + ".KDL"))
        named = found_names(find_files(ctx.files, path + "\\" + side.named_file + ".kdl", 0));
    const bool follows = side.follows_named && compare_names_folded(side.named_dir, path) == 0;
    if (follows && ctx.settings.sudden_exec) {
        // A run that starts at once never shows the list: the named program is all it needs.
        fill_file_list(ctx, list, {}, {}, named);
    } else {
        list_directory(ctx, list, path, named);
    }
    if (follows) {
        // The choice is the named program wherever the list puts it; gone since, it is not found.
        const int found = find_from_zero(ctx, side.named_file);
        if (found <= 0) named_program_not_found(ctx, ctx.selection.cur_side);
        side.selected = static_cast<int16_t>(found);
    }
}

void child(Context& ctx) {
    SideState& side = current(ctx);
    std::string& path = current_path(ctx);
    std::string entry = selected_name(ctx);
    std::string to_find;
    if (entry == kParentEntry) {
        size_t cut = path.rfind('\\');
        if (cut == std::string::npos) internal_fault("child");
        to_find = path.substr(cut + 1) + "\\";
        path.resize(cut);
    } else {
        if (entry.empty() || entry.back() != '\\') internal_fault("child");
        entry.pop_back();
        path += "\\" + entry;
        to_find = std::string(kParentEntry);
    }
    side.selected = 0;
    get_file_names(ctx);
    int found = find_from_zero(ctx, to_find);
    if (found < 0) fatal_error({"<", path, fatal_text(FatalText::file_in), to_find, fatal_text(FatalText::not_found_in_file), "(child)"});
    side.selected = static_cast<int16_t>(found);
    show_status(ctx);
}

void go_parent(Context& ctx) {
    int found = find_from_zero(ctx, kParentEntry);
    // A list without "..\", such as the built-in one, ends here, before child needs a path.
    if (found < 0) return;
    current(ctx).selected = static_cast<int16_t>(found);
    ctx.players[ctx.selection.cur_side].file_name = std::string(kParentEntry);
    child(ctx);
}

void toggle_root_current(Context& ctx) {
    SideState& side = current(ctx);
    if (side.drive == 0) return;
    std::string& path = current_path(ctx);
    size_t backslash = path.find('\\');
    if (backslash == std::string::npos) {
        // From "a:" this gives "a:\GAMES" when GAMES is the drive's current directory; an empty
        // answer keeps the root. The drive number passed here counts from 0.
        std::string dir = current_directory(ctx.files, side.drive - 1);
        if (!dir.empty()) path += "\\" + dir;
    } else {
        path.resize(backslash);
    }
    side.selected = 0;
    get_file_names(ctx);
}

void step_drive(Context& ctx, int direction) {
    SideState& side = current(ctx);
    const int slots = ctx.selection.drive_slots;
    // Adding slots modulo slots + 1 is one step back: with 4 slots, 0 goes to 4 and 4 to 3. Drive
    // 0 is accepted without a readiness test, so the loop ends even if no drive is ready.
    const int step = direction >= 0 ? 1 : slots;
    do {
        side.drive = static_cast<uint8_t>((side.drive + step) % (slots + 1));
    } while (side.drive != 0 && !drive_ready(ctx.files, ctx.settings.negligible_drives, static_cast<char>('a' + side.drive - 1)));
}

void remember_selected_names(Context& ctx) {
    for_other_then_current(ctx, [&] {
        get_file_names(ctx);
        current(ctx).remembered_name = selected_name(ctx);
    });
}

void restore_selected_names(Context& ctx) {
    for_other_then_current(ctx, [&] {
        SideState& side = current(ctx);
        get_file_names(ctx);
        // The search starts at 1, so "*Human*" is not found and its own index 0, given as the
        // fallback, keeps it selected.
        side.selected = find_entry_by_name(ctx, side.selected, side.remembered_name);
        show_status(ctx);
    });
}

void exchange_sides(Context& ctx) {
    // The choices must change sides before the lists are rebuilt, because listing and status read
    // them.
    swap_side_choices(ctx);
    for_other_then_current(ctx, [&] {
        get_file_names(ctx);
        show_status(ctx);
    });
}

void copy_other_side(Context& ctx) {
    copy_other_side_choice(ctx);
    for_other_then_current(ctx, [&] {
        get_file_names(ctx);
        show_status(ctx);
    });
}

void refresh_both_sides(Context& ctx) {
    for_other_then_current(ctx, [&] {
        get_file_names(ctx);
        show_status(ctx);
    });
}

}  // namespace k2
