/*
 * Turns client positions into byte offsets of a UTF-8 text and back, and turns that text into the
 * bytes the game reads. A DocumentText keeps the text with an index of line starts; assign and
 * replace rebuild the index after each change, since both conversions look their line up in it.
 * Within the line they walk character by character, because a column counts units of the agreed
 * encoding and not bytes. game_bytes and detect_encoding work without the class and share its rule
 * for the length of a sequence.
 */
#include "tools/lsp/lsp_text.hpp"

#include <algorithm>

#include "platform/host/host_text.hpp"

namespace k2::lsp {
namespace {

// The length of the UTF-8 sequence that starts with `lead` (1 for a byte that starts none).
size_t sequence_length(uint8_t lead) {
    // The result is at least 1 for a stray continuation byte too, so a loop that adds it to its
    // offset moves forward on damaged text.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Units of one character of `length` UTF-8 bytes.
int32_t units_of(size_t length, PositionEncoding encoding) {
    switch (encoding) {
        case PositionEncoding::utf8: return static_cast<int32_t>(length);
        // Four UTF-8 bytes hold a character above U+FFFF, which UTF-16 writes as a surrogate pair.
        case PositionEncoding::utf16: return length == 4 ? 2 : 1;
        case PositionEncoding::utf32: return 1;
    }
    return 1;
}

}  // namespace

std::string_view encoding_name(PositionEncoding encoding) {
    switch (encoding) {
        case PositionEncoding::utf8: return "utf-8";
        case PositionEncoding::utf16: return "utf-16";
        case PositionEncoding::utf32: return "utf-32";
    }
    return "utf-16";
}

std::optional<PositionEncoding> encoding_from_name(std::string_view name) {
    for (PositionEncoding e : {PositionEncoding::utf8, PositionEncoding::utf16, PositionEncoding::utf32}) {
        if (encoding_name(e) == name) return e;
    }
    return std::nullopt;
}

DocumentText::DocumentText(std::string text) : text_(std::move(text)) { index_lines(); }

void DocumentText::index_lines() {
    line_starts_.assign(1, 0);
    for (size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') line_starts_.push_back(i + 1);
    }
}

size_t DocumentText::line_end(size_t line) const {
    if (line >= line_starts_.size()) return text_.size();
    size_t end = line + 1 < line_starts_.size() ? line_starts_[line + 1] - 1 : text_.size();
    // A CR is left out only where a line feed follows it: in "ab\r\n" the end moves from 3 to 2. A
    // CR that is the text's last byte counts as part of the line.
    if (end > line_starts_[line] && text_[end - 1] == '\r' && end < text_.size()) --end;
    return end;
}

size_t DocumentText::offset_of(Position p, PositionEncoding encoding) const {
    if (p.line < 0) return 0;
    const auto line = static_cast<size_t>(p.line);
    if (line >= line_starts_.size()) return text_.size();
    size_t at = line_starts_[line];
    const size_t end = line_end(line);
    int32_t column = 0;
    while (at < end) {
        const size_t length = std::min(sequence_length(static_cast<uint8_t>(text_[at])), end - at);
        const int32_t units = units_of(length, encoding);
        // In UTF-16, column 1 before a four-byte character stops here, as 0 + 2 is more than 1. A
        // negative column stops at the line's start.
        if (column + units > p.character) break;
        column += units;
        at += length;
    }
    return at;
}

Position DocumentText::position_of(size_t offset, PositionEncoding encoding) const {
    offset = std::min(offset, text_.size());
    const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const auto line = static_cast<size_t>(next - line_starts_.begin() - 1);
    size_t at = line_starts_[line];
    int32_t column = 0;
    while (at < offset) {
        const size_t length = sequence_length(static_cast<uint8_t>(text_[at]));
        if (at + length > offset) break;
        column += units_of(length, encoding);
        at += length;
    }
    return {static_cast<int32_t>(line), column};
}

void DocumentText::assign(std::string text) {
    text_ = std::move(text);
    index_lines();
}

void DocumentText::replace(Position from, Position to, std::string_view with, PositionEncoding encoding) {
    // Both offsets must be taken before the text changes, because they rest on the index of the
    // old text.
    size_t a = offset_of(from, encoding), b = offset_of(to, encoding);
    // Ends given in reverse order are exchanged, or b - a would wrap to a huge unsigned count.
    if (b < a) std::swap(a, b);
    text_.replace(a, b - a, with);
    index_lines();
}

GameBytes game_bytes(std::string_view utf8, GameEncoding encoding) {
    GameBytes out;
    out.bytes.reserve(utf8.size());
    out.text_offset.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        const size_t length = std::min(sequence_length(lead), utf8.size() - i);
        if (lead < 0x80 || encoding == GameEncoding::utf8) {
            for (size_t k = 0; k < length; ++k) {
                out.bytes.push_back(static_cast<uint8_t>(utf8[i + k]));
                out.text_offset.push_back(static_cast<uint32_t>(i));
            }
        } else {
            // Characters are converted one at a time so that each byte knows its origin: a
            // character at offset 5 that becomes two Shift-JIS bytes adds 5 to text_offset twice.
            std::string sjis = utf8_to_sjis(utf8.substr(i, length));
            // A character without a Shift-JIS code came back as one "?" per UTF-8 byte.
            if (sjis.empty() || sjis.size() > 2 || sjis.find('?') != std::string::npos) sjis = "?";
            for (char c : sjis) {
                out.bytes.push_back(static_cast<uint8_t>(c));
                out.text_offset.push_back(static_cast<uint32_t>(i));
            }
        }
        i += length;
    }
    return out;
}

std::optional<GameEncoding> detect_encoding(std::string_view bytes) {
    bool beyond_ascii = false;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        beyond_ascii = true;
        const size_t length = sequence_length(lead);
        // A byte that can start no sequence, or a sequence that runs past the last byte, settles
        // the answer at once.
        if (length == 1 || i + length > bytes.size()) return GameEncoding::shift_jis;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return GameEncoding::shift_jis;
        }
        i += length;
    }
    if (beyond_ascii) return GameEncoding::utf8;
    return std::nullopt;
}

}  // namespace k2::lsp
