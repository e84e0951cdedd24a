/*
 * Draws the player selection screen: a menu column holding the main menu or a key legend, the list
 * window and the drive column. What appears follows from ctx.selection and ctx.settings; drawing
 * the list also updates its scroll range and the letter case of its names. Game text takes two
 * columns per character and console_printf blanks take one, so 12 characters fill the menu column
 * and 22 the list window. The two animations move a separator through the menu column and reuse
 * the row drawing of menu and legend.
 */
#include "ui/selection_screen_draw.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/dos/dos_path.hpp"
#include "platform/dos/drives.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

// The main menu: item text and its row in the menu column.
struct MenuItem {
    const char* text;
    int row;
};
// The index is the value of menu_item, so the options must stay at 3, which legend_of_menu_item
// and run_screen_step test for.
constexpr std::array<MenuItem, 5> kSelectionMenu{{
    {"Start Game", 0},     // 0 play the match
    {"Left player", 3},    // 1 browse side 1
    {"Right player", 6},   // 2 browse side 0
    {"Options", 9},        // 3 the options screen
    {"Quit game", 13},     // 4 back to the title screen
}};

constexpr const char* kSeparator = "------------";
constexpr int kTopMargin = 1, kBottomMargin = 12;  // rows the selection keeps off the edges

// What dims a legend row of the filer and the drive column.
enum class Dim { never, on_builtins, on_builtins_or_not_filer };

struct LegendRow {
    Dim dim;
};
// Indexed by legend row like the switch in filer_legend_text, so the two must be changed together.
constexpr std::array<LegendRow, kListRows> kFilerDims{{
    {Dim::never},                     //  0 side name
    {Dim::never},                     //  1 separator
    {Dim::never},                     //  2 HELP
    {Dim::never},                     //  3 C exchange
    {Dim::on_builtins_or_not_filer},  //  4 E edit
    {Dim::on_builtins},               //  5 F file mask
    {Dim::on_builtins},               //  6 S sort
    {Dim::on_builtins_or_not_filer},  //  7 V view
    {Dim::never},                     //  8 W other side
    {Dim::never},                     //  9 X start
    {Dim::on_builtins},               // 10 \ root or current
    {Dim::on_builtins},               // 11 BS parent
    {Dim::never},                     // 12 right arrow
    {Dim::never},                     // 13 left arrow
}};

// The options legend; null rows are blank.
constexpr std::array<const char*, kListRows> kOptionsLegend{{
    "Options     ", "------------", nullptr, nullptr, nullptr, nullptr, nullptr,
    "HELP:Help   ", "X :Start    ", "CR:Change   ", "\x81\x82:Main menu", nullptr,
    "RLDN:Top    ", "RLUP:Bottom ",
}};

const SideState& current_side(const Context& ctx) { return ctx.selection.sides[ctx.selection.cur_side]; }

std::string filer_legend_text(const Context& ctx, int row) {
    const bool left = ctx.selection.cur_side == 1;
    const bool in_drives = ctx.selection.screen_state == ScreenState::drive_column;
    switch (row) {
        case 0: return left ? "Left Player " : "Right Player";
        case 1: return kSeparator;
        case 2: return "HELP:Help   ";
        case 3: return "C :Exchange ";
        case 4: return "E :Edit     ";
        case 5: return "F :File mask";
        case 6: return "S :Sort     ";
        case 7: return "V :View     ";
        case 8: return left ? "W :Right     " : "W :Left      ";
        case 9: return "X :Start    ";
        case 10: {
            const SideState& side = current_side(ctx);
            // Drive 0, the built-in programs, has no directory path; testing it first also keeps
            // the index drive - 1 in range. A path without a backslash counts as the root.
            const bool at_root = side.drive != 0 && side.dir_paths[side.drive - 1u].find('\\') == std::string::npos;
            char text[16];
            // Padding to 9 makes 3 + 9 = 12 characters, so "Root" fully covers an earlier
            // "Current".
            std::snprintf(text, sizeof text, "\\ :%-9.9s", at_root ? "Current" : "Root");
            return text;
        }
        case 11: return "BS:parent   ";
        case 12: return in_drives ? "\x82 :Main menu" : "\x82 :Drive    ";
        default: return in_drives ? "\x81 :Filer    " : "\x81 :Main menu";
    }
}

bool dimmed(const Context& ctx, int row) {
    const bool builtins = current_side(ctx).drive == 0;
    switch (kFilerDims[static_cast<size_t>(row)].dim) {
        case Dim::never: return false;
        case Dim::on_builtins: return builtins;
        case Dim::on_builtins_or_not_filer: return builtins || ctx.selection.screen_state != ScreenState::filer;
    }
    return false;
}

void at_menu_row(Context& ctx, int row) { set_cursor_position(ctx.machine, kMenuColumn, kFirstListRow + row); }

void draw_item_at(Context& ctx, int item, int row, bool reversed) {
    at_menu_row(ctx, row);
    set_text_colour(ctx.machine, ctx.settings.normal_color + (reversed ? kReverseVideo : 0));
    print_game_text(ctx.machine, "%-12s", kSelectionMenu[static_cast<size_t>(item)].text);
}

void draw_separator(Context& ctx, int row) {
    at_menu_row(ctx, row);
    set_text_colour(ctx.machine, ctx.settings.normal_color);
    print_game_text(ctx.machine, "%s", kSeparator);
}

// Waits for the retrace after an animation step; a step after an odd r does not wait.
void animation_wait(Context& ctx, int r) {
    wait_tick_byte(ctx.machine, 1);
    ctx.machine.tick_byte.store(static_cast<uint8_t>(r % 2));
}

LegendMode legend_of_menu_item(const Context& ctx) {
    return ctx.selection.menu_item == 3 ? LegendMode::options : LegendMode::filer;
}

std::string date_text(uint16_t date) {
    if (date == kNoDate) return "--------";
    char text[16];
    // The top 7 bits count years from 1980, the next 4 hold the month and the last 5 the day. A
    // year field of 23 gives (23 + 80) % 100 = 3, shown as 03.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", ((date >> 9) + 80) % 100, (date >> 5) & 0x0F, date & 0x1F);
    return text;
}

}  // namespace

int menu_item_row(int item) { return kSelectionMenu[static_cast<size_t>(item)].row; }

int cursor_up(const Context& ctx, int index, int count) {
    // count is added because % keeps a negative sign in C++: index 0 of 13 gives 12 % 13 = 12. It
    // is also the divisor, so it must be at least 1.
    if (ctx.settings.rotate_cursor) return (index + count - 1) % count;
    return std::max(index - 1, 0);
}

int cursor_down(const Context& ctx, int index, int count) {
    if (ctx.settings.rotate_cursor) return (index + 1) % count;
    return std::min(index + 1, count - 1);
}

void draw_file_list(Context& ctx) {
    SelectionState& selection = ctx.selection;
    std::vector<FileEntry>& entries = selection.file_list.entries;
    const int n = static_cast<int>(entries.size());
    const int s = current_side(ctx).selected;
    if (n <= kListRows) {
        selection.list_top = 0;
        selection.list_end = n;
    } else {
        // list_top persists between draws and moves only when the selection would leave its
        // margin. With 20 entries and list_top 0, selecting 13 exceeds 0 + 12, so list_top becomes
        // 1 and the entry sits on row 12. The first and last entries pin the window to its ends.
        if (s < 1) selection.list_top = 0;
        else if (s > n - 2) selection.list_top = n - kListRows;
        else if (s < selection.list_top + kTopMargin) selection.list_top = s - kTopMargin;
        else if (s > selection.list_top + kBottomMargin) selection.list_top = s - kBottomMargin;
        // A list_top left by a longer list may lie too far down: with 20 entries, list_top 10 and
        // entry 15 selected, the end is cut to 20 and the top moves back to 6, which keeps the
        // window full.
        selection.list_end = std::min(selection.list_top + kListRows, n);
        selection.list_top = selection.list_end - kListRows;
    }
    int row = kFirstListRow;
    for (int i = selection.list_top; i < selection.list_end; ++i, ++row) {
        FileEntry& entry = entries[static_cast<size_t>(i)];
        // A backslash in the name marks a directory, which gets a blank instead of the extension.
        // Entry 0 gets the blank too, so its colour must be decided before the suffix is tested.
        std::string suffix = i > 0 && entry.name.find('\\') == std::string::npos ? ".KDL" : " ";
        int colour = i == 0 ? ctx.settings.color_of_human
                     : suffix == " " ? ctx.settings.color_of_dir
                                     : ctx.settings.color_of_file;
        if (i == s) colour = selection.screen_state == ScreenState::filer ? colour + kReverseVideo : ctx.settings.color_of_selected;
        if (i > 0) {
            // entry refers into the list itself, so the stored name changes case, not just the
            // printed one.
            display_case(ctx.settings.use_capial_or_small, entry.name);
            display_case(ctx.settings.use_capial_or_small, suffix);
        }
        set_cursor_position(ctx.machine, kListColumn, row);
        set_text_colour(ctx.machine, colour);
        // 9 + 4 + 1 + 8 = 22 characters fill the 44 columns exactly; the precisions cut longer
        // names.
        print_game_text(ctx.machine, "%9.9s%4.4s %8.8s", entry.name.c_str(), suffix.c_str(), date_text(entry.date).c_str());
    }
    set_text_colour(ctx.machine, ctx.settings.normal_color);
    // Rows below a short list are blanked, since they may still show a longer one.
    for (; row < kFirstListRow + kListRows; ++row) {
        set_cursor_position(ctx.machine, kListColumn, row);
        console_printf(ctx.machine, "%44s", "");
    }
}

void draw_key_legend(Context& ctx, int first, int end, LegendMode mode) {
    // The clamping lets the animations ask for rows outside the column: the first step of
    // menu_to_legend asks for row 14 and draws nothing.
    for (int r = std::max(first, 0); r < std::min(end, kListRows); ++r) {
        at_menu_row(ctx, r);
        set_text_colour(ctx.machine, ctx.settings.normal_color);
        if (mode == LegendMode::options) {
            const char* text = kOptionsLegend[static_cast<size_t>(r)];
            if (text) print_game_text(ctx.machine, "%s", text);
            else console_printf(ctx.machine, "%24s", "");
            continue;
        }
        if (dimmed(ctx, r)) set_text_colour(ctx.machine, ctx.settings.color_of_not_available);
        print_game_text(ctx.machine, "%s", filer_legend_text(ctx, r).c_str());
    }
}

void draw_main_menu(Context& ctx, int first, int end) {
    for (int r = std::max(first, 0); r < std::min(end, kListRows); ++r) {
        bool drawn = false;
        for (int item = 0; item < static_cast<int>(kSelectionMenu.size()); ++item) {
            if (kSelectionMenu[static_cast<size_t>(item)].row != r) continue;
            draw_item_at(ctx, item, r, item == ctx.selection.menu_item);
            drawn = true;
        }
        if (drawn) continue;
        at_menu_row(ctx, r);
        set_text_colour(ctx.machine, ctx.settings.normal_color);
        console_printf(ctx.machine, "%24s", "");
    }
}

void draw_drive_column(Context& ctx, bool highlighted) {
    const int slots = ctx.selection.drive_slots;
    // Shares the 13 rows below "@" among the drives: 3 drives give 13 / 3 = 4, hence rows 10, 14,
    // 18 and 22. The max avoids dividing by zero when no drive is selectable.
    const int spacing = 13 / std::max(count_drives(ctx.files, ctx.settings.negligible_drives, slots), 1);
    const int marked = current_side(ctx).drive;
    int row = kFirstListRow;
    for (int k = 0; k <= slots; ++k) {
        // k is a side's drive number, 0 being the built-in programs, while drive_selectable counts
        // from 0: letter C is k = 3 and is asked for as 2.
        if (k > 0 && !drive_selectable(ctx.files, ctx.settings.negligible_drives, k - 1)) continue;
        int colour = ctx.settings.normal_color;
        if (highlighted && k == marked) {
            colour = ctx.selection.screen_state == ScreenState::drive_column ? ctx.settings.normal_color + kReverseVideo
                                                                             : ctx.settings.color_of_selected;
        }
        set_cursor_position(ctx.machine, kDriveColumn, row);
        set_text_colour(ctx.machine, colour);
        print_game_text(ctx.machine, "%c", 0x40 + k);
        row += spacing;
    }
}

void clear_list_window(Context& ctx) {
    set_text_colour(ctx.machine, ctx.settings.normal_color);
    for (int r = 0; r < kListRows; ++r) {
        set_cursor_position(ctx.machine, kListColumn, kFirstListRow + r);
        console_printf(ctx.machine, "%44s", "");
    }
}

// The separator moves from row 13 up to row 1, and each step draws the legend row just below it.
// From the item's own row on, it pushes the reversed item ahead: item 1, on row 3, is redrawn on
// rows 2, 1 and 0, each old copy being overwritten by the separator. Legend row 0 is not drawn
// here and needs a later draw_key_legend, as options_step makes.
void menu_to_legend(Context& ctx) {
    const int item = ctx.selection.menu_item;
    const LegendMode mode = legend_of_menu_item(ctx);
    for (int r = kListRows - 1; r >= 1; --r) {
        if (r - 1 < menu_item_row(item)) draw_item_at(ctx, item, r - 1, true);
        draw_separator(ctx, r);
        draw_key_legend(ctx, r + 1, r + 2, mode);
        animation_wait(ctx, r);
    }
}

// The separator runs down from row 1 with the menu appearing three rows behind it, and the item
// travels just above it until it reaches its own row.
void legend_to_menu(Context& ctx) {
    const int item = ctx.selection.menu_item;
    for (int r = 1; r < kListRows; ++r) {
        if (r - 1 < menu_item_row(item)) draw_item_at(ctx, item, r - 1, false);
        draw_separator(ctx, r);
        draw_main_menu(ctx, r - 3, r - 2);
        animation_wait(ctx, r);
    }
    // The last step, r = 13, drew menu row 10, so rows 11 to 13, with the quit item on 13, still
    // depend on this draw.
    draw_main_menu(ctx, 0, kListRows);
}

}  // namespace k2
