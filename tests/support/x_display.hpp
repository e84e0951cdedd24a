// Test helper: a virtual X server (Xvfb) of a given size with a window manager (openbox) on it,
// for the window tests. Header-only; skipped tests say which program is missing.
#pragma once

#include <fcntl.h>
#include <poll.h>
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
    // `pass_fd`, where not -1, is the child's file descriptor 3.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, int pass_fd = -1) {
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
        if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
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
    pid_t pid() const { return pid_; }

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

// Xvfb at the size given ("1366x768x24") on a display it chooses itself (-displayfd): the
// server takes the first display whose lock no other server holds and says which, so tests of
// several worktrees and runs side by side never meet on one. display() is ":N"; why_not() says
// what failed, empty when it runs.
class XServer {
public:
    explicit XServer(const std::string& size) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            why_not_ = "no pipe for Xvfb's display number";
            return;
        }
        server_ = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"},
            std::vector<std::string>{}, ends[1]);
        close(ends[1]);
        // The number and a line end, once the server takes connections.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server_->started() && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{ends[0], POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) continue;
            char buffer[16];
            const ssize_t n = read(ends[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<size_t>(n));
        }
        close(ends[0]);
        if (number.find('\n') == std::string::npos || number.find_first_not_of("0123456789\n") != std::string::npos) {
            why_not_ = "Xvfb did not come up within 20 s";
            server_.reset();
            return;
        }
        display_ = ":" + number.substr(0, number.find('\n'));
    }
    const std::string& display() const { return display_; }
    const std::string& why_not() const { return why_not_; }

private:
    std::unique_ptr<Child> server_;
    std::string display_;
    std::string why_not_;
};

// An XServer with openbox on it once it has taken the screen.
class ManagedDisplay {
public:
    explicit ManagedDisplay(const std::string& size) : server_(size), why_not_(server_.why_not()) {
        if (!why_not_.empty()) return;
        manager_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                           std::vector<std::string>{"DISPLAY=" + server_.display()});
        // A window manager that never takes the screen is this machine's trouble, not the game's.
        if (!wait_for_manager(server_.display())) why_not_ = size + ": openbox did not take the screen within 30 s";
    }
    const std::string& display() const { return server_.display(); }
    const std::string& why_not() const { return why_not_; }

private:
    XServer server_;
    std::unique_ptr<Child> manager_;
    std::string why_not_;
};

}  // namespace k2test
