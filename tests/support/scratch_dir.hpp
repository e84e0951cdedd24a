// Test helpers: a scratch directory of its own for a test, and the first line where a text
// differs from the one it should be.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace k2test {

// A fresh directory in /tmp with a DOS 8.3 name (k2 and six characters), removed with all it
// holds when the test is done. A directory that cannot be made throws: the test fails there.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/k2XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed for /tmp/k2XXXXXX");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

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
