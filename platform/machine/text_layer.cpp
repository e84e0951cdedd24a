/*
 * Carries out the text operations by sending escape sequences and text to the console, or by
 * setting the cursor and attribute in m.console directly for the next write. Formatted text is
 * built whole before any of it is shown. Game text is mapped byte by byte to double-width codes,
 * whose patterns are kept in m.user_chars. restore_user_chars puts back what save_user_chars last
 * stored, and changes nothing if no save came first.
 */
#include "platform/machine/text_layer.hpp"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine/console.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/timer.hpp"

namespace k2 {

namespace {

// The console library's colour numbers 0-15 to the attribute's colour bits (5 green, 6 red, 7 blue).
constexpr std::array<uint8_t, 16> kColourBits{
    0x00,  // 0 black
    0x80,  // 1 blue
    0x20,  // 2 green
    0xA0,  // 3 cyan
    0x40,  // 4 red
    0xC0,  // 5 magenta
    0x60,  // 6 yellow
    0xE0,  // 7 white
    0x00,  // 8 as 0
    0x80,  // 9 as 1
    0x20,  // 10 as 2
    0xA0,  // 11 as 3
    0x40,  // 12 as 4
    0xC0,  // 13 as 5
    0x60,  // 14 yellow
    0xE0,  // 15 white
};

std::string vformat(const char* format, va_list args) {
    va_list copy;
    // Measuring uses up an argument list, so the first pass gets a copy and the second pass reads
    // the original.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    // One byte extra for the terminating zero that vsnprintf writes; the resize below cuts it off.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(length));
    return out;
}

// Splits a code into a bank and a place from 0 to 93: 7721h is bank 1, place 0. On -1 the bank is
// left as it was, so callers test the index first.
int user_char_index(uint16_t code, size_t& bank) {
    int high = code >> 8, low = code & 0xFF;
    if ((high != 0x76 && high != 0x77) || low < 0x21 || low > 0x7E) return -1;
    bank = high == 0x77 ? 1 : 0;
    return low - 0x21;
}

// The game font's bytes through the console, for a write that meets a pending sequence or lead
// byte.
[[gnu::noinline]] void write_game_bytes(Machine& m, std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        uint16_t code = game_font_code(m, static_cast<uint8_t>(c));
        if (code == 0) {
            out += "  ";
        } else {
            // The console takes Shift-JIS, so the JIS code is converted and sent high byte first.
            uint16_t sjis = jis_to_sjis(code);
            out += static_cast<char>(sjis >> 8);
            out += static_cast<char>(sjis & 0xFF);
        }
    }
    console_write(m, out);
}

}  // namespace

void text_display(Machine& m, bool on) {
    m.text_shown = on;
    if (on) console_write(m, "\x1b[>1h");
}

void cursor(Machine& m, bool on) { console_write(m, on ? "\x1b[>5l" : "\x1b[>5h"); }

bool function_key_row_shown(const Machine& m) { return m.console.function_key_row_shown; }

void show_function_key_row(Machine& m) { console_write(m, "\x1b[>1l"); }

void set_25_lines(Machine& m) { console_write(m, "\x1b[>3l"); }

int console_rows(Machine& m) {
    ConsoleState& con = m.console;
    int column = con.column, row = con.row;
    // Thirty is more rows than the screen has, so the cursor stops on the last one, and its
    // 0-based row plus 1 is the count. The caller's position is put back afterwards.
    console_write(m, "\x1b[30B");
    int rows = con.row + 1;
    con.column = column;
    con.row = row;
    return rows;
}

void clear_screen(Machine& m) { console_write(m, "\x1b[2J"); }

void set_cursor_position(Machine& m, int column, int row) {
    if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return;
    m.console.column = column - 1;
    m.console.row = row - 1;
}

uint8_t text_attribute(int colour) {
    // The mask keeps the index inside the table for every int. Without the shown bit the text
    // would be secret. Colour 201h gives 80h + 01h + 04h = 85h, blue reversed.
    uint8_t attr = static_cast<uint8_t>(kColourBits[static_cast<size_t>(colour & 15)] | kAttrShown);
    if (colour & 0x200) attr |= kAttrReverse;
    return attr;
}

void set_text_colour(Machine& m, int colour) { m.console.attr = text_attribute(colour); }

void console_printf(Machine& m, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    console_write(m, text);
}

uint16_t game_font_code(const Machine& m, uint8_t c) {
    // Must come before the range test below, which also covers 5Ch and would give 765Ch.
    if (c == '\\' && *m.use_back_slash == 1) return 0x7741;
    if (c >= 0x21 && c <= 0x5F) return static_cast<uint16_t>(0x7600 + c);
    if (c >= 0x60 && c <= 0x8F) return static_cast<uint16_t>(0x7721 + (c - 0x60));
    return 0;
}

void print_game_text(Machine& m, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    write_game_text(m, text);
}

void write_game_text(Machine& m, std::string_view text) {
    // The pending bytes have to be continued by real bytes; cells written directly would bypass
    // them.
    if (!m.console.pending.empty()) return write_game_bytes(m, text);
    // Each character is one whole double-width character or two spaces (code 0): straight to
    // the cells in runs, as the console would put their bytes, leaving nothing pending.
    std::array<uint16_t, 16> run;
    while (!text.empty()) {
        // Runs hold at most 16 codes, so 20 characters go out as 16 and then 4.
        const size_t n = std::min(text.size(), run.size());
        for (size_t i = 0; i < n; ++i) run[i] = game_font_code(m, static_cast<uint8_t>(text[i]));
        console_put_doubles(m, std::span(run.data(), n));
        text.remove_prefix(n);
    }
}

void print_centred(Machine& m, int row, std::string_view text) {
    // The length is in bytes, so a double-byte character counts as its two cells; 10 bytes start
    // at column 35. Text must stay under 80 bytes: from there on the column is below 1, the move
    // is ignored and writing starts wherever the cursor stands.
    set_cursor_position(m, 40 - static_cast<int>(text.size()) / 2, row);
    console_write(m, text);
}

uint16_t game_font_slot_code(int index) {
    // Index 3Eh is the last of the first range, 765Fh, and 3Fh starts the second at 7721h.
    return static_cast<uint16_t>(index < 0x3F ? 0x7621 + index : 0x7721 + (index - 0x3F));
}

void save_user_chars(Machine& m) {
    m.saved_user_chars.clear();
    // Dereferencing is sound because every slot code below kGameFontChars lies in the range
    // user_char accepts; raising that count past the second bank would break this.
    for (int i = 0; i < kGameFontChars; ++i) m.saved_user_chars.push_back(*user_char(m, game_font_slot_code(i)));
}

void restore_user_chars(Machine& m) {
    const auto& saved = m.saved_user_chars;
    for (size_t i = 0; i < saved.size(); ++i) define_user_char(m, game_font_slot_code(static_cast<int>(i)), saved[i]);
}

void define_user_char(Machine& m, uint16_t code, const CharPattern& pattern) {
    size_t bank = 0;
    int index = user_char_index(code, bank);
    if (index >= 0) m.user_chars[bank][static_cast<size_t>(index)] = pattern;
}

const CharPattern* user_char(const Machine& m, uint16_t code) {
    size_t bank = 0;
    int index = user_char_index(code, bank);
    return index < 0 ? nullptr : &m.user_chars[bank][static_cast<size_t>(index)];
}

void scroll_clear(Machine& m) {
    set_cursor_position(m, 80, 40);  // outside the screen: ignored, the cursor stays
    for (int i = 0; i < 40; ++i) {
        console_write(m, "\r\n");
        wait_retrace(m);
    }
}

}  // namespace k2
