// Positions between the client's columns (UTF-8, UTF-16, UTF-32) and the text, and the game's
// bytes of a text kept in Shift-JIS or UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "tools/lsp/lsp_text.hpp"

namespace {

using k2::lsp::DocumentText;
using k2::lsp::GameEncoding;
using k2::lsp::Position;
using k2::lsp::PositionEncoding;

struct ColumnCase {
    const char* name;
    std::string text;
    size_t offset;   // byte offset in the UTF-8 text
    PositionEncoding encoding;
    Position position;
};

class Columns : public testing::TestWithParam<ColumnCase> {};

TEST_P(Columns, GoBothWays) {
    const ColumnCase& c = GetParam();
    const DocumentText text(c.text);
    const Position p = text.position_of(c.offset, c.encoding);
    EXPECT_EQ(p.line, c.position.line);
    EXPECT_EQ(p.character, c.position.character);
    EXPECT_EQ(text.offset_of(c.position, c.encoding), c.offset);
}

// "太" is 3 bytes in UTF-8 and one UTF-16 unit; "😀" 4 bytes and two UTF-16 units.
INSTANTIATE_TEST_SUITE_P(Text, Columns, testing::Values(
    ColumnCase{"ascii", "x0=1\n@", 3, PositionEncoding::utf16, {0, 3}},
    ColumnCase{"second_line", "x0=1\n@", 5, PositionEncoding::utf16, {1, 0}},
    ColumnCase{"kanji_utf8", ";太郎x", 7, PositionEncoding::utf8, {0, 7}},
    ColumnCase{"kanji_utf16", ";太郎x", 7, PositionEncoding::utf16, {0, 3}},
    ColumnCase{"kanji_utf32", ";太郎x", 7, PositionEncoding::utf32, {0, 3}},
    ColumnCase{"astral_utf16", "?\"😀\"{", 7, PositionEncoding::utf16, {0, 5}},
    ColumnCase{"astral_utf32", "?\"😀\"{", 7, PositionEncoding::utf32, {0, 4}},
    ColumnCase{"crlf_line_end", "@\r\nx", 3, PositionEncoding::utf16, {1, 0}}),
    [](const testing::TestParamInfo<ColumnCase>& param_info) { return std::string(param_info.param.name); });

TEST(Columns, AreHeldInsideTheText) {
    const DocumentText text("ab\r\n😀c\n");
    // Past the line's end (its CR LF left out), past the last line, inside a surrogate pair.
    EXPECT_EQ(text.offset_of({0, 40}, PositionEncoding::utf16), 2u);
    EXPECT_EQ(text.offset_of({9, 0}, PositionEncoding::utf16), text.text().size());
    EXPECT_EQ(text.offset_of({1, 1}, PositionEncoding::utf16), 4u);
    EXPECT_EQ(text.offset_of({-1, 3}, PositionEncoding::utf16), 0u);
}

TEST(DocumentText, ReplacesARangeAndIndexesTheLinesAgain) {
    DocumentText text("x0=1\n@\n");
    text.replace({0, 3}, {0, 4}, "(bx\n-mx)", PositionEncoding::utf16);
    EXPECT_EQ(text.text(), "x0=(bx\n-mx)\n@\n");
    EXPECT_EQ(text.line_count(), 4u);
    EXPECT_EQ(text.position_of(text.text().find('@'), PositionEncoding::utf16).line, 2);
}

TEST(GameBytes, AreShiftJisOrTheUtf8BytesWithTheirCharactersPlaces) {
    const std::string text = "a太😀";
    const k2::lsp::GameBytes sjis = k2::lsp::game_bytes(text, GameEncoding::shift_jis);
    EXPECT_EQ(sjis.bytes, (std::vector<uint8_t>{'a', 0x91, 0xBE, '?'}));   // no Shift-JIS code for 😀
    EXPECT_EQ(sjis.text_offset, (std::vector<uint32_t>{0, 1, 1, 4}));
    const k2::lsp::GameBytes utf8 = k2::lsp::game_bytes(text, GameEncoding::utf8);
    EXPECT_EQ(utf8.bytes.size(), text.size());
    EXPECT_EQ(utf8.text_offset[5], 4u);
}

TEST(DetectEncoding, TellsAKeptFileByItsBytesBeyondAscii) {
    EXPECT_EQ(k2::lsp::detect_encoding("x0=1\n@"), std::nullopt);
    EXPECT_EQ(k2::lsp::detect_encoding(";player = 太郎"), GameEncoding::utf8);
    EXPECT_EQ(k2::lsp::detect_encoding(";player = \x91\xbe\x98\x59"), GameEncoding::shift_jis);
    EXPECT_EQ(k2::lsp::detect_encoding("ok \xe5\xa4"), GameEncoding::shift_jis);   // a UTF-8 sequence cut short
}

}  // namespace
