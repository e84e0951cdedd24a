// Program paths in kept matches: relative to the match file's folder when the program lies
// below it, else the file name alone; test and fork find a program by that name beside the
// match file or in --path DIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "match/match_file.hpp"
#include "platform/host/match_host.hpp"
#include "tests/support/run_game.hpp"

namespace {

namespace fs = std::filesystem;

std::string example(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/examples/" + name + ".kdl"; }

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// a check that some text is absent means something only after a check that other text is present.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// This calls k2::kept_program_path directly, with absolute paths on both sides. The folders exist,
// but the program files are never written, so the expected names must come from the paths alone.
TEST(ProgramPaths, AreRelativeBelowTheMatchFolderAndFileNamesElsewhere) {
    k2test::ScratchDir dir;
    fs::create_directories(dir / "kept/bots");
    fs::create_directories(dir / "other");
    struct Case {
        std::string program, folder, kept;
    };
    // Each case gives program, match folder and expected kept name. The fourth path starts with
    // the text of the match folder but leaves it through "..", so a plain prefix comparison would
    // wrongly keep "../other/b.kdl" where b.kdl is expected. The fifth ends the folder with a
    // slash, which must not change the result.
    const Case cases[] = {
        {dir / "kept/bots/a.kdl", dir / "kept", "bots/a.kdl"},
        {dir / "kept/a.kdl", dir / "kept", "a.kdl"},
        {dir / "other/a.kdl", dir / "kept", "a.kdl"},
        {dir / "kept/../other/b.kdl", dir / "kept", "b.kdl"},
        {dir / "kept/bots/a.kdl", dir / "kept/bots/", "a.kdl"},
        {"/usr/share/a.kdl", dir / "kept", "a.kdl"},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::kept_program_path(c.program, c.folder), c.kept) << c.program << " in " << c.folder;
}

// Runs korvel2_lab with the scratch folder as its working directory, so the tests can give
// relative paths such as suite/m.k2m.
k2test::RunResult lab(const k2test::ScratchDir& dir, std::vector<std::string> arguments) {
    return k2test::run_game({.arguments = std::move(arguments), .directory = dir.path(),
                             .program = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab"});
}

// One match is played and saved, then its file is read back and given to test and fork. The two
// programs lie in different folders on purpose: mine.kdl beside the match file, keeper.kdl where
// only --path bots leads.
TEST(ProgramPaths, KeptMatchesNameThemSoThatTestAndForkFindThem) {
    k2test::ScratchDir dir;
    fs::create_directories(dir / "suite");
    fs::create_directories(dir / "bots");
    fs::copy_file(example("striker"), dir / "suite/mine.kdl");
    fs::copy_file(example("keeper"), dir / "bots/keeper.kdl");
    // Both programs end up as bare file names, for different reasons: mine.kdl lies directly in
    // the match folder suite, while bots/keeper.kdl lies outside it and loses its folder.
    ASSERT_EQ(lab(dir, {"play", "-m3", "suite/mine.kdl", "bots/keeper.kdl", "--seed", "4", "--save", "suite/m.k2m"}).code, 0);
    const std::string text = slurp(dir / "suite/m.k2m");
    EXPECT_NE(text.find("  program file mine.kdl\n"), std::string::npos);
    EXPECT_NE(text.find("  program file keeper.kdl\n"), std::string::npos);
    // The scratch folder's own path must not appear anywhere in the file. The two finds above have
    // already shown that the text is not empty.
    EXPECT_EQ(text.find(dir.path()), std::string::npos);

    // test with no program named plays each side's file by its kept name: beside the match, or
    // in --path (keeper.kdl lies in bots/).
    const k2test::RunResult beside = lab(dir, {"test", "suite/m.k2m", "--csv"});
    // Finding only one of the two programs still counts as success: the left side gets its row and
    // the exit code stays 0.
    EXPECT_EQ(beside.code, 0) << beside.err;
    EXPECT_NE(beside.out.find("suite/m.k2m,left,"), std::string::npos) << beside.out;
    const k2test::RunResult both = lab(dir, {"test", "suite/m.k2m", "--path", "bots", "--csv"});
    EXPECT_NE(both.out.find("suite/m.k2m,both,"), std::string::npos) << both.out;

    // fork --left NAME: the name beside the match file.
    EXPECT_EQ(lab(dir, {"fork", "suite/m.k2m", "--round", "1", "--tick", "10", "--left", "mine.kdl"}).code, 0);
    // The right program is found only through --path. The next call is the same without that
    // option and must end with exit code 2.
    EXPECT_EQ(lab(dir, {"fork", "suite/m.k2m", "--round", "1", "--tick", "10", "--right", "keeper.kdl", "--path", "bots"}).code, 0);
    EXPECT_EQ(lab(dir, {"fork", "suite/m.k2m", "--round", "1", "--tick", "10", "--right", "keeper.kdl"}).code, 2);
}

TEST(ProgramPaths, TheGameKeepsThemTheSameWay) {
    k2test::ScratchDir dir;
    fs::copy_file(example("chaser"), dir / "chaser.kdl");
    // The match is saved in kept, below the folder that holds chaser.kdl, so neither program lies
    // below the match folder and both must be kept as bare names, although one is given relative
    // and the other absolute.
    const k2test::RunResult game = k2test::run_game({.arguments = {"chaser.kdl", example("keeper"), "-s+", "-f+", "-m1"},
                                                     .environment = {"KORVEL2_SAVE_MATCHES=" + (dir / "kept")},
                                                     .directory = dir.path()});
    ASSERT_EQ(game.code, 0) << game.err;
    // The test never creates kept itself, and directory_iterator throws on a missing folder, so
    // the game must have made it.
    for (const auto& e : fs::directory_iterator(dir / "kept")) {
        const std::string text = slurp(e.path().string());
        EXPECT_NE(text.find("  program file chaser.kdl\n"), std::string::npos);
        EXPECT_NE(text.find("  program file keeper.kdl\n"), std::string::npos);
        EXPECT_EQ(text.find(std::string(KORVEL2_SOURCE_DIR)), std::string::npos);
    }
}

}  // namespace
