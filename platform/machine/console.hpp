// The console: the byte stream written to the text layer, interpreted as the PC-9801 MS-DOS
// console does. Shift-JIS double-width characters, CR, LF (scrolling at the bottom), BS, TAB,
// and the escape sequences ESC[r;cH, ESC[nA/B/C/D, ESC[s, ESC[u, ESC[nJ, ESC[nK,
// ESC[...m (0 normal, 4 underline, 5 blink, 7 reverse, 8 secret, 30-37 colours, 40-47 reversed
// colours), ESC[>1h/l function-key row hidden/shown, ESC[>3l 25 lines, ESC[>5h/l cursor
// hidden/shown, ESC* (clear) and ESC=rc (position). A character written in the last column
// leaves the cursor past it; the next character goes to the start of the next line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace k2 {

struct Machine;
struct TextCell;

void console_write(Machine& m, std::string_view bytes);

// What console_write does for a run of double-width characters when no escape sequence or
// lead byte is pending (console.pending empty): each character of the valid JIS code `jis` at the cursor
// in the current attribute, the cursor moving on past it, the line breaking where a character
// no longer fits. A code 0 stands for two single spaces. For writers that would otherwise build
// the characters' bytes.
void console_put_doubles(Machine& m, std::span<const uint16_t> jis);

// The lines the console uses: 25, or 24 while the function-key row is shown.
int console_lines(const Machine& m);

// The cell at 0-based (column, row); direct text-memory access for the screens that write
// cells themselves (covered columns, semigraphics).
TextCell& text_cell(Machine& m, int column, int row);
const TextCell& text_cell(const Machine& m, int column, int row);

// JIS X 0208 code to Shift-JIS bytes (high byte first) and back; 0 when not a valid pair.
uint16_t jis_to_sjis(uint16_t jis);
uint16_t sjis_to_jis(uint16_t sjis);
bool is_sjis_lead(uint8_t byte);

}  // namespace k2
