/*
 * Checks the two steps of reading a match table, each on its own: read_table_line takes the next
 * piece of text from a file, and parse_table_line sorts such a line into a kind with up to two
 * words. Neither needs a Context.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/match_table_lines.hpp"

namespace {

using k2::TableLineKind;

TEST(MatchTableLine, KindsAndWords) {
    struct Case {
        const char* line;
        TableLineKind kind;
        const char* first;
        const char* second;
    };
    // Leading blanks don't count, and a * as first character after them makes a comment. -rewind
    // must be the whole word, in any case and with - or /. A leading slash alone does not make a
    // directive: /o is one, /home/me/ace.kdl is a player. Words keep their spelling.
    const Case cases[] = {
        {"", TableLineKind::skip, "", ""},
        {" \t \r\n", TableLineKind::skip, "", ""},
        {"* ace.kdl b.kdl\n", TableLineKind::skip, "", ""},
        {"   *indented comment", TableLineKind::skip, "", ""},
        {"-rewind\n", TableLineKind::rewind, "-rewind", ""},
        {"  /ReWind  and more\n", TableLineKind::rewind, "/ReWind", ""},
        {"-rewinds\n", TableLineKind::directive, "-rewinds", ""},
        {"-m5 -f+ further words\n", TableLineKind::directive, "-m5", ""},  // only the first word applies
        {"/o\n", TableLineKind::directive, "/o", ""},
        {"/home/me/bots/ace.kdl @:easy_1\n", TableLineKind::match, "/home/me/bots/ace.kdl", "@:easy_1"},
        {"/home/me/ace.kdl\n", TableLineKind::one_player, "/home/me/ace.kdl", ""},
        {"ace.kdl @:hard_a\n", TableLineKind::match, "ace.kdl", "@:hard_a"},
        {"@:Normal_3\tb:\\progs\\foo\r\n", TableLineKind::match, "@:Normal_3", "b:\\progs\\foo"},
        {"  a.kdl  b.kdl  c.kdl ignored\n", TableLineKind::match, "a.kdl", "b.kdl"},
        {"ace.kdl\n", TableLineKind::one_player, "ace.kdl", ""},
        {"ace.kdl    \n", TableLineKind::one_player, "ace.kdl", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        k2::TableLine parsed = k2::parse_table_line(c.line);
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.first, c.first);
        EXPECT_EQ(parsed.second, c.second);
    }
}

TEST(MatchTableLine, LongLinesAreReadInPiecesAndCrLfBecomesLf) {
    // tmpfile opens in binary mode, so the \r\n reaches the reader unchanged.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string long_line(300, 'x');
    std::string content = "a.kdl b.kdl\r\n" + long_line + "\nlast";
    std::fwrite(content.data(), 1, content.size(), file);
    // C requires repositioning between writing and reading the same stream.
    std::rewind(file);

    EXPECT_EQ(k2::read_table_line(file), "a.kdl b.kdl\n");
    // A piece holds at most 249 characters: the 300 come as 249 and 51, and the newline stays with
    // the last piece. A piece without a newline is thus either a cut line or the unterminated end
    // of the file.
    EXPECT_EQ(k2::read_table_line(file), std::string(249, 'x'));
    EXPECT_EQ(k2::read_table_line(file), std::string(51, 'x') + "\n");
    EXPECT_EQ(k2::read_table_line(file), "last");
    EXPECT_EQ(k2::read_table_line(file), std::nullopt);
    std::fclose(file);
}

}  // namespace
