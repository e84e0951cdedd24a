// The server and the highlighting in real editors: Neovim as the server's client (a bot with a
// load error, a hover, a completion), the Vim syntax loaded by Vim and Neovim, and the TextMate
// grammar tokenised by VS Code's tokenizer, for every example and built-in opponent. A tool that
// is not installed skips its test with a message (make test's set-up installs them).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = KORVEL2_SOURCE_DIR;

// Every example and built-in opponent.
std::vector<fs::path> every_program() {
    std::vector<fs::path> files;
    for (const char* folder : {"examples", "assets/opponents"}) {
        for (const auto& entry : fs::directory_iterator(kSource / folder)) {
            if (entry.path().extension() == ".kdl") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(NeovimClient, ShowsTheLoadErrorAtItsLineAHoverAndACompletion) {
    if (!fs::exists("/usr/bin/nvim")) GTEST_SKIP() << "Neovim is not installed (Debian's neovim; make test installs it)";
    k2test::ScratchDir dir;
    dir.write("BOT.KDL", ";player = Nvim\nx0=(bx-mx)\n(x0<0)[{di=5}\n  {di=1\n]\n@\n");
    const auto run = k2test::run_game({
        .arguments = {"--headless", "-u", "NONE", "-i", "NONE", "-n", "--cmd", "set rtp^=" + (kSource / "editors/vim").string(),
                      "--cmd", "filetype plugin on", "-c", "luafile " + (kSource / "tests/tools/lsp/neovim_client.lua").string()},
        .environment = {"KORVEL2_BOT=" + (dir / "BOT.KDL"), "KORVEL2_LSP=" + std::string(KORVEL2_BUILD_DIR) + "/korvel2_lsp",
                        "KORVEL2_OUT=" + (dir / "OUT.TXT"), "KORVEL2_HOVER=1:4", "KORVEL2_COMPLETE=1:5"},
        .timeout_seconds = 120,
        .program = "/usr/bin/nvim",
    });
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string out = dir.read("OUT.TXT");
    EXPECT_NE(out.find("diagnostic 4:3 severity 1 この｛ に対応する ｝が見つかりません。 | This { has no matching }.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("hover **bx** · system variable | x of the ball.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("completion bx by bk bd\n"), std::string::npos) << out;
}

TEST(VimSyntax, LoadsWithoutErrorInVimAndNeovimForEveryProgram) {
    std::string files;
    std::string expected;
    for (const fs::path& p : every_program()) {
        files += p.string() + " ";
        expected += p.filename().string() + " kordal kordal ok\n";
    }
    int editors = 0;
    for (const char* editor : {"/usr/bin/vim", "/usr/bin/nvim"}) {
        if (!fs::exists(editor)) {
            std::printf("%s is not installed: its syntax check is skipped\n", editor);
            continue;
        }
        ++editors;
        SCOPED_TRACE(editor);
        k2test::ScratchDir dir;
        const auto run = k2test::run_game({
            .arguments = {"-u", "NONE", "-i", "NONE", "-es", "-N", "--cmd", "set rtp^=" + (kSource / "editors/vim").string(),
                          "--cmd", "filetype plugin on", "--cmd", "syntax on", "-S", (kSource / "tests/tools/lsp/syntax_check.vim").string()},
            .environment = {"KORVEL2_FILES=" + files, "KORVEL2_OUT=" + (dir / "OUT.TXT")},
            .timeout_seconds = 120,
            .program = editor,
        });
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string out = dir.read("OUT.TXT");
        EXPECT_EQ(out.substr(0, expected.size()), expected);
        // The first program (the first built-in opponent) opens with its header line.
        EXPECT_NE(out.find("1:1 kordalHeader\n"), std::string::npos) << out;
    }
    if (editors == 0) GTEST_SKIP() << "neither Vim nor Neovim is installed";
}

TEST(TextMateGrammar, TokenisesEveryProgramAsTheGoldenScopes) {
    if (!fs::exists("/usr/bin/node")) GTEST_SKIP() << "Node.js is not installed";
    if (!fs::exists(kSource / "editors/tests/node_modules/vscode-textmate")) {
        GTEST_SKIP() << "vscode-textmate is not installed: make test's set-up runs npm ci in editors/tests";
    }
    const auto run = k2test::run_game({
        .arguments = {(kSource / "editors/tests/textmate_test.mjs").string()},
        .timeout_seconds = 120,
        .program = "/usr/bin/node",
    });
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(" passed, 0 failed"), std::string::npos) << run.out;
}

}  // namespace
