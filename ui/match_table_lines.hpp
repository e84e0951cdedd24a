// The lines of a match-table file: blank lines and comments are skipped, directives change the
// settings (or rewind the table), every other line names the left and the right player.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace k2 {

// Longest line read at once; the rest of a longer line is read as a line of its own.
inline constexpr int kTableLineChars = 249;

enum class TableLineKind {
    skip,       // empty, blanks only, or a comment ("*")
    rewind,     // "-rewind" or "/rewind", any case: read the table again from its first line
    directive,  // any other word beginning "-", or "/" without a further "/": a command-line option
    match,      // a left and a right player (a first word such as /home/me/ace.kdl is a player)
    one_player, // a match line without a second word: the table ends
};

struct TableLine {
    TableLineKind kind = TableLineKind::skip;
    std::string first;   // the directive word, or the left player's entry
    std::string second;  // the right player's entry
};

// Classifies one line as read (line end included or not). Blanks are the characters 1 to 32.
TableLine parse_table_line(std::string_view line);

// Reads the next line as fgets would with room for kTableLineChars characters; a CR before the
// line feed is dropped, as in text mode. Absent at the end of the file.
std::optional<std::string> read_table_line(std::FILE* file);

}  // namespace k2
