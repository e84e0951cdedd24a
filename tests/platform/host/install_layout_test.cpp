// Where an executable finds what it ships with (beside it, or installed below ../share), and the
// player's XDG folders.
#include "platform/host/install_layout.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

// The expected folders are compared as text, so the result must be the executable's folder with
// "../share/games/korvel2/" appended as it stands, neither resolved nor shortened, and with its
// closing slash. The last build case gives nothing because the scratch tree has no share folder
// next to build.
TEST(InstallLayout, AShippedFileIsBesideTheProgramElseInTheInstalledDataDirectory) {
    k2test::ScratchDir root;
    root.make_dir("usr");
    root.make_dir("usr/games");
    root.make_dir("usr/share");
    root.make_dir("usr/share/games");
    root.make_dir("usr/share/games/korvel2");
    root.make_dir("usr/share/games/korvel2/opponents");
    root.write("usr/share/games/korvel2/KORVEL2.dat", "");
    root.make_dir("build");
    root.write("build/KORVEL2.dat", "");
    const std::string games = root / "usr/games/", build = root / "build/";
    struct Case {
        std::string exe_dir, name;
        std::optional<std::string> dir;
    };
    const Case cases[] = {
        {build, "KORVEL2.dat", build},                                         // a build tree
        {games, "KORVEL2.dat", games + "../share/games/korvel2/"},             // installed
        {games, "opponents", games + "../share/games/korvel2/"},               // a folder
        {games, "KORVEL2.fnt", std::nullopt},                                  // shipped nowhere
        {build, "opponents", std::nullopt},                                    // only beside, never above
        {"", "KORVEL2.dat", std::nullopt},                                     // no executable known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe_dir + " " + c.name);
        EXPECT_EQ(k2::shipped_dir(c.exe_dir, c.name), c.dir);
    }
}

// Both XDG variables get the same value in each case, so the two expected folders differ only
// where the fallback below HOME is used.
TEST(InstallLayout, ThePlayersFoldersFollowTheBaseDirectoryRules) {
    struct Case {
        const char* xdg;   // XDG_CONFIG_HOME and XDG_DATA_HOME; null: unset
        const char* home;  // HOME; null: unset
        std::optional<std::string> config, data;
    };
    const Case cases[] = {
        {"/x", "/h", "/x/korvel2/", "/x/korvel2/"},
        {nullptr, "/h", "/h/.config/korvel2/", "/h/.local/share/korvel2/"},
        {"relative", "/h", "/h/.config/korvel2/", "/h/.local/share/korvel2/"},  // only absolute paths count
        {nullptr, nullptr, std::nullopt, std::nullopt},
        {"", "relative", std::nullopt, std::nullopt},
    };
    // Null removes the variable instead of setting it to "", which keeps the unset and the empty
    // case apart.
    const auto put = [](const char* name, const char* value) {
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    };
    // The process's own values, put back at the end.
    std::optional<std::string> saved[3];
    const char* names[3] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    // The values are copied into strings because the pointer from getenv may not outlive the later
    // setenv and unsetenv calls.
    for (int i = 0; i < 3; ++i)
        if (const char* value = std::getenv(names[i])) saved[i] = value;
    // The checks in this loop are EXPECT, not ASSERT: a mismatch must not leave the test before
    // the environment is put back.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        put("XDG_CONFIG_HOME", c.xdg);
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(k2::user_config_dir(), c.config);
        EXPECT_EQ(k2::user_data_dir(), c.data);
    }
    // A variable that was unset at the start is unset again, not left empty.
    for (int i = 0; i < 3; ++i) put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

TEST(InstallLayout, TheDataFolderIsMadeWithItsParents) {
    k2test::ScratchDir root;
    const std::string dir = root / "a/b/korvel2/";
    EXPECT_TRUE(k2::make_user_dir(dir));
    EXPECT_TRUE(fs::is_directory(dir));
    // The mask leaves only the nine permission bits, so a set-group-ID bit inherited from the
    // parent does not matter. What remains must be 0700.
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(k2::make_user_dir(dir));  // there already
    root.write("file", "");
    // A plain file stands where a parent folder is needed, so this must come back as false and not
    // as an exception.
    EXPECT_FALSE(k2::make_user_dir(root / "file/korvel2/"));
}

}  // namespace
