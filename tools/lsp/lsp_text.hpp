// A document as the client holds it and as the game reads it.
//
// The client's text is UTF-8; positions are a line (from 0) and a column counted in the units
// the client and the server agreed on at initialize (UTF-16 code units unless the client offers
// another). The game reads bytes: the Shift-JIS form of the text for a file kept in Shift-JIS,
// the UTF-8 bytes themselves for a file kept in UTF-8. GameBytes holds those bytes with, for
// each, where its character stands in the UTF-8 text, so that every position the loader
// reports goes back to the client's line and column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k2::lsp {

enum class PositionEncoding { utf8, utf16, utf32 };

// "utf-8", "utf-16", "utf-32" and back.
std::string_view encoding_name(PositionEncoding encoding);
std::optional<PositionEncoding> encoding_from_name(std::string_view name);

struct Position {
    int32_t line = 0;
    int32_t character = 0;
};

class DocumentText {
public:
    explicit DocumentText(std::string text = {});

    const std::string& text() const { return text_; }
    size_t line_count() const { return line_starts_.size(); }
    // The byte offset of a line's first character; the text's size past the last line.
    size_t line_start(size_t line) const { return line < line_starts_.size() ? line_starts_[line] : text_.size(); }
    // The byte offset after a line's last character, its line end left out.
    size_t line_end(size_t line) const;

    // The byte offset of a position. A column past the line's end is the line's end, a line past
    // the last is the text's end, and a column inside a character is that character's start.
    size_t offset_of(Position p, PositionEncoding encoding) const;
    Position position_of(size_t offset, PositionEncoding encoding) const;

    void assign(std::string text);
    // Replaces the text from `from` to `to` (positions of the text before the change).
    void replace(Position from, Position to, std::string_view with, PositionEncoding encoding);

private:
    void index_lines();

    std::string text_;
    std::vector<size_t> line_starts_;
};

enum class GameEncoding { shift_jis, utf8 };

struct GameBytes {
    std::vector<uint8_t> bytes;           // what the game reads
    std::vector<uint32_t> text_offset;    // per byte: the UTF-8 offset of its character
};

// The game's bytes of a UTF-8 text. A character Shift-JIS has no code for becomes "?".
GameBytes game_bytes(std::string_view utf8, GameEncoding encoding);

// The encoding a kept file is in: UTF-8 when its bytes beyond ASCII all read as UTF-8,
// Shift-JIS when some do not, none when it holds ASCII only (either reads it alike).
std::optional<GameEncoding> detect_encoding(std::string_view bytes);

}  // namespace k2::lsp
