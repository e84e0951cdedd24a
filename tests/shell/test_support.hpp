// Helpers shared by the shell and settings tests: a fresh context, a scratch directory, files.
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

namespace k2test {

namespace fs = std::filesystem;

// A directory of its own for one test, removed afterwards. Its name is a DOS 8.3 name, so it
// has no alias that other tests' directories could change.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "k2XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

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
