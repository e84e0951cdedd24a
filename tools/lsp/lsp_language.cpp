// Hover, completion, the outline's symbols and folds, and the ways between a user variable's
// uses.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "kordal/names.hpp"
#include "kordal/text_walk.hpp"
#include "kordal/variable_info.hpp"
#include "platform/host/host_text.hpp"
#include "tools/lsp/lsp_features.hpp"

namespace k2::lsp {
namespace {

// The innermost token, variable reference or statement holding a loaded position.
template <class T>
const T* innermost(const std::vector<T>& items, size_t p) {
    const T* best = nullptr;
    for (const T& item : items) {
        // Ends are exclusive. The shortest span wins, so at position 5 the span 4 to 6 beats 0 to
        // 10; of two equally long, the later in the list is taken.
        if (item.from <= p && p < item.to && (best == nullptr || item.to - item.from <= best->to - best->from)) best = &item;
    }
    return best;
}

int32_t line_of_loaded(const Mapper& m, uint32_t loaded) {
    // Client lines count from 0, while the hover texts count from 1.
    return m.at_source(m.document().analysis.source_offset(loaded)).line + 1;
}

// The system variable or constant a token names, as an index into kVariableInfo.
size_t info_index(const Analysis& a, const Token& t) {
    // Meant only for tokens of these two kinds: the loaded text holds a single identifying byte at
    // the start of each. The system variables fill the front of the table and the constants follow
    // by letter, so "C" is two places after the first constant.
    const uint8_t b = a.text[t.from];
    if (t.piece == Piece::system_variable) return static_cast<size_t>(b - kFirstToken);
    return kSystemVariableNames.size() + static_cast<size_t>(b - 'A');
}

std::string lines_text(const std::vector<int32_t>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The last number is joined by "and", the others by commas: 3, 7 and 9.
        if (i > 0) out += i + 1 == lines.size() ? " and " : ", ";
        out += std::to_string(lines[i]);
    }
    return out;
}

std::vector<int32_t> assignment_lines(const Mapper& m, int word) {
    // The set puts the lines in order and counts a line once, even when it assigns the variable
    // twice.
    std::set<int32_t> lines;
    for (const VariableRef& r : m.document().analysis.outline.variables) {
        if (r.word == word && r.assigned) lines.insert(line_of_loaded(m, r.from));
    }
    return {lines.begin(), lines.end()};
}

std::string user_variable_markdown(const Mapper& m, int word) {
    // A negative word has no name or assignments to look up, so the text stops here.
    if (word < 0) return "**user variable** with a subscript that only a run knows (0 to 20 is allowed)";
    std::string out = "**" + std::string(user_variable_name(word)) + "** · user variable, word " + std::to_string(word) +
                      " of the 80 (x0 … w19)";
    // A subscript of 20 reaches the first word of the next letter. Word 40 is z0, and 40 / 20 - 1
    // = 1 picks "y", so it is also y20.
    if (word % 20 == 0 && word > 0) out += "; also written " + std::string(1, "xyzw"[word / 20 - 1]) + "20";
    const std::vector<int32_t> lines = assignment_lines(m, word);
    if (lines.empty()) out += "\n\nNever assigned in this file: it keeps 0 from the load.";
    else out += "\n\nAssigned on line" + std::string(lines.size() > 1 ? "s " : " ") + lines_text(lines) + ".";
    return out;
}

// The loaded text of [from, to) as the program was written: tokens back to their names.
std::string written_text(const Analysis& a, uint32_t from, uint32_t to, size_t limit) {
    std::string out;
    // The limit is tested before each piece is added, so a name may run past it; the cut at the
    // end brings the text back to size.
    for (uint32_t i = from; i < to && i < a.text.size() && out.size() < limit; ++i) {
        const uint8_t b = a.text[i];
        if (is_token(b)) {
            out += kSystemVariableNames[b - kFirstToken];
            // The loop itself adds one, so only the rest of the token's width is skipped here.
            i += kTokenWidth - 1;
        } else if (is_constant_letter(b)) {
            out += kConstantNames[b - 'A'][0];
        } else if (b == '{' && i + 2 < a.points.size() && a.points[i + 1].offset == a.points[i].offset) {
            out += '{';
            // A loaded byte after the "{" with the same source offset shows that a slot follows.
            // Its bytes were never written by the user, so they are passed over.
            i += kSlotWidth;
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            // Other bytes may be parts of characters in the game's encoding. Copied as they are,
            // they could make the JSON string invalid UTF-8.
            out += '?';
        }
    }
    if (out.size() >= limit) out = out.substr(0, limit) + "…";
    return out;
}

json markup(const std::string& text) { return {{"kind", "markdown"}, {"value", text}}; }

struct Form {
    const char* label;
    // Snippet syntax has its own backslash escape, so the text needs a doubled backslash to insert
    // a single one. The plain form below is inserted literally.
    const char* snippet;   // with placeholders
    const char* plain;     // what is inserted without snippets
    const char* doc;
};

// The statement forms offered by completion.
constexpr Form kForms[] = {
    {"selection", "(${1:condition})[{$2}{$3}]", "()[{}{}]", "Runs block n for the running value n: after a comparison, the first block when it holds (0)."},
    {"group", "(${1:term})", "()", "A group: computes a value and makes it the running value of the level."},
    {"print", "?${1:term}", "?", "Prints the term's value in 7 columns and a space."},
    {"print text", "?\"${1:text}\\\\n\"", "?\"\"", "Prints the text; \\s is a space, \\n a line feed."},
    {"print to error", "f?\"${1:text}\\\\n\"", "f?\"\"", "Prints on the standard error stream."},
    {"mark user point", "??${1:0}", "??", "Marks the point (xi, yi) on the field (i from 0 to 19)."},
    {"mark point", "?@${1:x},${2:y}", "?@", "Marks the point (x, y) in the side's colour; a third term gives the palette colour."},
    {"dump", ":", ":", "Prints every variable and ends the program (exit code 1): the debugging stop."},
    {"end", "@", "@", "Ends the run. Text after the first @ a run reaches is never run."},
};

}  // namespace

std::string variable_markdown(size_t index) {
    // The index must lie within the table; system variables and constants share it, and the role
    // tells them apart.
    const VariableInfo& v = kVariableInfo[index];
    std::string out = "**" + std::string(v.name) + "** · ";
    out += v.role == VariableRole::constant ? "constant" : "system variable";
    out += "\n\n" + std::string(v.meaning) + ".\n\n";
    out += "Unit: " + std::string(v.unit) + ". ";
    out += (v.role == VariableRole::constant ? "Value: " : "Range: ") + std::string(v.range) + ".\n\n";
    out += role_sentence(v.role);
    return out;
}

// Builds the answer from up to two parts, first the variable under the position and then the
// statement around it. The range is that of the first part found, so the highlight stays on the
// variable where there is one.
json hover_at(const Mapper& m, Position p) {
    const Analysis& a = m.document().analysis;
    const size_t loaded = m.loaded_at(p);
    if (loaded == std::string::npos) return nullptr;
    std::vector<std::string> parts;
    json range;
    if (const Token* t = innermost(a.outline.tokens, loaded)) {
        if (t->piece == Piece::system_variable || t->piece == Piece::constant) {
            parts.push_back(variable_markdown(info_index(a, *t)));
            range = m.range_of_loaded(t->from, t->to);
        }
    }
    // Other tokens, such as a number in a subscript, have no text of their own, but they may lie
    // inside a user variable's reference.
    if (parts.empty()) {
        if (const VariableRef* r = innermost(a.outline.variables, loaded)) {
            parts.push_back(user_variable_markdown(m, r->word));
            range = m.range_of_loaded(r->from, r->to);
        }
    }
    if (const Statement* s = innermost(a.outline.statements, loaded)) {
        parts.push_back("Statement `" + written_text(a, s->from, s->to, 60) + "` weighs " +
                        std::to_string(a.weight_of(s->from, s->to)) + " of the program's " + std::to_string(a.weight) + ".");
        // Only a position on no described variable highlights the whole statement.
        if (range.is_null()) range = m.range_of_loaded(s->from, s->to);
    }
    if (parts.empty()) return nullptr;
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "\n\n---\n\n" : "") + parts[i];
    return {{"contents", markup(text)}, {"range", range}};
}

json completion_at(const Mapper& m, Position p, bool snippets) {
    const DocumentText& text = m.document().text;
    const size_t at = text.offset_of(p, m.encoding());
    size_t start = at;
    // The walk back for the typed word must not leave the line, so its start is the lower bound.
    const size_t line_start = text.line_start(static_cast<size_t>(std::max(p.line, 0)));
    while (start > line_start && std::isalnum(static_cast<unsigned char>(text.text()[start - 1]))) --start;
    std::string prefix = text.text().substr(start, at - start);
    // Only the typed prefix is lowered, so the labels compared with it must be in lower case to
    // match. The cast keeps bytes above 0x7F from reaching tolower as negative values.
    for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The edit replaces from the start of the word to the cursor; inserting at the cursor alone
    // would repeat the letters already typed.
    const json range = {{"start", position_json(text.position_of(start, m.encoding()))}, {"end", position_json(p)}};
    // An empty prefix accepts every label, and a label shorter than the prefix never matches.
    const auto wanted = [&](std::string_view label) { return label.substr(0, prefix.size()) == prefix; };

    json items = json::array();
    const auto add = [&](std::string_view label, int kind, std::string detail, std::string doc, std::string insert, bool snippet) {
        json item = {{"label", label}, {"kind", kind}, {"detail", detail}, {"documentation", markup(doc)},
                     {"textEdit", {{"range", range}, {"newText", insert}}}};
        // In the protocol, 2 marks the text as a snippet, so that its placeholders are expanded.
        if (snippet) item["insertTextFormat"] = 2;
        items.push_back(std::move(item));
    };
    for (size_t i = 0; i < kVariableInfo.size(); ++i) {
        const VariableInfo& v = kVariableInfo[i];
        if (!wanted(v.name)) continue;
        // The protocol's item kinds: 21 is a constant and 6 a variable.
        add(v.name, v.role == VariableRole::constant ? 21 : 6, std::string(v.meaning), variable_markdown(i), std::string(v.name), false);
    }
    // Only variables the document already uses are offered, each once and in word order. Those
    // with a subscript unknown at load have no name to insert.
    std::set<int> words;
    for (const VariableRef& r : m.document().analysis.outline.variables) {
        if (r.word >= 0) words.insert(r.word);
    }
    for (int w : words) {
        const std::string name(user_variable_name(w));
        if (wanted(name)) add(name, 6, "user variable", user_variable_markdown(m, w), name, false);
    }
    for (const Form& f : kForms) {
        if (!wanted(f.label)) continue;
        // The form and the snippet flag must agree: a client without snippet support would insert
        // the placeholders as plain text.
        add(f.label, 15, "statement", f.doc, snippets ? f.snippet : f.plain, snippets);
    }
    return {{"isIncomplete", false}, {"items", items}};
}

namespace {

// Declared ahead because selections and blocks call each other, down through the nesting.
json block_symbol(const Mapper& m, int block);

json selection_symbol(const Mapper& m, const Selection& s) {
    const Analysis& a = m.document().analysis;
    // A selection with nothing before its "[" is named by the brackets alone.
    std::string name = s.from < s.open ? written_text(a, s.from, s.open, 40) + " [ ]" : "[ ]";
    json children = json::array();
    for (int b : s.blocks) children.push_back(block_symbol(m, b));
    return {{"name", name},
            {"detail", std::to_string(s.blocks.size()) + (s.blocks.size() == 1 ? " block" : " blocks")},
            {"kind", 23},
            {"range", m.range_of_loaded(s.from, s.to)},
            {"selectionRange", m.range_of_loaded(s.open, s.open + 1)},
            {"children", children}};
}

json block_symbol(const Mapper& m, int block) {
    const Outline& o = m.document().analysis.outline;
    const Block& b = o.blocks[static_cast<size_t>(block)];
    json children = json::array();
    // A block keeps no list of the selections in it, so they are found by their parent index. Each
    // block scans the whole list.
    for (const Selection& s : o.selections) {
        if (s.parent_block == block) children.push_back(selection_symbol(m, s));
    }
    // The first block also takes negative values, so it is described apart from the others.
    const std::string when = b.index == 0 ? "runs for 0 (true) and below" : "runs for " + std::to_string(b.index);
    return {{"name", "block " + std::to_string(b.index)},
            {"detail", when},
            {"kind", 3},
            {"range", m.range_of_loaded(b.from, b.to)},
            {"selectionRange", m.range_of_loaded(b.from, b.from + 1)},
            {"children", children}};
}

// The user-variable reference under a position with a word known at load.
const VariableRef* reference_at(const Mapper& m, Position p) {
    const size_t loaded = m.loaded_at(p);
    if (loaded == std::string::npos) return nullptr;
    const VariableRef* r = innermost(m.document().analysis.outline.variables, loaded);
    // References of unknown word all carry -1; matching on it would join variables that may have
    // nothing in common.
    return r != nullptr && r->word >= 0 ? r : nullptr;
}

json locations(const Mapper& m, int word, bool assigned, bool read) {
    json out = json::array();
    for (const VariableRef& r : m.document().analysis.outline.variables) {
        // The two flags choose independently: true and false give the assignments only, true and
        // true every use of the word.
        if (r.word != word || (r.assigned ? !assigned : !read)) continue;
        out.push_back(m.location_of_loaded(r.from, r.to));   // a known word: the letter and its digits
    }
    return out;
}

}  // namespace

json document_symbols(const Mapper& m) {
    json out = json::array();
    // Only selections outside any block start here; the nested ones come in as children, and
    // listing them too would show them twice.
    for (const Selection& s : m.document().analysis.outline.selections) {
        if (s.parent_block < 0) out.push_back(selection_symbol(m, s));
    }
    return out;
}

json definition_at(const Mapper& m, Position p) {
    const VariableRef* r = reference_at(m, p);
    if (r == nullptr) return nullptr;
    // The language has no declarations to jump to, so every assignment of the word counts as a
    // definition.
    json found = locations(m, r->word, true, false);
    if (found.empty()) return nullptr;
    return found;
}

json references_at(const Mapper& m, Position p, bool include_declaration) {
    const VariableRef* r = reference_at(m, p);
    if (r == nullptr) return nullptr;
    // Assignments stand in for declarations, so the client's flag leaves them out or in, while
    // reads are listed either way.
    return locations(m, r->word, include_declaration, true);
}

json folding_ranges(const Mapper& m) {
    const Analysis& a = m.document().analysis;
    json out = json::array();
    const auto fold = [&](uint32_t from, uint32_t to) {
        const Position start = m.at_source(a.source_offset(from));
        // The end is exclusive, so the line is taken from the last byte, the closing bracket. The
        // byte after it may be on a later line.
        const Position end = m.at_source(a.source_offset(to > from ? to - 1 : from));
        // A span on a single line has nothing to fold.
        if (end.line > start.line) out.push_back({{"startLine", start.line}, {"endLine", end.line}});
    };
    for (const Selection& s : a.outline.selections) fold(s.open, s.to);
    for (const Block& b : a.outline.blocks) fold(b.from, b.to);
    return out;
}

}  // namespace k2::lsp
