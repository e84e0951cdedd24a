// A fresh context whose program directory is a scratch directory holding a link to the built
// KORVEL2.dat, so that the score file the records write lands there; helpers for key scripts,
// the text screen and the score file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/key_script.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"
#include "tests/support/ending.hpp"
#include "tests/support/scratch_dir.hpp"

namespace k2test {

namespace fs = std::filesystem;

// A scratch directory that is the program directory: it holds a link to the built KORVEL2.dat.
class ProgramDir : public ScratchDir {
public:
    ProgramDir() { fs::create_symlink(std::string(KORVEL2_BUILD_DIR) + "/KORVEL2.dat", *this / "KORVEL2.dat"); }
};

// A context over the program directory (drive B: is that directory too).
inline std::unique_ptr<k2::Context> context_in(const ProgramDir& dir) {
    auto ctx = std::make_unique<k2::Context>();
    ctx->files = k2::make_host_files("B=" + dir.path(), dir.path(), dir.path() + "/korvel2");
    return ctx;
}

// Keys for the context from now on; the script's waits count retraces.
inline void use_keys(k2::Context& ctx, const std::string& script) {
    k2::install_retrace_handler(ctx.machine);
    ctx.machine.script = k2::parse_key_script(script, "test");
}

// The text screen's 25 rows as the dump shows them.
inline std::vector<std::string> screen_rows(const k2::Context& ctx) {
    std::vector<std::string> rows;
    std::istringstream in(k2::text_dump(ctx.machine));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    rows.resize(25);
    return rows;
}

// Text as the double-width game font shows it in a dump: a blank between the characters.
inline std::string wide(const std::string& text) {
    std::string out;
    for (char c : text) out += std::string(1, c) + " ";
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace k2test

namespace k2test {

inline int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace k2test

namespace k2test {

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace k2test
