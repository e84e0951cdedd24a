// Test helpers: a scratch directory of its own for a test, and the first line where a text
// differs from the one it should be.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace k2test {

// A fresh directory in the temporary directory with a DOS 8.3 name (k2 and six characters), so
// that it has no alias which another test's directory could change; removed with all it holds
// when the test is done. A directory that cannot be made throws with the reason: the test fails
// there, and no empty or null name goes on.
class ScratchDir {
public:
    ScratchDir() {
        const std::string pattern = (std::filesystem::temp_directory_path() / "k2XXXXXX").string();
        std::string name = pattern;
        if (::mkdtemp(name.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = name;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // The host path of `relative` inside the directory.
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

    // Makes the directory `relative` and those above it.
    void make_dir(std::string_view relative) const { std::filesystem::create_directories(*this / relative); }
    // Writes the file `relative` (its directories made first).
    void write(std::string_view relative, std::string_view content = "") const {
        const std::string path = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // The bytes of the file `relative`; empty when there is none.
    std::string read(std::string_view relative) const {
        std::ifstream in(*this / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(std::string_view relative) const { return std::filesystem::exists(*this / relative); }

private:
    std::string path_;
};

// Empty when the texts are equal; else the number of the first line that differs (from 1) and
// that line of each, to show in a failure.
inline std::string first_difference(std::string_view actual, std::string_view expected) {
    if (actual == expected) return {};
    size_t line = 1, start = 0, at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        if (actual[at++] == '\n') {
            ++line;
            start = at;
        }
    }
    const auto line_of = [start](std::string_view text) {
        const std::string_view rest = text.substr(std::min(start, text.size()));
        return std::string(rest.substr(0, rest.find('\n')));
    };
    return "line " + std::to_string(line) + " differs:\n  got:      \"" + line_of(actual) + "\"\n  expected: \"" +
           line_of(expected) + "\"\n(" + std::to_string(actual.size()) + " bytes, expected " +
           std::to_string(expected.size()) + ")";
}

}  // namespace k2test
