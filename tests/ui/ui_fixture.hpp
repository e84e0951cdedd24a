// A fresh context over a scratch directory tree mapped as drive B:, with the program directory
// in the build directory (where KORVEL2.dat is).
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
#include "tests/support/scratch_dir.hpp"

namespace k2test {

namespace fs = std::filesystem;

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

// A context whose drive B: is the tree's root; the host's current directory is `cwd` below it
// ("" for the root), so drive B's current directory is that one. Two drive slots: A and B.
inline std::unique_ptr<k2::Context> context_on(const ScratchDir& tree, const std::string& cwd = "") {
    auto ctx = std::make_unique<k2::Context>();
    ctx->files = k2::make_host_files("B=" + tree.path(), cwd.empty() ? tree.path() : tree / cwd,
                                     std::string(KORVEL2_BUILD_DIR) + "/korvel2");
    ctx->selection.file_list.capacity = ctx->settings.recognizable_dir;
    return ctx;
}

}  // namespace k2test
