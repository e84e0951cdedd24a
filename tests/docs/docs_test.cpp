// The user documentation works as written: every page's code blocks are run in a fresh work
// directory that looks like the project's top directory (build/ is this build tree), headless,
// with the seed 1 unless a command sets its own. The convention is in docs/hacking.md.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "doc_pages.hpp"
#include "tests/support/file_text.hpp"

namespace {

namespace fs = std::filesystem;
using k2test::BlockKind;

using k2test::read_file;

// The "|" before each line makes blank lines and leading spaces visible in a failure message. An
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "    |" + line + "\n";
    return out;
}

// --- The convention ------------------------------------------------------------------------

TEST(DocPageParse, BlocksAndTheirKinds) {
    // One page holding each of the four kinds of block, plus indented list text that must not
    // count as code. The last fence is itself indented.
    const std::string page =
        "Intro.\n"
        "\n"
        "```file league.txt\n"
        "a b\n"
        "```\n"
        "\n"
        "```console status=2 needs=build/korvel2_lab\n"
        "$ build/korvel2 -x \\\n"
        "  -y\n"
        "out 1\n"
        "...\n"
        "$ true\n"
        "```\n"
        "- a list item\n"
        "\n"
        "    continued in the list, no code\n"
        "\n"
        "```expect results.txt\n"
        "line\n"
        "```\n"
        "  ```kordal\n"
        "  di=1\n"
        "  ```\n";
    const k2test::DocPage parsed = k2test::parse_doc_page(page);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    // The checks below index into blocks, so a wrong count has to end the test here.
    ASSERT_EQ(parsed.blocks.size(), 4u);
    EXPECT_EQ(parsed.blocks[0].kind, BlockKind::file);
    EXPECT_EQ(parsed.blocks[0].name, "league.txt");
    EXPECT_EQ(parsed.blocks[0].lines, std::vector<std::string>{"a b"});
    const k2test::DocBlock& console = parsed.blocks[1];
    EXPECT_EQ(console.kind, BlockKind::console);
    EXPECT_EQ(console.status, 2);
    EXPECT_EQ(console.needs, std::vector<std::string>{"build/korvel2_lab"});
    ASSERT_EQ(console.commands.size(), 2u);
    EXPECT_EQ(console.commands[0].line, 8);
    // A continued command stays one command with its backslash and line feed kept, which leaves
    // the joining to the shell.
    EXPECT_EQ(console.commands[0].command, "build/korvel2 -x \\\n  -y");
    EXPECT_EQ(console.commands[0].output, (std::vector<std::string>{"out 1", "..."}));
    EXPECT_TRUE(console.commands[1].output.empty());
    EXPECT_EQ(parsed.blocks[2].kind, BlockKind::expect);
    EXPECT_EQ(parsed.blocks[3].kind, BlockKind::shown);
    // The indentation of the fence is taken off the lines inside it.
    EXPECT_EQ(parsed.blocks[3].lines, std::vector<std::string>{"di=1"});
}

TEST(DocPageParse, BlocksTheTestCannotPlaceAreErrors) {
    struct Case {
        const char* page;
        const char* error;  // a part of the first error
    };
    const Case cases[] = {
        {"text\n\n    build/korvel2 -h\n", "line 3: an indented code block"},
        {"```\nx\n```\n", "line 1: a code block names no kind"},
        {"```sh\nmake play\n```\n", "unknown kind of code block: sh"},
        {"```file\nx\n```\n", "file needs a file name"},
        {"```file ../outside.txt\nx\n```\n", "file needs a file name inside"},
        {"```expect /etc/passwd\nx\n```\n", "expect needs a file name inside"},
        {"```console\nno prompt\n```\n", "line 2: output before the first"},
        {"```console\n```\n", "a console block without"},
        {"```console quick\n$ x\n```\n", "unknown attribute of a console block: quick"},
        {"```text\nnever closed\n", "never closed"},
    };
    for (const Case& c : cases) {
        const k2test::DocPage parsed = k2test::parse_doc_page(c.page);
        ASSERT_FALSE(parsed.errors.empty()) << c.page;
        // Only a part of the message is compared, and only the first error; a page may give more.
        EXPECT_NE(parsed.errors.front().find(c.error), std::string::npos) << c.page << "\n" << parsed.errors.front();
    }
}

TEST(DocPageParse, OutputMatching) {
    using Lines = std::vector<std::string>;
    struct Case {
        Lines expected, actual;
        bool match;
    };
    const Case cases[] = {
        {{"a", "b"}, {"a", "b"}, true},
        {{"a", "b"}, {"a", "b  \r"}, true},            // trailing blanks and CR are not compared
        {{"a", "b"}, {"a"}, false},
        {{"a"}, {"a", "b"}, false},                     // nothing extra unless shown with ...
        {{"a", "..."}, {"a", "b", "c"}, true},
        {{"...", "c"}, {"a", "b", "c"}, true},
        {{"a", "...", "c"}, {"a", "c"}, true},          // ... may stand for no line
        {{"a", "...", "c"}, {"a", "b", "d"}, false},
        {{"Error .../bot.kdl 3"}, {"Error /tmp/x/bot.kdl 3"}, true},  // ... within a line: any text
        {{"Error .../bot.kdl 3"}, {"Error /tmp/x/bot.kdl 4"}, false},
        {{}, {}, true},
        {{}, {"noise"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(k2test::lines_match(c.expected, c.actual), c.match) << joined(c.expected) << "against\n" << joined(c.actual);
}

// --- Every page, run -----------------------------------------------------------------------

std::vector<std::string> doc_pages() {
    std::vector<std::string> pages{"README.md"};
    const fs::path docs = fs::path(KORVEL2_SOURCE_DIR) / "docs";
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(docs))
        if (entry.path().extension() == ".md") found.push_back("docs/" + entry.path().filename().string());
    // Directory iteration has no fixed order, so sorting keeps the order of the tests the same
    // everywhere. README.md stays in front.
    std::sort(found.begin(), found.end());
    pages.insert(pages.end(), found.begin(), found.end());
    return pages;
}

// A directory that looks like the project's top directory: the sources' entries as links,
// build/ this build tree; what the commands write stays in it.
fs::path make_work_dir(const std::string& page) {
    std::string name = page;
    // A slash in the page's name would make a nested directory: docs/hacking.md becomes
    // k2docs_<pid>_docs_hacking.md. The process id keeps test processes running at the same time
    // apart.
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path dir = fs::path(::testing::TempDir()) / ("k2docs_" + std::to_string(getpid()) + "_" + name);
    // Clears what an earlier process with the same id left behind. Links are removed as links, so
    // the source tree they point to is untouched.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(KORVEL2_SOURCE_DIR)) {
        const std::string base = entry.path().filename().string();
        // An entry named build would take the name that the link to this build tree needs below,
        // and creating that link would then throw. Every other name starting with "build" is left
        // out too, as are hidden entries.
        if (base.starts_with("build") || base.starts_with(".")) continue;
        fs::create_directory_symlink(entry.path(), dir / base);
    }
    fs::create_directory_symlink(KORVEL2_BUILD_DIR, dir / "build");
    return dir;
}

struct Ran {
    // Stays -1 when no shell could be started, a value no finished command gives.
    int status = -1;
    std::vector<std::string> output;  // the standard output and error streams together
};

Ran run_in(const fs::path& dir, const std::string& command) {
    // Going through a script file spares the command any quoting, so its own quotes and continued
    // lines reach the shell unchanged. The temporary stream is closed at the end of this
    // statement, before the shell reads the file.
    std::ofstream(dir / ".command.sh") << command << "\n";
    // Each command gets a new shell, so a cd or a variable does not carry over to the next one,
    // while files do. Empty input keeps a command that reads from waiting, and after 240 seconds
    // timeout ends it with status 124.
    const std::string shell = "cd '" + dir.string() + "' && timeout 240 /bin/sh .command.sh 2>&1 </dev/null";
    Ran ran;
    FILE* pipe = popen(shell.c_str(), "r");
    if (pipe == nullptr) return ran;
    std::string text;
    char buffer[4096];
    // Reads until the stream ends, before pclose waits for the shell.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    // Death by a signal is given as shells give it: signal 9 becomes 137.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.output = k2test::split_lines(text);
    return ran;
}

class DocsWorkAsWritten : public ::testing::TestWithParam<std::string> {};

TEST_P(DocsWorkAsWritten, EveryBlock) {
    const std::string& page = GetParam();
    const k2test::DocPage parsed = k2test::parse_doc_page(read_file(fs::path(KORVEL2_SOURCE_DIR) / page));
    // All errors of a page are reported at once, and then none of its blocks is run.
    for (const std::string& error : parsed.errors) ADD_FAILURE() << page << ": " << error;
    if (!parsed.errors.empty()) return;

    // The commands are run as a user runs them: headless here, with a fixed seed.
    setenv("KORVEL2_VIDEO", "none", 1);
    // The last argument 0 keeps a seed already set in the environment, unlike the settings around
    // it, which are overwritten or removed. Commands inherit all of them.
    setenv("KORVEL2_SEED", "1", 0);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("KORVEL2_KEYS");
    unsetenv("KORVEL2_SOUND");
    // One directory serves the whole page, so blocks depend on their order: a file block must
    // stand before the command that reads it.
    const fs::path dir = make_work_dir(page);
    for (const k2test::DocBlock& block : parsed.blocks) {
        const std::string where = page + ":" + std::to_string(block.line);
        switch (block.kind) {
            case BlockKind::shown: break;
            case BlockKind::file: {
                fs::create_directories((dir / block.name).parent_path());
                // The stream closes at the end of this case, so the next command finds the file
                // complete.
                std::ofstream out(dir / block.name, std::ios::binary);
                for (const std::string& line : block.lines) out << line << "\n";
                break;
            }
            case BlockKind::expect: {
                ASSERT_TRUE(fs::exists(dir / block.name)) << where << ": the commands before wrote no " << block.name;
                const std::vector<std::string> held = k2test::split_lines(read_file(dir / block.name));
                // With "..." at both ends the lines shown may stand anywhere in the file, but
                // together: "b" is found in a, b, c.
                std::vector<std::string> expected{"..."};
                expected.insert(expected.end(), block.lines.begin(), block.lines.end());
                expected.push_back("...");
                EXPECT_TRUE(k2test::lines_match(expected, held))
                    << where << ": " << block.name << " does not hold the lines shown:\n"
                    << joined(block.lines) << "it holds:\n" << joined(held);
                break;
            }
            case BlockKind::console:
                // A missing need fails the page instead of skipping the block.
                for (const std::string& need : block.needs)
                    ASSERT_TRUE(fs::exists(dir / need)) << where << ": needs " << need << ", which this build did not make";
                for (const k2test::DocCommand& command : block.commands) {
                    // Build steps are not run, so neither their status nor the output shown for
                    // them is compared.
                    if (k2test::is_build_step(command.command)) continue;
                    const std::string at = page + ":" + std::to_string(command.line) + ": $ " + command.command;
                    const Ran ran = run_in(dir, command.command);
                    // The block's status holds for each of its commands. A mismatch does not stop
                    // the page, so later commands still run.
                    EXPECT_EQ(ran.status, block.status) << at << "\noutput:\n" << joined(ran.output);
                    // A command shown without output must print nothing, on the error stream
                    // either.
                    EXPECT_TRUE(k2test::lines_match(command.output, ran.output))
                        << at << "\nshows:\n" << joined(command.output) << "prints:\n" << joined(ran.output);
                }
                break;
        }
    }
    // After a failure the directory stays, with the files the commands left in it.
    if (!HasFailure()) fs::remove_all(dir);
}

// GoogleTest accepts only letters, digits and underscores here, and names must differ:
// docs/hacking.md becomes docs_hacking_md.
std::string page_test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The pages are listed when the test program starts, so a new page in docs/ is tested without a
// change here.
INSTANTIATE_TEST_SUITE_P(Pages, DocsWorkAsWritten, ::testing::ValuesIn(doc_pages()), page_test_name);

}  // namespace
