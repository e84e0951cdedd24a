// What the editor draws over the text: diagnostics, the semantic tokens, the weight of each
// line and the program's weight.
#include <algorithm>
#include <cstdio>
#include <string>

#include "kordal/loader.hpp"
#include "kordal/messages.hpp"
#include "kordal/source_reader.hpp"
#include "match/weight.hpp"
#include "platform/host/ending.hpp"
#include "tools/check/program_check.hpp"
#include "tools/lsp/lsp_features.hpp"

namespace k2::lsp {
namespace {

// The severity numbers of the language server protocol.
constexpr int kError = 1, kWarning = 2;

// The game's message, then the English one (or what else there is to say) on the lines after it.
json diagnostic(json range, int severity, const std::string& message, const std::string& english) {
    // An empty second text leaves the message alone, with no trailing line feed.
    const std::string text = english.empty() ? message : message + "\n" + english;
    return {{"range", std::move(range)}, {"severity", severity}, {"source", "korvel2"}, {"message", text}};
}

// The token types and modifiers, in the order of the legend.
enum TokenType { t_comment, t_keyword, t_variable, t_number, t_string, t_operator };
// A type is sent to the client as its index here, so a new one must take the same place in the
// enum and in this list.
constexpr const char* kTokenTypes[] = {"comment", "keyword", "variable", "number", "string", "operator"};
static_assert(std::size(kTokenTypes) == t_operator + 1);
enum TokenModifier { m_default_library = 1, m_readonly = 2, m_modification = 4, m_documentation = 8 };
// A modifier is sent as a bit: the name at index n belongs to the value 1 << n, so "modification"
// at index 2 is 4. Values combine with a bitwise or.
constexpr const char* kTokenModifiers[] = {"defaultLibrary", "readonly", "modification", "documentation"};

// One span ready to send, placed in the client's columns and not in game bytes.
struct Coloured {
    Position start;
    int32_t length;   // client units, on one line
    int type;
    int modifiers;
};

// The type and modifiers of a piece of the outline.
struct PieceColour {
    Piece piece;
    int type;
    int modifiers;
};
// Looked up by the value of Piece, so the rows must keep the order of that enum. The assertion
// below checks only how many there are, not their order.
constexpr PieceColour kPieceColours[] = {
    {Piece::number, t_number, 0},                                     // 1200
    {Piece::system_variable, t_variable, m_default_library},          // bx: the game fills it
    {Piece::constant, t_variable, m_default_library | m_readonly},    // gs
    {Piece::user_variable, t_variable, 0},                            // x3
    {Piece::operator_sign, t_operator, 0},                            // + , = "<
    {Piece::keyword, t_keyword, 0},                                   // ? ?? ?@ f? : @
    {Piece::string, t_string, 0},                                     // "text"
};
static_assert(std::size(kPieceColours) == static_cast<size_t>(Piece::string) + 1);

// Adds the run of source bytes [first, last] (on one line) as one coloured span.
void add_span(const Mapper& m, std::vector<Coloured>& out, uint32_t first, uint32_t last, int type, int modifiers) {
    const Position start = m.at_source(first), end = m.after_source(last);
    // A span is sent as a start and a length on a single line, so one that crosses lines or covers
    // nothing cannot be expressed and is dropped.
    if (end.line != start.line || end.character <= start.character) return;
    out.push_back({start, end.character - start.character, type, modifiers});
}

// A token's source bytes, which blanks and line ends may part: one span per line.
void add_token(const Mapper& m, std::vector<Coloured>& out, const Token& t) {
    const Analysis& a = m.document().analysis;
    const PieceColour& colour = kPieceColours[static_cast<size_t>(t.piece)];
    const int modifiers = colour.modifiers | (t.assigned ? m_modification : 0);
    // Both ends are kept as inclusive source bytes. They grow while the token stays on one line,
    // so blanks between its bytes are coloured with it.
    uint32_t first = a.source_offset(t.from), last = first;
    int32_t line = m.at_source(first).line;
    for (uint32_t i = t.from + 1; i < t.to && i < a.points.size() && a.points[i].line > 0; ++i) {
        const auto offset = static_cast<uint32_t>(a.points[i].offset);
        // Several loaded bytes can come from one source byte; the repeats would not move the end
        // of the span.
        if (offset == last) continue;
        const int32_t here = m.at_source(offset).line;
        if (here != line) {
            // The token goes on on another line: the part so far is closed at its last byte, and a
            // new span starts at this one.
            add_span(m, out, first, last, colour.type, modifiers);
            first = offset;
            line = here;
        }
        last = offset;
    }
    add_span(m, out, first, last, colour.type, modifiers);
}

// The comments: the bytes beyond blanks that the loader leaves out, a run per line. A comment
// that is the whole of line 1 or 2 names the program.
void add_comments(const Mapper& m, std::vector<Coloured>& out) {
    const Analysis& a = m.document().analysis;
    const std::vector<uint8_t>& bytes = a.game.bytes;
    // A source byte is significant when some loaded byte came from it. What remains, blanks aside,
    // is comment.
    std::vector<bool> significant(bytes.size(), false);
    for (const SourcePoint& p : a.points) {
        if (p.line > 0) significant[p.offset] = true;
    }
    size_t end = 0;
    while (end < bytes.size() && !ends_source(bytes[end])) ++end;
    size_t i = 0;
    while (i < end) {
        // A blank cannot begin a comment, though it may lie inside one.
        if (significant[i] || bytes[i] <= 0x20) {
            ++i;
            continue;
        }
        // The last byte that is not blank, so that trailing blanks stay uncoloured: for "ab cd"
        // and two spaces, the span ends at the "d" while k runs on to the line's end.
        size_t last = i;
        size_t k = i + 1;
        while (k < end && !significant[k] && bytes[k] != '\n') {
            if (bytes[k] > 0x20) last = k;
            ++k;
        }
        const int32_t line = m.at_source(static_cast<uint32_t>(i)).line;
        size_t before = i;
        while (before > 0 && bytes[before - 1] != '\n' && bytes[before - 1] <= 0x20) --before;
        const bool whole_line = before == 0 || bytes[before - 1] == '\n';
        add_span(m, out, static_cast<uint32_t>(i), static_cast<uint32_t>(last), t_comment,
                 line < 2 && whole_line ? m_documentation : 0);
        // The scan resumes at the byte that ended the run, a significant one, a line feed or the
        // end, so no byte is coloured twice.
        i = k;
    }
}

}  // namespace

json diagnostics_of(const Mapper& m) {
    const Document& d = m.document();
    const Analysis& a = d.analysis;
    json out = json::array();
    // This comes before any use of the analysis, which is empty for such a document. The warning
    // sits on an empty range at the start.
    if (d.oversized()) {
        const json start = position_json({0, 0});
        out.push_back(diagnostic({{"start", start}, {"end", start}}, kWarning,
                                 "この文書は大きすぎて調べられません。",
                                 "The document has " + std::to_string(d.text.text().size()) + " bytes; programs of more than " +
                                     std::to_string(kMaxDocumentBytes) + " bytes are not analysed."));
        return out;
    }
    if (a.too_heavy) {
        // On the line where the measure passes the limit.
        int32_t sum = 0;
        size_t line = 0;
        while (line < a.line_weights.size() && (sum += a.line_weights[line]) <= kMeasureLimit) ++line;
        const Position start{static_cast<int32_t>(line), 0};
        const Position end = d.text.position_of(d.text.line_end(line), m.encoding());
        out.push_back(diagnostic({{"start", position_json(start)}, {"end", position_json(end)}}, kError,
                                 std::string(kFatalTexts[static_cast<size_t>(FatalText::no_memory)].japanese),
                                 "Too heavy: the program weighs " + std::to_string(a.weight) + ", and at most " +
                                     std::to_string(check::kHeaviestWeight) + " loads."));
    }
    if (a.fault) {
        // The loader gives one position and no length, so the mark covers the single character
        // there.
        out.push_back(diagnostic(m.range_of_source(a.fault->source_offset, a.fault->source_offset), kError,
                                 std::string(message_text(a.fault->message)), std::string(message_text_english(a.fault->message))));
    }
    // Findings of an earlier text carry offsets that may no longer fit, so they are held back
    // until exploration has run on the current one.
    if (d.explored_current) {
        for (const Finding& f : d.explored) {
            // The range takes its last byte inclusively: offset 10 with length 3 ends at 12. A
            // length of 0 is taken as 1, which also keeps the subtraction from going below the
            // start.
            out.push_back(diagnostic(m.range_of_source(f.source_offset, f.source_offset + std::max<uint32_t>(f.length, 1) - 1),
                                     f.error ? kError : kWarning, f.message, f.english));
        }
    }
    return out;
}

json semantic_tokens_legend() { return {{"tokenTypes", kTokenTypes}, {"tokenModifiers", kTokenModifiers}}; }

json semantic_tokens(const Mapper& m) {
    const Analysis& a = m.document().analysis;
    std::vector<Coloured> spans;
    for (const Token& t : a.outline.tokens) add_token(m, spans, t);
    add_comments(m, spans);
    // The protocol places each token relative to the one before it, so the comments, added after
    // the outline's tokens, must be merged into text order first.
    std::sort(spans.begin(), spans.end(), [](const Coloured& x, const Coloured& y) {
        return x.start.line != y.start.line ? x.start.line < y.start.line : x.start.character < y.start.character;
    });
    json data = json::array();
    Position previous{0, 0};
    int32_t previous_end = 0;
    for (const Coloured& c : spans) {
        // Spans never overlap: a later one inside an earlier one is left out.
        if (c.start.line == previous.line && c.start.character < previous_end && !data.empty()) continue;
        // Columns are relative only within a line. Spans starting at (2,4), (2,10) and (5,1) are
        // sent as 2,4 then 0,6 then 3,1.
        const int32_t delta_line = c.start.line - previous.line;
        const int32_t delta_start = delta_line == 0 ? c.start.character - previous.character : c.start.character;
        for (int32_t v : {delta_line, delta_start, c.length, static_cast<int32_t>(c.type), static_cast<int32_t>(c.modifiers)}) data.push_back(v);
        // Only a span that was sent moves the reference point; one left out above must not, or the
        // following deltas would be wrong.
        previous = c.start;
        previous_end = c.start.character + c.length;
    }
    return {{"data", data}};
}

json inlay_hints(const Mapper& m, int32_t first_line, int32_t last_line) {
    const Document& d = m.document();
    const std::vector<int32_t>& weights = d.analysis.line_weights;
    json out = json::array();
    const auto last = std::min<size_t>(weights.size(), static_cast<size_t>(std::max(last_line, 0)) + 1);
    for (size_t line = static_cast<size_t>(std::max(first_line, 0)); line < last; ++line) {
        if (weights[line] == 0) continue;
        out.push_back({{"position", position_json(d.text.position_of(d.text.line_end(line), m.encoding()))},
                       {"label", "weight " + std::to_string(weights[line])},
                       {"paddingLeft", true}});
    }
    return out;
}

json code_lenses(const Mapper& m) {
    const Analysis& a = m.document().analysis;
    std::string title;
    if (a.too_heavy) {
        title = "Too heavy: weight " + std::to_string(a.weight) + ", at most " + std::to_string(check::kHeaviestWeight) + " loads";
    } else {
        char kg[32];
        std::snprintf(kg, sizeof kg, "%.2f", weight_to_kg(a.weight));
        title = "Weight " + std::to_string(a.weight) + " of " + std::to_string(check::kHeaviestWeight) + " (" + kg + " kg)";
    }
    const json start = position_json({0, 0});
    // The lens only shows its title: the empty command names nothing to run.
    return json::array({{{"range", {{"start", start}, {"end", start}}}, {"command", {{"title", title}, {"command", ""}}}}});
}

}  // namespace k2::lsp
