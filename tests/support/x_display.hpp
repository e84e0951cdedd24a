// Test helper: a virtual X server (Xvfb) of a given size with a window manager (openbox) on it,
// for the window tests. Header-only; skipped tests say which program is missing.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <memory>
#include <vector>

extern char** environ;

namespace k2test {

// A child process with its output thrown away, ended (SIGTERM) and reaped with the object.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));  // ahead of the same names
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& own : env) replaced = replaced || entry.substr(0, entry.find('=') + 1) == own.substr(0, own.find('=') + 1);
            if (!replaced) envp.push_back(*e);
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

inline std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// Waits until the window manager has taken the screen (it sets the root's supporting-WM check);
// a busy machine can take many seconds to start it. False if it never does.
inline bool wait_for_manager(const std::string& display) {
    for (int i = 0; i < 600; ++i) {
        if (output_of("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The programs the window tests need, or the first one missing.
inline std::string missing_x_tool() {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xwininfo", "/usr/bin/xprop"})
        if (!std::filesystem::exists(tool)) return std::string(tool) + " is not installed (Debian packages xvfb, openbox, x11-utils)";
    return "";
}

// Xvfb on the display given at the size given ("1366x768x24"), with openbox once it has taken
// the screen. why_not() says what failed, empty when both run.
class ManagedDisplay {
public:
    ManagedDisplay(const std::string& display, const std::string& size)
        : server_({"/usr/bin/Xvfb", display, "-screen", "0", size, "-nolisten", "tcp"}, {}) {
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        for (int i = 0; i < 400 && !std::filesystem::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!std::filesystem::exists(socket)) {
            why_not_ = "Xvfb did not come up on " + display + " within 20 s";
            return;
        }
        manager_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                           std::vector<std::string>{"DISPLAY=" + display});
        // A window manager that never takes the screen is this machine's trouble, not the game's.
        if (!wait_for_manager(display)) why_not_ = size + ": openbox did not take the screen within 30 s";
    }
    const std::string& why_not() const { return why_not_; }

private:
    Child server_;
    std::unique_ptr<Child> manager_;
    std::string why_not_;
};

}  // namespace k2test
