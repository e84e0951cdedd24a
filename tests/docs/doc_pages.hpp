// The code blocks of the user documentation (README.md and docs/*.md) and how they are run.
// Every code block is fenced and names its kind first (docs/hacking.md, "The docs test"):
//   console [status=N] [needs=PATH]  lines "$ command", each followed by the output it shows
//   file NAME                        the block's text is written to NAME first
//   expect NAME                      NAME then holds these lines, one after the other
//   text, kordal                     shown only
// An indented code block, a fence without a kind or an unknown kind is an error of the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k2test {

enum class BlockKind { console, file, expect, shown };

struct DocCommand {
    int line = 0;                       // of the "$ " line, from 1
    std::string command;                // continuation lines ("\" at the end) joined
    std::vector<std::string> output;    // the lines shown after it
};

struct DocBlock {
    BlockKind kind = BlockKind::shown;
    int line = 0;                       // of the opening fence, from 1
    std::string name;                   // file and expect: the file, relative to the work directory
    int status = 0;                     // console: the exit status every command ends with
    std::vector<std::string> needs;     // console: files that must exist, such as build/korvel2_lab
    std::vector<std::string> lines;     // the block's text
    std::vector<DocCommand> commands;   // console
};

struct DocPage {
    std::vector<DocBlock> blocks;
    std::vector<std::string> errors;    // "line N: what", in page order
};

DocPage parse_doc_page(std::string_view markdown);

// Whether the output lines match the expected ones. Trailing blanks and carriage returns are
// not compared; an expected line "..." stands for any number of lines, and "..." within a
// line for any text.
bool lines_match(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

// Whether the command is a build step (make, cmake), shown but not run: the test runs in a
// tree that is built already.
bool is_build_step(std::string_view command);

std::vector<std::string> split_lines(std::string_view text);

}  // namespace k2test
