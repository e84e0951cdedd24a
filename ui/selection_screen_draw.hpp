// The drawing of the player selection screen: the main menu or key legend column (columns 2-25,
// rows 10-23), the list window (columns 30-73), the drive column (column 78) and the two
// animations between the menu and a legend. Rows of the menu column count 0 to 13 from row 10.
#pragma once

namespace k2 {

struct Context;

inline constexpr int kListRows = 14;        // rows of the menu column and of the list window
inline constexpr int kFirstListRow = 10;    // text row of row 0
inline constexpr int kListColumn = 30;      // first column of the list window
inline constexpr int kMenuColumn = 2;       // first column of the menu column
inline constexpr int kDriveColumn = 78;
inline constexpr int kReverseVideo = 0x200;     // added to a colour: reverse video
inline constexpr int kWhiteText = 15;      // colour 15

enum class LegendMode { filer = 1, options = 3 };

// The cursor steps of every list of the screen: round the ends when rotate_cursor is on, else
// stopping at them.
int cursor_up(const Context& ctx, int index, int count);
int cursor_down(const Context& ctx, int index, int count);

// The 14 rows of the list window from list_top, scrolled so that the selected entry keeps one
// row of margin to the window's edges.
void draw_file_list(Context& ctx);
// Rows first to end - 1 of the key legend of the filer and drive column, or of the options screen.
void draw_key_legend(Context& ctx, int first, int end, LegendMode mode);
// Rows first to end - 1 of the main menu, the cursor item reversed.
void draw_main_menu(Context& ctx, int first, int end);
// "@" and the selectable drive letters; the side's drive marked when highlighted.
void draw_drive_column(Context& ctx, bool highlighted);
void clear_list_window(Context& ctx);

// The separator line runs down (menu to legend) or up (legend to menu), one step a retrace
// every second step.
void menu_to_legend(Context& ctx);
void legend_to_menu(Context& ctx);

// The row of the main menu column that shows item `item` (0 to 4).
int menu_item_row(int item);

}  // namespace k2
