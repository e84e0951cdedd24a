// The maintainers' guide names only what the repository holds: every path of a source, test,
// tool or documentation folder that docs/hacking.md names exists (a module may be named without
// its .hpp/.cpp), and an absolute path it names lies below a folder every Debian system has:
// never one that only some machine holds.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The top folders whose paths the guide names; build/ is made, not kept, and left out.
constexpr const char* kTopFolders[] = {"arith", "datafile", "platform", "state", "settings", "kordal", "match",
                                       "ui", "shell", "tools", "tests", "docs", "examples", "assets"};

// The system's folders an absolute path in the guide may lie below.
constexpr const char* kSystemRoots[] = {"/bin/", "/usr/", "/etc/", "/dev/", "/proc/", "/tmp/", "/home/"};

bool path_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' || c == '-'; }

// Every path the text names below one of kTopFolders, and every absolute path.
std::vector<std::string> named_paths(const std::string& text) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && path_char(text[i - 1])) continue;
        bool named = text[i] == '/' && i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1]));
        for (const char* top : kTopFolders) {
            const std::string prefix = std::string(top) + "/";
            named = named || text.compare(i, prefix.size(), prefix) == 0;
        }
        if (!named) continue;
        size_t end = i;
        while (end < text.size() && path_char(text[end])) ++end;
        std::string path = text.substr(i, end - i);
        while (!path.empty() && (path.back() == '.' || path.back() == '/' || path.back() == '-')) path.pop_back();
        paths.push_back(path);
        i = end;
    }
    return paths;
}

TEST(GuidePaths, NamedPathsAreFoundInTheText) {
    const std::vector<std::string> expected = {"tests/match/physics_test.cpp", "ui/title", "tools/fuzz", "/scratch/compare.sh"};
    EXPECT_EQ(named_paths("see `tests/match/physics_test.cpp`, ui/title, (tools/fuzz/). and `/scratch/compare.sh`; "
                          "not xui/title, build/korvel2, and/or 1/2"),
              expected);
}

TEST(GuidePaths, EveryPathTheGuideNamesExists) {
    const fs::path top = KORVEL2_SOURCE_DIR;
    std::ifstream in(top / "docs/hacking.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> paths = named_paths(text.str());
    EXPECT_GT(paths.size(), 20u);
    for (const std::string& path : paths) {
        if (path[0] == '/') {
            bool system = false;
            for (const char* root : kSystemRoots) system = system || (path + "/").rfind(root, 0) == 0;
            EXPECT_TRUE(system) << "docs/hacking.md names " << path << ", outside the repository and the system";
            continue;
        }
        const bool found = fs::exists(top / path) || fs::exists(top / (path + ".hpp")) || fs::exists(top / (path + ".cpp"));
        EXPECT_TRUE(found) << "docs/hacking.md names " << path << ", which the repository does not hold";
    }
}

}  // namespace
