/*
 * Turns a Markdown page into a list of typed code blocks and a list of errors, and compares shown
 * output with real output. parse_doc_page walks the lines once: a fence is read by read_info, its
 * body is collected up to the closing fence, and console bodies go through read_commands, which
 * splits them into commands and their output. Problems are gathered as text with a line number, so
 * one pass can report several. lines_match works apart from the parser and leaves the text within
 * a line to line_matches. Nothing here runs a command or touches a file.
 */
#include "doc_pages.hpp"

#include <cctype>
#include <sstream>

namespace k2test {

namespace {

// One row of the table read_info searches. Two words may share a kind: text and kordal both become
// shown, so the difference between them is gone after parsing.
struct KindName {
    const char* word;
    BlockKind kind;
    bool takes_name;  // a file name follows the kind
};

// The kinds a fence may name.
constexpr KindName kKinds[] = {
    {"console", BlockKind::console, false},  // commands run, with their output
    {"file", BlockKind::file, true},         // a file written for the commands after it
    {"expect", BlockKind::expect, true},     // what a file holds after the commands before it
    {"text", BlockKind::shown, false},       // layouts, messages, output formats
    {"kordal", BlockKind::shown, false},     // program fragments
};

// Returns a copy, so the result stays valid when the viewed line is gone. The carriage return
// counts as a blank here.
std::string rstrip(std::string_view s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
    return std::string(s.substr(0, end));
}

// Counts spaces only; a line that starts with a tab has indent 0.
size_t indent_of(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

bool blank(std::string_view line) { return rstrip(line).empty(); }

// The marker needs a blank after it: "- x" and "12. x" are items, "-x" and "12.x" are not.
bool list_item(std::string_view line) {
    std::string_view s = line.substr(indent_of(line));
    if (s.starts_with("- ") || s.starts_with("* ") || s.starts_with("+ ")) return true;
    size_t digits = 0;
    while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
    return digits > 0 && s.substr(digits).starts_with(". ");
}

// The fence a line opens or closes ("```" or "~~~" and longer), with what follows it.
std::optional<std::pair<std::string, std::string>> fence_of(std::string_view line) {
    const size_t indent = indent_of(line);
    // Four spaces or more make a line indented text, so backticks there open and close nothing.
    if (indent > 3) return std::nullopt;
    std::string_view s = line.substr(indent);
    if (s.empty() || (s[0] != '`' && s[0] != '~')) return std::nullopt;
    size_t n = 0;
    while (n < s.size() && s[n] == s[0]) ++n;
    if (n < 3) return std::nullopt;
    // The line "  ```file a.txt" gives "```" and "file a.txt". A closing fence gives an empty
    // second part, which is how the parser knows it.
    return std::pair{std::string(s.substr(0, n)), rstrip(s.substr(n))};
}

// Refuses an empty name, an absolute path and any ".." between slashes, even in "a/../b", which
// would stay inside. Dots within a longer part, as in "a..b", are accepted.
bool safe_name(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    std::istringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');)
        if (part == "..") return false;
    return true;
}

// The kind and attributes of a fence's info string; false with an error when they are not known.
bool read_info(const std::string& info, DocBlock& block, std::string& error) {
    std::istringstream words(info);
    std::string word;
    if (!(words >> word)) {
        error = "a code block names no kind (console, file NAME, expect NAME, text or kordal)";
        return false;
    }
    const KindName* kind = nullptr;
    for (const KindName& k : kKinds)
        if (word == k.word) kind = &k;
    if (kind == nullptr) {
        error = "unknown kind of code block: " + word;
        return false;
    }
    block.kind = kind->kind;
    if (kind->takes_name) {
        // The name is checked only after it was read; a fence that ends after its kind gets the
        // same message as a refused name.
        if (!(words >> block.name) || !safe_name(block.name)) {
            error = word + " needs a file name inside the work directory";
            return false;
        }
    }
    for (std::string attr; words >> attr;) {
        if (block.kind == BlockKind::console && attr.starts_with("status=")) {
            // 7 is the length of "status=", as 6 below is that of "needs=". Both attributes belong
            // to console blocks, and a needs path that safe_name refuses ends up as an unknown
            // attribute.
            block.status = std::atoi(attr.c_str() + 7);
        } else if (block.kind == BlockKind::console && attr.starts_with("needs=") && safe_name(attr.substr(6))) {
            block.needs.push_back(attr.substr(6));
        } else {
            error = "unknown attribute of a " + word + " block: " + attr;
            return false;
        }
    }
    return true;
}

void read_commands(DocBlock& block, std::vector<std::string>& errors) {
    bool continues = false;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const std::string& line = block.lines[i];
        const int number = block.line + 1 + static_cast<int>(i);
        if (continues) {
            // The backslash and the line break are kept, so the shell does the joining itself.
            // This test comes first: a continuation that begins with "$ " still belongs to the
            // command above.
            block.commands.back().command += "\n" + line;
        } else if (line == "$" || line.starts_with("$ ")) {
            block.commands.push_back(DocCommand{number, line.size() > 2 ? line.substr(2) : "", {}});
        } else if (block.commands.empty()) {
            errors.push_back("line " + std::to_string(number) + ": output before the first \"$ \" command");
            // One report is enough. Returning here also avoids the message about a missing command
            // for the same block.
            return;
        } else {
            block.commands.back().output.push_back(line);
        }
        // A continuation may itself be continued. Ordinary output ending in a backslash, such as
        // "C:\", continues nothing.
        continues = (continues || line.starts_with("$")) && !line.empty() && line.back() == '\\';
    }
    if (block.commands.empty()) errors.push_back("line " + std::to_string(block.line) + ": a console block without a \"$ \" command");
}

// Whether the line matches the pattern, in which "..." stands for any text.
bool line_matches(std::string_view pattern, std::string_view line) {
    const size_t any = pattern.find("...");
    if (any == std::string_view::npos) return pattern == line;
    // The text before the first "..." must match exactly. What follows it is then tried at every
    // later position, by recursion, since it may hold further dots.
    if (!line.starts_with(pattern.substr(0, any))) return false;
    const std::string_view rest = pattern.substr(any + 3);
    // Position size() is included, so the dots can stand for nothing and a pattern ending in "..."
    // matches to the end of the line.
    for (size_t from = any; from <= line.size(); ++from)
        if (line_matches(rest, line.substr(from))) return true;
    return false;
}

}  // namespace

// A final line break adds no empty line: "a\nb\n" and "a\nb" both give two lines, "a\n\n" gives
// "a" and an empty one, and empty text gives none.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

DocPage parse_doc_page(std::string_view markdown) {
    DocPage page;
    const std::vector<std::string> lines = split_lines(markdown);
    bool in_list = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int number = static_cast<int>(i) + 1;
        if (auto fence = fence_of(line)) {
            DocBlock block;
            block.line = number;
            std::string error;
            const bool known = read_info(fence->second, block, error);
            if (!known) page.errors.push_back("line " + std::to_string(number) + ": " + error);
            const size_t indent = indent_of(line);
            size_t j = i + 1;
            for (; j < lines.size(); ++j) {
                auto closing = fence_of(lines[j]);
                // Closing takes the same character, at least as many of them, and nothing after
                // them. Backticks inside a "~~~" block are therefore plain text.
                if (closing && closing->second.empty() && closing->first[0] == fence->first[0] &&
                    closing->first.size() >= fence->first.size())
                    break;
                // Removes the fence's own indent, but never more blanks than the line has. Under a
                // fence indented by two, "  di=1" becomes "di=1" and "x" stays whole.
                block.lines.push_back(lines[j].substr(std::min(indent, indent_of(lines[j]))));
            }
            if (j == lines.size()) page.errors.push_back("line " + std::to_string(number) + ": a code block is never closed");
            // The loop's own step then moves past the closing fence. Without this jump the block's
            // text would be read as prose and its closing fence as a new opening one.
            i = j;
            if (!known) continue;
            if (block.kind == BlockKind::console) read_commands(block, page.errors);
            page.blocks.push_back(std::move(block));
            continue;
        }
        if (blank(line)) continue;
        const bool after_blank = i == 0 || blank(lines[i - 1]);
        // Four blanks mean code only after a blank line and outside a list; elsewhere they
        // continue a paragraph or an item.
        if ((line.starts_with("    ") || line.starts_with("\t")) && after_blank && !in_list) {
            page.errors.push_back("line " + std::to_string(number) +
                                  ": an indented code block: fence it and name its kind (console, file, expect, text, kordal)");
            while (i + 1 < lines.size() && (blank(lines[i + 1]) || lines[i + 1].starts_with("    "))) ++i;
            continue;
        }
        // Blank lines and indented text leave the list open, so an item may hold several
        // paragraphs. An unindented line that is no item ends it.
        if (list_item(line)) in_list = true;
        else if (indent_of(line) == 0) in_list = false;
    }
    return page;
}

bool lines_match(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    // match[i][j]: expected from i on matches actual from j on.
    const size_t n = expected.size(), m = actual.size();
    std::vector<std::vector<char>> match(n + 1, std::vector<char>(m + 1, 0));
    match[n][m] = 1;
    // Filled from the ends backwards, since an entry needs those for later lines. For "..." the
    // choice is to stand for no line, [i + 1][j], or to take one more line and stay, [i][j + 1];
    // any other line needs a match here and in the rest. With "a", "...", "c" against "a", "c" the
    // dots take nothing.
    for (size_t i = n; i-- > 0;) {
        const bool any = rstrip(expected[i]) == "...";
        for (size_t j = m + 1; j-- > 0;) {
            if (any) match[i][j] = match[i + 1][j] || (j < m && match[i][j + 1]);
            else match[i][j] = j < m && line_matches(rstrip(expected[i]), rstrip(actual[j])) && match[i + 1][j + 1];
        }
    }
    return match[0][0] != 0;
}

bool is_build_step(std::string_view command) {
    // The blank after the word keeps other programs out, such as one named makeinfo.
    return command.starts_with("make ") || command == "make" || command.starts_with("cmake ");
}

}  // namespace k2test
