// Helpers shared by the shell and settings tests: a fresh context, files, an ending.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/host/ending.hpp"
#include "shell/context.hpp"
#include "tests/support/scratch_dir.hpp"

namespace k2test {

namespace fs = std::filesystem;

inline void write_file(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A context whose drive A: current directory and program directory are `dir`.
inline std::unique_ptr<k2::Context> context_in(const std::string& dir) {
    auto ctx = std::make_unique<k2::Context>();
    ctx->files = k2::make_host_files("", dir, dir + "/korvel2");
    return ctx;
}

// Runs `body`, which must end the program; returns the ending.
template <typename Body>
k2::ProgramExit ending_of(Body body) {
    try {
        body();
    } catch (const k2::ProgramExit& ending) {
        return ending;
    }
    ADD_FAILURE() << "no ending";
    return {-1, k2::ExitPath::quick};
}

}  // namespace k2test
