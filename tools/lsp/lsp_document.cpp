/*
 * Converts positions between the client's lines and columns, the document's UTF-8 text, the game's
 * bytes and the loaded text. Going out, a loaded position passes through the source points to a
 * game byte, then through text_offset to the text; coming in, the same steps are searched
 * backwards. Offsets past the end become the end of the text on the way out, while a position with
 * no match gives npos on the way in.
 */
#include "tools/lsp/lsp_document.hpp"

#include <algorithm>

namespace k2::lsp {

json position_json(Position p) { return {{"line", p.line}, {"character", p.character}}; }

Position Mapper::at_source(uint32_t offset) const {
    const GameBytes& g = d_.analysis.game;
    const size_t text = offset < g.text_offset.size() ? g.text_offset[offset] : d_.text.text().size();
    return d_.text.position_of(text, e_);
}

size_t Mapper::text_offset_after(uint32_t offset) const {
    const GameBytes& g = d_.analysis.game;
    if (offset >= g.text_offset.size()) return d_.text.text().size();
    // The bytes of one character share a text offset, so its siblings are skipped. With offsets 0,
    // 1, 1, 4, the place after byte 1 is 4.
    size_t k = offset + 1;
    while (k < g.text_offset.size() && g.text_offset[k] == g.text_offset[offset]) ++k;
    return k < g.text_offset.size() ? g.text_offset[k] : d_.text.text().size();
}

Position Mapper::after_source(uint32_t offset) const { return d_.text.position_of(text_offset_after(offset), e_); }

json Mapper::range_of_source(uint32_t from, uint32_t to_last) const {
    return {{"start", position_json(at_source(from))}, {"end", position_json(after_source(std::max(from, to_last)))}};
}

json Mapper::range_of_loaded(uint32_t from, uint32_t to) const {
    const Analysis& a = d_.analysis;
    // The last loaded byte of the span that came from the source (not the zeros at the end).
    uint32_t last = to > from ? to - 1 : from;
    while (last > from && (last >= a.points.size() || a.points[last].line == 0)) --last;
    return range_of_source(a.source_offset(from), a.source_offset(last));
}

json Mapper::location_of_loaded(uint32_t from, uint32_t to) const {
    return {{"uri", d_.uri}, {"range", range_of_loaded(from, to)}};
}

size_t Mapper::source_at(Position p) const {
    const size_t text = d_.text.offset_of(p, e_);
    const std::vector<uint32_t>& offsets = d_.analysis.game.text_offset;
    // The lower bound lands on the first byte of a character. It needs text_offset to be in rising
    // order.
    const auto it = std::lower_bound(offsets.begin(), offsets.end(), static_cast<uint32_t>(text));
    if (it == offsets.end() || *it != text) return std::string::npos;
    return static_cast<size_t>(it - offsets.begin());
}

size_t Mapper::loaded_at(Position p) const {
    const size_t source = source_at(p);
    if (source == std::string::npos) return std::string::npos;
    const Analysis& a = d_.analysis;
    const uint32_t loaded = a.loaded_position(static_cast<uint32_t>(source));
    // The lookup may land on a later byte: from a blank at 7 it can reach the byte at 8, which is
    // not the one asked for.
    if (loaded >= a.points.size() || a.points[loaded].line == 0 || a.points[loaded].offset != source) return std::string::npos;
    return loaded;
}

}  // namespace k2::lsp
