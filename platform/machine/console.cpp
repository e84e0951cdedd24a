/*
 * Turns a byte stream into cells of the text layer, moving a cursor and a current attribute held
 * in the machine's console state. console_write sorts the bytes: printable ones are placed at the
 * cursor, while a Shift-JIS lead byte or an ESC is parked in the pending string until the rest
 * arrives, even in a later call. Column 80 is a legal cursor position meaning that the line is
 * full; the break happens when the next character is placed.
 */
#include "platform/machine/console.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/machine.hpp"

namespace k2 {

namespace {

constexpr char kEsc = 0x1B;

// ESC[30m..37m colour n - 30: bit 0 red, 1 green, 2 blue; to the attribute's bits 5 G, 6 R, 7 B.
uint8_t ansi_colour_bits(int n) {
    // For example ESC[33m gives n = 3, so 20h | 40h = 60h: green and red, which is yellow.
    return static_cast<uint8_t>(((n & 2) ? 0x20 : 0) | ((n & 1) ? 0x40 : 0) | ((n & 4) ? 0x80 : 0));
}

void clear_cells(Machine& m, int from, int to) {  // cell indices, `to` exclusive
    // The range is cut to the text layer, so callers may pass an end beyond the last cell. Cleared
    // cells get the default attribute, not the cursor's current one.
    for (int i = std::max(from, 0); i < std::min(to, kTextColumns * kTextRows); ++i)
        m.text[static_cast<size_t>(i)] = TextCell{};
}

void scroll_up(Machine& m) {
    int lines = console_lines(m);
    auto& text = m.text;
    // The destination lies before the source, so the overlapping forward copy is sound. While the
    // function-key row is shown, lines is 24 and the bottom row stays where it is.
    std::copy(text.begin() + kTextColumns, text.begin() + lines * kTextColumns, text.begin());
    clear_cells(m, (lines - 1) * kTextColumns, lines * kTextColumns);
}

void line_feed(Machine& m) {
    ConsoleState& con = m.console;
    // The column is kept; only CR returns it to 0. The test is >= because the cursor may stand
    // below the last usable row once the function-key row has been shown; it is then pulled back
    // up.
    if (con.row + 1 >= console_lines(m)) {
        con.row = console_lines(m) - 1;
        scroll_up(m);
    } else {
        ++con.row;
    }
}

// Before a character of `width` cells: a cursor past the line's end goes to the next line.
void make_room(Machine& m, int width) {
    ConsoleState& con = m.console;
    // A double-width character at column 79 needs 81 cells, so it moves down whole and cell 79
    // keeps its old content. A single one breaks the line only at column 80.
    if (con.column + width > kTextColumns) {
        con.column = 0;
        line_feed(m);
    }
}

void put_single(Machine& m, uint8_t byte) {
    ConsoleState& con = m.console;
    make_room(m, 1);
    text_cell(m, con.column, con.row) = TextCell{byte, con.attr};
    ++con.column;
}

void put_double(Machine& m, uint16_t jis) {
    ConsoleState& con = m.console;
    make_room(m, 2);
    // The cursor's column is never below 0 and make_room leaves it at 78 or before: the right
    // half goes to the next cell of the same row.
    TextCell* cell = &text_cell(m, con.column, con.row);
    cell[0] = TextCell{jis, con.attr};
    cell[1] = TextCell{static_cast<uint16_t>(jis | kRightHalf), con.attr};
    con.column += 2;
}

// console_put_doubles for a run the line breaks in: one character at a time. Out of line, so
// that the common run that fits needs no call.
[[gnu::noinline]] void put_doubles_breaking(Machine& m, std::span<const uint16_t> jis) {
    for (uint16_t code : jis) {
        if (code != 0) {
            put_double(m, code);
        } else {
            // Two separate singles, so the pair may be split: at column 79 one space ends this
            // line and the other starts the next.
            put_single(m, ' ');
            put_single(m, ' ');
        }
    }
}

std::vector<int> parameters(std::string_view body) {
    std::vector<int> values;
    std::string current;
    for (char c : body) {
        if (c == ';') {
            // An omitted number becomes -1, which the callers treat like 0, as the default. "5;"
            // yields {5, -1}, and an empty body yields {-1}, so the result has at least one
            // element.
            values.push_back(current.empty() ? -1 : std::atoi(current.c_str()));
            current.clear();
        } else {
            current += c;
        }
    }
    values.push_back(current.empty() ? -1 : std::atoi(current.c_str()));
    return values;
}

void select_graphic_rendition(ConsoleState& con, const std::vector<int>& values) {
    // The numbers apply in order, so a 0 wipes what stood before it in the same sequence.
    for (int v : values) {
        if (v <= 0) con.attr = kAttrWhite;
        else if (v == 4) con.attr |= kAttrUnderline;
        else if (v == 5) con.attr |= kAttrBlink;
        else if (v == 7) con.attr |= kAttrReverse;
        else if (v == 8) con.attr = static_cast<uint8_t>(con.attr & ~kAttrShown);
        else if (v >= 30 && v <= 37) con.attr = static_cast<uint8_t>((con.attr & 0x1F) | ansi_colour_bits(v - 30));
        else if (v >= 40 && v <= 47)
            con.attr = static_cast<uint8_t>((con.attr & 0x1F) | ansi_colour_bits(v - 40) | kAttrReverse);
    }
}

// Runs a complete control sequence: `body` is what lies between ESC[ and the final byte.
void control_sequence(Machine& m, std::string_view body, char final) {
    ConsoleState& con = m.console;
    if (!body.empty() && body[0] == '>') {
        int n = std::atoi(std::string(body.substr(1)).c_str());
        // Any final byte other than 'h' counts as 'l'. Note the sense: 'h' hides and 'l' shows.
        bool set = final == 'h';
        if (n == 1) con.function_key_row_shown = !set;
        else if (n == 5) con.cursor_shown = !set;
        // n == 3: 25 lines (l) or 20 lines (h); the model always shows 25.
        return;
    }
    std::vector<int> values = parameters(body);
    int first = values[0];
    // The cursor moves take a missing or zero count as 1.
    int count = first <= 0 ? 1 : first;
    int lines = console_lines(m);
    switch (final) {
        case 'H':
        case 'f': {
            int row = first <= 0 ? 1 : first;
            // Positions in the sequence are 1-based: ESC[;5H has no row, so it goes to row 0,
            // column 4.
            int column = values.size() > 1 && values[1] > 0 ? values[1] : 1;
            con.row = std::clamp(row - 1, 0, lines - 1);
            con.column = std::clamp(column - 1, 0, kTextColumns - 1);
            break;
        }
        case 'A': con.row = std::max(con.row - count, 0); break;
        // Cursor moves stop at the edges; unlike LF they do not scroll.
        case 'B': con.row = std::min(con.row + count, lines - 1); break;
        case 'C': con.column = std::min(con.column + count, kTextColumns - 1); break;
        // A cursor past the line's end counts as standing on the last column, so ESC[D from column
        // 80 goes to 78.
        case 'D': con.column = std::max(std::min(con.column, kTextColumns - 1) - count, 0); break;
        case 's': con.saved_column = con.column; con.saved_row = con.row; break;
        case 'u': con.column = con.saved_column; con.row = con.saved_row; break;
        case 'J': {
            int here = con.row * kTextColumns + std::min(con.column, kTextColumns);
            if (first == 2) {
                // The full clear covers all 25 rows, the function-key row included, and homes the
                // cursor. The form that clears from the cursor stops at the console's last line.
                clear_cells(m, 0, kTextColumns * kTextRows);
                con.column = con.row = 0;
            } else if (first == 1) {
                clear_cells(m, 0, here + 1);
            } else {
                clear_cells(m, here, kTextColumns * lines);
            }
            break;
        }
        case 'K': {
            int start = con.row * kTextColumns;
            int here = start + std::min(con.column, kTextColumns);
            if (first == 2) clear_cells(m, start, start + kTextColumns);
            else if (first == 1) clear_cells(m, start, here + 1);
            else clear_cells(m, here, start + kTextColumns);
            break;
        }
        case 'm': select_graphic_rendition(con, values); break;
        default: break;  // sequences the system never sends are dropped
    }
}

// Feeds one byte of an escape sequence; returns true when the sequence is complete.
bool escape_byte(Machine& m, std::string& pending) {
    ConsoleState& con = m.console;
    // The caller has already appended the new byte, so pending holds the sequence from ESC on.
    if (pending.size() < 2) return false;
    char second = pending[1];
    if (second == '[') {
        if (pending.size() < 3) return false;
        char last = pending.back();
        // Digits, ';' and '>' keep the sequence open; a letter or '@' ends it. For ESC[2J the body
        // passed on is "2".
        if ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z') || last == '@') {
            control_sequence(m, std::string_view(pending).substr(2, pending.size() - 3), last);
            return true;
        }
        return pending.size() > 32;  // a runaway sequence is dropped
    }
    if (second == '=') {  // ESC = row+20h column+20h
        if (pending.size() < 4) return false;
        // For example the bytes 25h 2Ah after ESC = give row 5, column 10.
        con.row = std::clamp(static_cast<uint8_t>(pending[2]) - 0x20, 0, console_lines(m) - 1);
        con.column = std::clamp(static_cast<uint8_t>(pending[3]) - 0x20, 0, kTextColumns - 1);
        return true;
    }
    if (second == '*') {
        clear_cells(m, 0, kTextColumns * kTextRows);
        con.column = con.row = 0;
    }
    // Any other second byte ends the sequence at once, and neither byte is shown.
    return true;
}

}  // namespace

int console_lines(const Machine& m) { return m.console.function_key_row_shown ? kTextRows - 1 : kTextRows; }

TextCell& text_cell(Machine& m, int column, int row) {
    // Both coordinates are clamped, so a cursor at column 80 yields the row's last cell instead of
    // the next row's first.
    return m.text[static_cast<size_t>(std::clamp(row, 0, kTextRows - 1) * kTextColumns +
                                                std::clamp(column, 0, kTextColumns - 1))];
}

const TextCell& text_cell(const Machine& m, int column, int row) {
    return m.text[static_cast<size_t>(std::clamp(row, 0, kTextRows - 1) * kTextColumns +
                                                std::clamp(column, 0, kTextColumns - 1))];
}

// The gap between the two ranges holds A1h-DFh, the single-width katakana.
bool is_sjis_lead(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

uint16_t jis_to_sjis(uint16_t jis) {
    int j1 = jis >> 8, j2 = jis & 0xFF;
    if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return 0;
    // Two JIS rows share one lead byte. The odd row takes the lower trail bytes, skipping 7Fh, and
    // the even row those from 9Fh up. For example 2422h gives 12h + 70h = 82h and 22h + 7Eh = A0h,
    // so 82A0h.
    int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    int s2 = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
    return static_cast<uint16_t>(s1 << 8 | s2);
}

uint16_t sjis_to_jis(uint16_t sjis) {
    int s1 = sjis >> 8, s2 = sjis & 0xFF;
    // Leads above EFh are refused although is_sjis_lead accepts them: F0h would give a JIS row of
    // 80h, beyond 7Eh.
    if (!is_sjis_lead(static_cast<uint8_t>(s1)) || s1 > 0xEF || s2 < 0x40 || s2 > 0xFC || s2 == 0x7F) return 0;
    int j1 = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2;
    int j2;
    if (s2 >= 0x9F) {
        j2 = s2 - 0x7E;
    } else {
        // A trail byte below 9Fh belongs to the odd row of the pair: 8140h gives 22h - 1 = 21h and
        // 40h - 1Fh = 21h, so 2121h.
        --j1;
        j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<uint16_t>(j1 << 8 | j2);
}

void console_put_doubles(Machine& m, std::span<const uint16_t> jis) {
    ConsoleState& con = m.console;
    const int width = 2 * static_cast<int>(jis.size());
    // One test covers the whole run. A run ending exactly at column 80 still fits and leaves the
    // break to the next character.
    if (con.column + width > kTextColumns) return put_doubles_breaking(m, jis);
    // All on this line: consecutive cells, no line break.
    TextCell* cell = &text_cell(m, con.column, con.row);
    for (uint16_t code : jis) {
        const bool spaces = code == 0;
        *cell++ = TextCell{spaces ? uint16_t{' '} : code, con.attr};
        *cell++ = TextCell{spaces ? uint16_t{' '} : static_cast<uint16_t>(code | kRightHalf), con.attr};
    }
    con.column += width;
}

void console_write(Machine& m, std::string_view bytes) {
    ConsoleState& con = m.console;
    for (char c : bytes) {
        uint8_t byte = static_cast<uint8_t>(c);
        if (!con.pending.empty()) {
            if (con.pending[0] == kEsc) {
                con.pending += c;
                if (escape_byte(m, con.pending)) con.pending.clear();
                continue;
            }
            uint8_t lead = static_cast<uint8_t>(con.pending[0]);
            // Cleared before the byte is examined, since this byte may itself become the new
            // pending lead or ESC.
            con.pending.clear();
            uint16_t jis = sjis_to_jis(static_cast<uint16_t>(lead << 8 | byte));
            if (jis != 0) {
                put_double(m, jis);
                continue;
            }
            // Not a valid second byte: the lead byte stands for itself, this byte is read anew.
            put_single(m, lead);
        }
        switch (byte) {
            case 0x1B: con.pending.assign(1, c); break;
            case '\r': con.column = 0; break;
            case '\n': line_feed(m); break;
            // Moves back without erasing, and stops at column 0 rather than going up a row. From
            // column 80 it goes to 79.
            case '\b': con.column = std::max(std::min(con.column, kTextColumns) - 1, 0); break;
            case '\t': {
                // Tab stops lie every 8 columns: 7 goes to 8, 8 to 16, and 72 or more to 80. The
                // cells passed over are not written.
                int next = std::min(con.column, kTextColumns - 1) / 8 * 8 + 8;
                con.column = std::min(next, kTextColumns);
                break;
            }
            default:
                if (byte < 0x20) break;  // other control codes show nothing
                if (is_sjis_lead(byte)) con.pending.assign(1, c);
                else put_single(m, byte);
        }
    }
}

}  // namespace k2
