/*
 * Runs the dialogs that borrow the list window of the player selection and act on the side given
 * by cur_side. Apart from the mask toggle, which needs no input, each clears the window, waits for
 * keys and draws the file list again before it returns. A new drive, mask or sort order is listed
 * through file_moves, which refills the single file_list both sides share; the tree only reads the
 * path.
 */
#include "ui/dialogs.hpp"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/dos/dos_path.hpp"
#include "platform/dos/drives.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"
#include "ui/file_moves.hpp"
#include "ui/selection_screen_draw.hpp"
#include "ui/status_panel.hpp"

namespace k2 {

namespace {

constexpr uint8_t kEsc = 0x1B, kReturn = 0x0D;
constexpr char kBlockCursor = 0x7F;          // game-font block
constexpr size_t kMaskChars = 8;
// "*" and "?" stay allowed as wildcards. Dot and backslash are refused because get_file_names
// itself puts the path before the mask and ".kdl" after it.
constexpr std::string_view kNotInMask = ".\\:+<>|";
constexpr int kDialogRow = 16;
constexpr int kTreeFirstRow = 11, kTreeLastRow = 22, kTreeColumn = 31;
constexpr size_t kTreeNameChars = 12;
constexpr const char* kBranch = "\x86\xB9";  // the line-drawing corner, Shift-JIS 86B9h

// The sort dialog's lines, by sort_option, and the letters that choose them.
struct SortLine {
    char letter;
    const char* text;
};
// A line's index is stored as sort_option and switched on by func_for_sort, so the order must
// follow those numbers.
constexpr std::array<SortLine, 5> kSortLines{{
    {'c', "C:do not sort"},      // 0 off
    {'n', "N:new"},              // 1 new
    {'o', "O:old"},              // 2 old
    {'a', "A:alphabetical 1"},   // 3 alpabetical_1
    {'f', "F:alphabetical 2"},   // 4 alpabetical_2
}};

// Key groups and bits of the keys the dialogs look at while they read characters.
constexpr int kGroupBs = 1, kBitBs = 6;
constexpr int kGroupHome = 7, kBitHome = 6;
constexpr int kGroupH = 4, kBitH = 2;
constexpr int kGroupShifts = 14, kBitCtrl = 4;
constexpr int kGroupCursor = 7, kBitUp = 2, kBitDown = 5;

SideState& current_side(Context& ctx) { return ctx.selection.sides[ctx.selection.cur_side]; }

// One character from the console; the keyboard buffer is emptied after it.
uint8_t read_character(Context& ctx) {
    const KeyPress press = read_key(ctx.machine);
    flush_keys(ctx.machine);
    return press.ch;
}

}  // namespace

void prompt_drive(Context& ctx) {
    SideState& side = current_side(ctx);
    clear_list_window(ctx);
    for (;;) {
        set_cursor_position(ctx.machine, 35, kDialogRow);
        set_text_colour(ctx.machine, ctx.settings.normal_color);
        print_game_text(ctx.machine, "Log disk:%c", kBlockCursor);
        const uint8_t c = read_character(ctx);
        if (c == kEsc || c == kReturn) break;
        // Letters count from 1, so "c" gives 3, and 0 is the built-in list. A letter with no slot
        // in dir_paths, or whose drive is not ready, leaves -1 and the prompt asks again.
        int drive = -1;
        if (c == '@') {
            drive = 0;
        } else if (std::isalpha(c)) {
            const int k = std::tolower(c) - 'a' + 1;
            if (k < static_cast<int>(side.dir_paths.size()) + 1 && drive_ready(ctx.files, ctx.settings.negligible_drives, static_cast<char>(std::tolower(c)))) drive = k;
        }
        if (drive < 0) continue;
        side.drive = static_cast<uint8_t>(drive);
        // Lists from side.drive, which must be set first. The old index belonged to another list,
        // so the selection returns to entry 0, "*Human*".
        get_file_names(ctx);
        side.selected = 0;
        show_status(ctx);
        break;
    }
    draw_file_list(ctx);
    draw_drive_column(ctx, true);
}

// Edits a copy, so ESC leaves the side's mask as it was; RETURN alone stores it and lists the
// files again.
void edit_file_mask(Context& ctx) {
    SideState& side = current_side(ctx);
    std::string buffer = side.file_mask;
    // The plain mask "*" opens as an empty field, and RETURN on an empty field stores "*" again.
    if (!buffer.empty() && buffer.back() == '*') buffer.pop_back();
    clear_list_window(ctx);
    for (;;) {
        display_case(ctx.settings.use_capial_or_small, buffer);
        std::string shown = buffer;
        if (shown.size() < kMaskChars) shown += kBlockCursor;
        set_cursor_position(ctx.machine, 31, kDialogRow);
        set_text_colour(ctx.machine, ctx.settings.normal_color);
        print_game_text(ctx.machine, "File mask:[%-8s]", shown.c_str());
        const uint8_t c = read_character(ctx);
        // Tested before the character, so one that arrives while HOME is held starts a new mask.
        if (key_held(ctx.machine, kGroupHome, kBitHome)) buffer.clear();
        if (c == kReturn) {
            side.file_mask = buffer.empty() ? "*" : buffer;
            side.selected = 0;
            get_file_names(ctx);
            break;
        }
        if (c == kEsc) break;
        // Comes before the character test, so a deleting key cannot also add a character. On an
        // empty field it does nothing.
        if (key_held(ctx.machine, kGroupBs, kBitBs) || (key_held(ctx.machine, kGroupShifts, kBitCtrl) && key_held(ctx.machine, kGroupH, kBitH))) {
            if (!buffer.empty()) buffer.pop_back();
        } else if (c >= 0x21 && c <= 0x7E && kNotInMask.find(static_cast<char>(c)) == std::string_view::npos &&
                   buffer.size() < kMaskChars) {
            buffer += static_cast<char>(c);
        }
    }
    draw_file_list(ctx);
    draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
}

void toggle_file_mask(Context& ctx) {
    SideState& side = current_side(ctx);
    if (!side.file_mask.empty() && side.file_mask.front() == '*') {
        side.file_mask = side.saved_mask;
    } else {
        // Example: "AB*" is put aside and "*" listed; the next call brings "AB*" back.
        side.saved_mask = side.file_mask;
        side.file_mask = "*";
    }
    get_file_names(ctx);
    // The new list may be shorter than the old one. It holds at least "*Human*", so last is never
    // negative.
    const int last = static_cast<int>(ctx.selection.file_list.entries.size()) - 1;
    if (side.selected > last) side.selected = static_cast<int16_t>(last);
    draw_file_list(ctx);
    draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
}

void choose_sort_option(Context& ctx) {
    constexpr int kCount = static_cast<int>(kSortLines.size());
    clear_list_window(ctx);
    set_cursor_position(ctx.machine, 31, 12);
    set_text_colour(ctx.machine, ctx.settings.normal_color);
    print_game_text(ctx.machine, "Sort option");
    int c = ctx.settings.sort_option;
    for (bool chosen = false; !chosen;) {
        for (int k = 0; k < kCount; ++k) {
            set_cursor_position(ctx.machine, 33, 14 + k);
            set_text_colour(ctx.machine, kWhiteText + (k == c ? kReverseVideo : 0));
            print_game_text(ctx.machine, "%s", kSortLines[static_cast<size_t>(k)].text);
        }
        const uint8_t typed = read_key(ctx.machine).ch;
        const int ch = std::tolower(typed);
        // Any key ends the choice unless a branch below takes that back, as moving the highlight
        // or an unknown key does.
        chosen = true;
        int letter = -1;
        for (int k = 0; k < kCount; ++k)
            if (ch == kSortLines[static_cast<size_t>(k)].letter) letter = k;
        if (letter >= 0) c = letter;
        else if (ch == '8') c = cursor_up(ctx, c, kCount), chosen = false;
        else if (ch == '2') c = cursor_down(ctx, c, kCount), chosen = false;
        else if (ch == kEsc) c = ctx.settings.sort_option;
        else if (ch == ' ' || ch == kReturn) {}
        else {
            chosen = false;
            if (key_held(ctx.machine, kGroupCursor, kBitUp)) c = cursor_up(ctx, c, kCount);
            if (key_held(ctx.machine, kGroupCursor, kBitDown)) c = cursor_down(ctx, c, kCount);
        }
        flush_keys(ctx.machine);
    }
    // The names must be taken while the old sort_option holds, since the selected indexes point
    // into lists in that order. Afterwards each side looks its name up again. ESC passes here too,
    // with the setting unchanged.
    remember_selected_names(ctx);
    ctx.settings.sort_option = static_cast<int16_t>(c);
    restore_selected_names(ctx);
    draw_file_list(ctx);
    draw_key_legend(ctx, 0, kListRows, LegendMode::filer);
}

void show_directory_tree(Context& ctx) {
    const SideState& side = current_side(ctx);
    flush_keys(ctx.machine);
    clear_list_window(ctx);
    // Needs drive 1 or higher: drive 1 has index 0, and the built-in list has no path.
    const std::string& path = side.dir_paths[side.drive - 1u];
    int column = kTreeColumn, row = kTreeFirstRow;
    size_t start = 0;
    // One part between backslashes per turn. For "a:\GAMES", 8 characters long, end is 2 and start
    // becomes 3; then end is 8 and start becomes 9, past the size, and the loop stops.
    for (bool first = true; start <= path.size(); first = false) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        set_cursor_position(ctx.machine, column, row);
        // Reached by the thirteenth part; the cursor is already set, so the message stands on row
        // 23.
        if (row > kTreeLastRow) {
            set_text_colour(ctx.machine, ctx.settings.normal_color);
            print_game_text(ctx.machine, "Too Deep!");
            break;
        }
        if (first) {
            set_text_colour(ctx.machine, ctx.settings.color_of_dir);
            print_game_text(ctx.machine, "Root");
        } else {
            set_text_colour(ctx.machine, kWhiteText);
            console_printf(ctx.machine, "%s", kBranch);
            set_text_colour(ctx.machine, ctx.settings.color_of_dir);
            const std::string name = path.substr(start, std::min(end - start, kTreeNameChars));
            print_game_text(ctx.machine, "%s", name.c_str());
        }
        column += 2;
        ++row;
        start = end + 1;
    }
    set_text_colour(ctx.machine, kWhiteText);
    read_key(ctx.machine);
    draw_file_list(ctx);
}

}  // namespace k2
