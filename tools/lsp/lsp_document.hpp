// One open document: its text, the encoding the game reads it in, the analysis of its current
// version and what exploration last found; and the ways between the loaded text's positions
// and the client's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/lsp/lsp_analysis.hpp"
#include "tools/lsp/lsp_text.hpp"

namespace k2::lsp {

using json = nlohmann::json;

inline constexpr size_t kMaxDocumentBytes = 2u << 20;   // a larger document is kept, not analysed

// A finding of the exploration of a program (run-time errors it can reach, variables read
// before they are assigned, blocks never entered), placed in the game's bytes.
struct Finding {
    uint32_t source_offset = 0;
    uint32_t length = 1;          // game bytes
    bool error = false;           // else a warning
    std::string message;          // the game's message (UTF-8), or the finding in English
    std::string english;          // the English message and what else there is to say, or empty
};

struct Document {
    std::string uri;
    int64_t version = 0;
    DocumentText text;
    GameEncoding encoding = GameEncoding::shift_jis;
    Analysis analysis;            // of the current text; empty when the text is too large
    std::vector<Finding> explored;
    bool explored_current = false;  // `explored` belongs to the current text

    bool oversized() const { return text.text().size() > kMaxDocumentBytes; }
};

// Positions between the loaded text, the game's bytes and the client's lines and columns.
class Mapper {
public:
    Mapper(const Document& d, PositionEncoding e) : d_(d), e_(e) {}

    Position at_source(uint32_t offset) const;        // the start of a game byte's character
    Position after_source(uint32_t offset) const;     // just after it
    json range_of_source(uint32_t from, uint32_t to_last) const;   // [first byte, last byte]
    json range_of_loaded(uint32_t from, uint32_t to) const;        // loaded [from, to)
    json location_of_loaded(uint32_t from, uint32_t to) const;

    // The game byte under a client position (the first byte of its character); npos past the end.
    size_t source_at(Position p) const;
    // The loaded position of the significant byte at a client position, or npos when the
    // position holds none (a blank, a comment).
    size_t loaded_at(Position p) const;

    PositionEncoding encoding() const { return e_; }
    const Document& document() const { return d_; }

private:
    size_t text_offset_after(uint32_t offset) const;

    const Document& d_;
    PositionEncoding e_;
};

json position_json(Position p);

}  // namespace k2::lsp
