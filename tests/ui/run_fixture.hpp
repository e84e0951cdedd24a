// Runs the built program headless in a scratch directory and collects what it wrote.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.hpp"

namespace k2test {

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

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

// The program with the arguments, in `dir`, without a window, with a fixed seed; `env` adds
// variables ("KORVEL2_KEYS=script").
inline RunResult run_korvel2(const std::string& dir, const std::vector<std::string>& arguments,
                             const std::string& env = "") {
    std::string command = "cd " + shell_quoted(dir) + " && env KORVEL2_VIDEO=none KORVEL2_SEED=1 " + env + " " +
                          shell_quoted(KORVEL2_BINARY);
    for (const auto& a : arguments) command += " " + shell_quoted(a);
    command += " >" + shell_quoted(dir + "/run.out") + " 2>" + shell_quoted(dir + "/run.err") + " </dev/null";
    RunResult result;
    int status = std::system(command.c_str());
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_text(dir + "/run.out");
    result.err = read_text(dir + "/run.err");
    return result;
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
