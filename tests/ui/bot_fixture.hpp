// Two small bots of our own and the text helpers the tests that play them share.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "tests/ui/ui_fixture.hpp"

namespace k2test {

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline int count_lines_with(const std::string& text, const std::string& part) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
    return n;
}

// Two small bots of our own: one that heads for the ball, one that heads for the ball from
// behind it, each named in its header lines.
inline constexpr const char* kChaserBot =
    ";player = Chaser\n;composer = Test\n"
    "di=((bx-mx)@(by-my))\n@\n";
inline constexpr const char* kPusherBot =
    ";player = Pusher\n;composer = Test\n"
    "di=((bx-150-mx)@(by-my))\n@\n";

}  // namespace k2test
