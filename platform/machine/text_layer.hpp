// The text layer's operations: showing it, the cursor, the function-key row, the console
// library (clear, position, colour, formatted write), the game font and the user-definable
// characters, and the scrolling clear.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/machine.hpp"

namespace k2 {

struct Machine;

void text_display(Machine& m, bool on);   // on also hides the function-key row
void cursor(Machine& m, bool on);
bool function_key_row_shown(const Machine& m);
void show_function_key_row(Machine& m);
void set_25_lines(Machine& m);
int console_rows(Machine& m);             // lines the console shows: 25 (24 with the key row)

// The console library. Columns and rows count from 1; a position outside 80 x 25 is ignored.
// Colours 0-15 fold onto the eight text colours (1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 and 14 yellow, 7 and 15 white, 8-13 as 0-5); adding 200h shows the text reversed.
void clear_screen(Machine& m);
void set_cursor_position(Machine& m, int column, int row);
void set_text_colour(Machine& m, int colour);
void console_printf(Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The attribute byte the library writes for a colour number.
uint8_t text_attribute(int colour);

// Formats like printf, then shows each character in the game font: 21h-8Fh as double-width
// user characters (21h-5Fh as 7600h + c, 60h-8Fh as 7721h + (c - 60h); the backslash as 7741h
// when use_back_slash is on), every other character as two spaces.
void print_game_text(Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The game-font code (JIS) that shows character c, or 0 for two spaces.
uint16_t game_font_code(const Machine& m, uint8_t c);
// Shows text as print_game_text shows its formatted output (for text already formatted).
void write_game_text(Machine& m, std::string_view text);
// Writes text with its first column at 40 - length / 2 on row (both from 1).
void print_centred(Machine& m, int row, std::string_view text);

// User-definable characters: codes 7621h-767Eh and 7721h-777Eh. Others are ignored.
void save_user_chars(Machine& m);      // the game font's 111 codes
void restore_user_chars(Machine& m);
void define_user_char(Machine& m, uint16_t code, const CharPattern& pattern);
const CharPattern* user_char(const Machine& m, uint16_t code);  // null outside the range

// The 111 codes of the game font in order: 7621h-765Fh, then 7721h-7750h.
uint16_t game_font_slot_code(int index);
inline constexpr int kGameFontChars = 111;

// Forty line breaks, one per retrace: the text screen scrolls empty.
void scroll_clear(Machine& m);

}  // namespace k2
