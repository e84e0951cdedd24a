/*
 * Reads a match table line by line and sorts each line into a kind with up to two words, which
 * run_match_table then acts on. Only the first word decides between comment, option and player.
 */
#include "ui/match_table_lines.hpp"

#include "settings/command_line.hpp"
#include "ui/file_list.hpp"

namespace k2 {

namespace {

// NUL is not a blank, and neither are bytes from 80h up, whether char is signed or not, so
// Shift-JIS text does not split a word.
bool is_blank(char c) { return c >= 1 && c <= 32; }

size_t skip_over_blanks(std::string_view text, size_t pos) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    return pos;
}

size_t word_end(std::string_view text, size_t pos) {
    while (pos < text.size() && text[pos] != '\0' && !is_blank(text[pos])) ++pos;
    return pos;
}

}  // namespace

TableLine parse_table_line(std::string_view line) {
    if (size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    TableLine out;
    size_t start = skip_over_blanks(line, 0);
    // Empty lines and comments return the untouched TableLine, whose default kind makes the caller
    // pass over them.
    if (start == line.size() || line[start] == '*') return out;

    size_t end = word_end(line, start);
    out.first = std::string(line.substr(start, end - start));
    if (is_option_argument(out.first)) {  // a first word such as /home/me/ace.kdl is a player
        out.kind = compare_names_folded(std::string_view(out.first).substr(1), "rewind") == 0 ? TableLineKind::rewind
                                                                                             : TableLineKind::directive;
        return out;
    }
    size_t second = skip_over_blanks(line, end);
    if (second == line.size()) {
        out.kind = TableLineKind::one_player;
        return out;
    }
    out.kind = TableLineKind::match;
    // Words after the second are ignored, so a remark may follow the players.
    out.second = std::string(line.substr(second, word_end(line, second) - second));
    return out;
}

// A line longer than the buffer comes back in pieces, each parsed as a line of its own.
std::optional<std::string> read_table_line(std::FILE* file) {
    char buffer[kTableLineChars + 1];
    if (std::fgets(buffer, sizeof buffer, file) == nullptr) return std::nullopt;
    std::string line(buffer);
    // Only the '\r' is removed: "a b\r\n" becomes "a b\n", and the line end stays for the caller's
    // echo.
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') line.erase(line.size() - 2, 1);
    return line;
}

}  // namespace k2
