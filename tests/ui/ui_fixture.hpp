// A fresh context over a scratch directory tree mapped as drive B:, with the program directory
// in the build directory (where KORVEL2.dat is), and helpers to lay out directories and programs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"
#include "tests/support/ending.hpp"

namespace k2test {

namespace fs = std::filesystem;

class ScratchTree {
public:
    ScratchTree() {
        std::string pattern = (fs::temp_directory_path() / "k2uiXXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~ScratchTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    const std::string& root() const { return root_; }
    std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }

    void dir(const std::string& relative) const { fs::create_directories(*this / relative); }
    void file(const std::string& relative, const std::string& content = "") const {
        fs::create_directories(fs::path(*this / relative).parent_path());
        std::ofstream(*this / relative, std::ios::binary) << content;
    }

private:
    std::string root_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

// A context whose drive B: is the tree's root; the host's current directory is `cwd` below it
// ("" for the root), so drive B's current directory is that one. Two drive slots: A and B.
inline std::unique_ptr<k2::Context> context_on(const ScratchTree& tree, const std::string& cwd = "") {
    auto ctx = std::make_unique<k2::Context>();
    ctx->files = k2::make_host_files("B=" + tree.root(), cwd.empty() ? tree.root() : tree / cwd,
                                     std::string(KORVEL2_BUILD_DIR) + "/korvel2");
    ctx->selection.file_list.capacity = ctx->settings.recognizable_dir;
    return ctx;
}

}  // namespace k2test
