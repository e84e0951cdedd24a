/*
 * Feeds text to a simulated machine by two routes, byte streams through the console and game-font
 * strings through print_game_text or write_game_text, and checks what arrives. Both routes fill
 * the same cells of character code and attribute and move the same cursor, so the tests can look
 * at single cells, at the cursor or at a UTF-8 dump of the screen. Further tests cover the
 * user-definable characters and the palette, with a fade that also clears the text. Settings sit
 * on the Context beside the machine and have to be set before the call they influence.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/host/host_text.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/palette.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace {

using k2::Context;

// A new Context for each case keeps the cursor, attribute and half-read sequences of one case out
// of the next.
std::unique_ptr<Context> fresh() { return std::make_unique<Context>(); }

// Row `row` (0-based) of the text dump.
std::string dump_line(const Context& ctx, int row) {
    // The dump ends each of its 25 rows with a newline and drops trailing blanks, so rows 0 to 24
    // can be asked for and a blank row gives an empty string.
    std::string dump = k2::text_dump(ctx.machine);
    size_t start = 0;
    for (int i = 0; i < row; ++i) start = dump.find('\n', start) + 1;
    return dump.substr(start, dump.find('\n', start) - start);
}

TEST(Console, ByteStreamsMoveTheCursorAndFillCells) {
    // The expected column and row count from 0, but escape sequences count from 1 and name the row
    // first: ESC[3;5H goes to row 2, column 4, and the Z written there leaves the cursor at column
    // 5.
    struct Case { std::string bytes; int column, row; std::string line0; };
    const Case cases[] = {
        {"AB\rC", 1, 0, "CB"},
        {"AB\nC", 3, 1, "AB"},                         // LF moves down only
        {"ABC\b\bX", 2, 0, "AXC"},
        {"A\tB", 9, 0, "A       B"},
        {"\x1b[3;5HZ", 5, 2, ""},
        {"\x1b[3;5H\x1b[2AZ\x1b[s\x1b[10C\x1b[u", 5, 0, "    Z"},
        {"ABCD\x1b[1;3H\x1b[K", 2, 0, "AB"},
        {"XY\x1b[2J", 0, 0, ""},
        {"\x1b[7mR\x1b[0mN", 2, 0, "RN"},
        {"\x1b[>5h\x1b[>1lq", 1, 0, "q"},
        {std::string(80, 'x') + "y", 1, 1, std::string(80, 'x')},  // wraps only at the next character
    };
    for (const Case& c : cases) {
        auto ctx = fresh();
        ctx->machine.console.function_key_row_shown = false;
        k2::console_write(ctx->machine, c.bytes);
        EXPECT_EQ(ctx->machine.console.column, c.column) << c.bytes;
        EXPECT_EQ(ctx->machine.console.row, c.row) << c.bytes;
        EXPECT_EQ(dump_line(*ctx, 0), c.line0) << c.bytes;
    }
}

TEST(Console, AttributesCursorAndFunctionKeyRow) {
    auto ctx = fresh();
    // 31m selects red, 7m adds the reverse bit 04h to it (41h becomes 45h), and 0m drops both. Of
    // the private sequences, >5h hides the cursor and >1h the function key row.
    k2::console_write(ctx->machine, "\x1b[31mr\x1b[7mi\x1b[0mn\x1b[>5h\x1b[>1h");
    EXPECT_EQ(k2::text_cell(ctx->machine, 0, 0).attr, 0x41);        // red
    EXPECT_EQ(k2::text_cell(ctx->machine, 1, 0).attr, 0x45);        // red reversed
    EXPECT_EQ(k2::text_cell(ctx->machine, 2, 0).attr, k2::kAttrWhite);
    EXPECT_FALSE(ctx->machine.console.cursor_shown);
    EXPECT_FALSE(k2::function_key_row_shown(ctx->machine));
    k2::show_function_key_row(ctx->machine);
    EXPECT_TRUE(k2::function_key_row_shown(ctx->machine));
    EXPECT_EQ(k2::console_rows(ctx->machine), 24);
    k2::text_display(ctx->machine, true);  // hides the row again
    EXPECT_EQ(k2::console_rows(ctx->machine), 25);
    EXPECT_EQ(ctx->machine.console.column, 3);               // console_rows puts the cursor back
}

TEST(Console, ShiftJisDoubleWidthAndScrolling) {
    auto ctx = fresh();
    // The function key row takes one of the 25 rows from the console; hiding it gives this test
    // the bottom row to scroll from.
    ctx->machine.console.function_key_row_shown = false;
    // After 79 dots only column 79 is free. A kanji needs two cells and is never split, so it
    // moves whole to columns 0 and 1 of the next row, its second cell carrying the same code plus
    // the right-half flag.
    k2::console_write(ctx->machine, std::string(79, '.') + k2::utf8_to_sjis("漢"));
    EXPECT_EQ(k2::text_cell(ctx->machine, 79, 0).code, 0x20);  // the last column left blank
    EXPECT_EQ(k2::text_cell(ctx->machine, 0, 1).code, 0x3441);               // JIS of the kanji
    EXPECT_EQ(k2::text_cell(ctx->machine, 1, 1).code, 0x3441 | k2::kRightHalf);
    EXPECT_EQ(dump_line(*ctx, 1), "漢");
    // The column comes first here and both count from 1, so this is the bottom left corner. The LF
    // after "bottom" then has no row to move to and scrolls the screen: row 1 becomes row 0 and
    // row 24 becomes row 23.
    k2::set_cursor_position(ctx->machine, 1, 25);
    k2::console_write(ctx->machine, "bottom\r\n");
    EXPECT_EQ(dump_line(*ctx, 0), "漢");  // everything one row up
    EXPECT_EQ(dump_line(*ctx, 23), "bottom");
    EXPECT_EQ(dump_line(*ctx, 24), "");
}

TEST(ConsoleLibrary, ColoursFoldAndPositionsOutsideAreIgnored) {
    struct Case { int colour; uint8_t attr; };
    const Case cases[] = {{15, 0xE1}, {7, 0xE1}, {1, 0x81}, {2, 0x21}, {4, 0x41}, {6, 0x61}, {14, 0x61},
                          {9, 0x81}, {13, 0xC1}, {0, 0x01}, {0x20F, 0xE5}, {0x204, 0x45}};
    // Colour bit 0 gives 80h, bit 1 gives 20h and bit 2 gives 40h, while bit 3 is dropped, which
    // folds 16 colours to 8. 200h adds the reverse bit 04h, and 01h is set throughout. So 13 = 8 +
    // 4 + 1 becomes 40h + 80h + 01h = C1h.
    for (const Case& c : cases) EXPECT_EQ(k2::text_attribute(c.colour), c.attr) << c.colour;
    auto ctx = fresh();
    k2::set_cursor_position(ctx->machine, 10, 5);
    // A position with one bad coordinate is ignored whole: neither the usable column 80 nor the
    // usable row 1 of the next call moves the cursor from column 9, row 4.
    k2::set_cursor_position(ctx->machine, 80, 40);
    k2::set_cursor_position(ctx->machine, 0, 1);
    EXPECT_EQ(ctx->machine.console.column, 9);
    EXPECT_EQ(ctx->machine.console.row, 4);
    k2::set_text_colour(ctx->machine, 0x202);
    k2::console_printf(ctx->machine, "%03d", 7);
    EXPECT_EQ(dump_line(*ctx, 4), "         007");
    EXPECT_EQ(k2::text_cell(ctx->machine, 9, 4).attr, 0x25);
}

TEST(GameText, EachCharacterTakesTwoColumns) {
    // A 0 in codes stands for a character without a glyph, which leaves blank cells (20h) but
    // still takes its two columns.
    struct Case { const char* text; int use_back_slash; std::vector<uint16_t> codes; };
    const Case cases[] = {
        {"A B", 0, {0x7641, 0, 0x7642}},
        {"!_`", 0, {0x7621, 0x765F, 0x7721}},
        {"\\", 0, {0x765C}},
        {"\\", 1, {0x7741}},
        {"\x8F\x90~", 0, {0x7750, 0, 0x773F}},
    };
    for (const Case& c : cases) {
        auto ctx = fresh();
        // The setting changes only where a backslash is found: at 765Ch when it is 0, at 7741h
        // when it is 1.
        ctx->settings.use_back_slash = static_cast<int16_t>(c.use_back_slash);
        k2::print_game_text(ctx->machine, "%s", c.text);
        EXPECT_EQ(ctx->machine.console.column, static_cast<int>(c.codes.size()) * 2) << c.text;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            uint16_t expected = c.codes[i] == 0 ? 0x20 : c.codes[i];
            EXPECT_EQ(k2::text_cell(ctx->machine, static_cast<int>(i * 2), 0).code, expected) << c.text << " " << i;
        }
    }
    auto ctx = fresh();
    // " 3.14" has five characters and so takes ten columns. In the dump each glyph is its
    // character and a blank for the second column; the blank after the 4 is trailing and dropped.
    k2::print_game_text(ctx->machine, "%5.2f", 3.14159);
    EXPECT_EQ(ctx->machine.console.column, 10);
    EXPECT_EQ(dump_line(*ctx, 0), "  3 . 1 4");
}

// The game font's text written straight to the cells must leave the text layer and the console
// exactly as the console would after reading the same characters as bytes: wrapping at the line's
// end, scrolling at the bottom, and a lead byte or escape sequence left pending before it.
TEST(GameText, StraightToTheCellsAsTheConsoleWouldShowItsBytes) {
    struct Case { int column, row; const char* before; std::string text; };
    const std::string long_run(21, '7');  // more than one run of the writer's buffer
    const Case cases[] = {
        {37, 3, "", "123"},                 // the clock
        {75, 5, "", "12345"},               // wraps inside a run of glyphs
        {77, 5, "", "1 2"},                 // wraps at a glyph-less character
        {70, 24, "", "ABCDEFGH"},           // wraps on the last row: the screen scrolls
        {0, 2, "", long_run + " " + long_run},
        {10, 2, "\x88", "456"},             // a lead byte pending
        {10, 2, "\x1b[3", "456"},           // an escape sequence pending
        {10, 2, "\x1b[33m", "789"},         // a colour set before
    };
    for (const Case& c : cases) {
        auto direct = fresh();
        auto bytes = fresh();
        // Both machines get the same cursor and the same leading bytes through the console, so a
        // difference found later can come only from the way the text itself was written.
        for (Context* ctx : {direct.get(), bytes.get()}) {
            k2::set_cursor_position(ctx->machine, c.column + 1, c.row + 1);
            k2::console_write(ctx->machine, c.before);
        }
        k2::write_game_text(direct->machine, c.text);
        std::string sjis;
        for (char ch : c.text) {
            const uint16_t code = k2::game_font_code(bytes->machine, static_cast<uint8_t>(ch));
            // Two spaces stand in for a missing glyph, and the console may part them at the line's
            // end, unlike a glyph. With "1 2" from column 77, the 1 fills 77 and 78, one space
            // lands in 79, the other in column 0 of the next row, and the 2 starts at column 1.
            const uint16_t pair = code == 0 ? uint16_t{0x2020} : k2::jis_to_sjis(code);
            // The lead byte must go first, or the console would pair the bytes wrongly.
            sjis += static_cast<char>(pair >> 8);
            sjis += static_cast<char>(pair & 0xFF);
        }
        k2::console_write(bytes->machine, sjis);
        const std::string label = std::to_string(c.column) + "," + std::to_string(c.row) + " " + c.text;
        EXPECT_TRUE(direct->machine.text == bytes->machine.text) << label;
        EXPECT_EQ(direct->machine.console.column, bytes->machine.console.column) << label;
        EXPECT_EQ(direct->machine.console.row, bytes->machine.console.row) << label;
        // Equal cells are not enough: a sequence left half read would change whatever is written
        // next.
        EXPECT_EQ(direct->machine.console.pending, bytes->machine.console.pending) << label;
    }
}

TEST(TextLayer, PrintCentredAndScrollClear) {
    auto ctx = fresh();
    ctx->machine.console.function_key_row_shown = false;
    k2::print_centred(ctx->machine, 3, "abcde");  // column 40 - 5 / 2 = 38
    EXPECT_EQ(dump_line(*ctx, 2), std::string(37, ' ') + "abcde");
    // The clear must empty all 25 rows wherever the cursor stands, and it lets 40 retraces pass.
    k2::set_cursor_position(ctx->machine, 5, 10);
    k2::scroll_clear(ctx->machine);
    EXPECT_EQ(ctx->machine.retraces, 40u);
    EXPECT_EQ(k2::text_dump(ctx->machine), std::string(25, '\n'));
}

TEST(TextDump, EveryKindOfCellAsUtf8) {
    auto ctx = fresh();
    k2::console_write(ctx->machine, "a\\" + k2::utf8_to_sjis("ｱ漢"));
    k2::print_game_text(ctx->machine, "Go");
    // These cells are set directly because the console would not store such bytes as they are: 87h
    // and 96h are Shift-JIS lead bytes and 0Fh is a control code. The text before them ends at
    // column 8.
    k2::text_cell(ctx->machine, 10, 0) = {0x87, 0x01};   // covered column
    k2::text_cell(ctx->machine, 11, 0) = {0x96, 0xE1};   // line drawing
    k2::text_cell(ctx->machine, 12, 0) = {0x0F, 0xF1};   // semigraphics
    k2::text_cell(ctx->machine, 13, 0) = {0x00, 0xE1};   // nothing shown
    EXPECT_EQ(dump_line(*ctx, 0), "a¥ｱ漢G o  █─█");  // column 9 stays blank
}

TEST(TextDump, GameFontSymbolsAsTheirCharacters) {
    auto ctx = fresh();
    // The name entry's block cursor, an arrow, the replay legend's first and last icons, 貫目.
    k2::print_game_text(ctx->machine, "a\x7f\x81\x83\x8c\x8e\x8f");
    // The kanji fill both of their columns, so no blank follows them as it does the narrow
    // symbols.
    EXPECT_EQ(dump_line(*ctx, 0), "a █ ← ⏮ ● 貫目");
}

TEST(UserChars, SaveDefineRestore) {
    auto ctx = fresh();
    k2::CharPattern a{};
    a.fill(0x11);
    k2::define_user_char(ctx->machine, 0x7621, a);
    k2::save_user_chars(ctx->machine);
    k2::CharPattern b{};
    b.fill(0x22);
    k2::define_user_char(ctx->machine, 0x7621, b);
    k2::define_user_char(ctx->machine, 0x7750, b);
    k2::define_user_char(ctx->machine, 0x3021, b);  // no user-definable code: ignored
    // user_char gives a null pointer for a code outside the user-definable range. A code inside it
    // that had no pattern when the set was saved is restored to an all-zero one, as 7750h shows
    // below.
    EXPECT_EQ(*k2::user_char(ctx->machine, 0x7750), b);
    EXPECT_EQ(k2::user_char(ctx->machine, 0x3021), nullptr);
    k2::restore_user_chars(ctx->machine);
    EXPECT_EQ(*k2::user_char(ctx->machine, 0x7621), a);
    EXPECT_EQ(*k2::user_char(ctx->machine, 0x7750), k2::CharPattern{});
    EXPECT_EQ(k2::game_font_slot_code(0), 0x7621);
    EXPECT_EQ(k2::game_font_slot_code(62), 0x765F);
    // Each row of codes holds 63 slots, 21h to 5Fh, so slot 63 opens row 77h and slot 110 = 63 +
    // 47 is 7721h + 2Fh = 7750h.
    EXPECT_EQ(k2::game_font_slot_code(63), 0x7721);
    EXPECT_EQ(k2::game_font_slot_code(110), 0x7750);
}

TEST(Palette, NoteModeLevelsAndFade) {
    auto ctx = fresh();
    // In this mode the entry shown is not the one asked for: 13, 13, 13 comes out as 14, 12, 0.
    ctx->settings.graph_mode = 'n';
    struct Case { int r, g, b; k2::RgbEntry shown; };
    const Case cases[] = {{13, 13, 13, {14, 12, 0}}, {15, 15, 15, {14, 12, 15}}, {2, 1, 0, {0, 0, 0}}, {3, 3, 3, {0, 0, 15}}};
    for (const Case& c : cases) {
        k2::set_palette_entry(ctx->machine, 4, c.r, c.g, c.b);
        EXPECT_EQ(ctx->machine.palette[4], c.shown) << c.r;
    }
    ctx->settings.graph_mode = 'c';
    ctx->machine.palette_table[2] = {15, 7, 1};
    // Level 8 scales by 8/15 and rounds down: 15 gives 8, 7 gives 3 (3.73) and 1 gives 0 (0.53).
    k2::set_palette_level(ctx->machine, 8);
    EXPECT_EQ(ctx->machine.palette[2], (k2::RgbEntry{8, 3, 0}));
    k2::console_write(ctx->machine, "text");
    k2::fade(ctx->machine, 1);
    EXPECT_EQ(ctx->machine.palette[15], k2::RgbEntry{});
    EXPECT_EQ(k2::text_dump(ctx->machine), std::string(25, '\n'));
    // Nothing before the fade lets time pass, so the whole 288 ms of virtual time belong to it.
    EXPECT_EQ(k2::virtual_time_ns(ctx->machine), 16 * 18'000'000);
}

}  // namespace
