// Test helper: the built program as a process. It runs with given arguments, environment,
// working directory, key script and standard input; the test gets its exit code and both of
// its output streams.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.hpp"

extern char** environ;

namespace k2test {

// What one run of the program is given.
struct GameRun {
    std::vector<std::string> arguments{};  // the command line after the program's name
    // Over the test's own environment, with every KORVEL2_ variable taken out of it and then
    // KORVEL2_VIDEO=none and KORVEL2_SEED=1 set: "NAME=value" sets, a bare "NAME" takes out.
    std::vector<std::string> environment{};
    std::string directory{};              // working directory; empty: the test's own
    std::string keys{};                   // a key script (given as KORVEL2_KEYS); empty: none
    std::string input{};                  // standard input; empty: /dev/null
    int timeout_seconds = 300;            // then the program is killed
    std::string program = KORVEL2_BINARY;
};

// How a run ended and what it wrote.
struct RunResult {
    int code = -1;          // the exit code; -1 when a signal ended it
    int signal = 0;         // the signal that ended it; 0 when it exited
    bool timed_out = false; // killed after its timeout
    std::string out, err;
};

// The environment a run gets (see GameRun::environment).
inline std::vector<std::string> run_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string_view(*entry).substr(0, 8) != "KORVEL2_") env.emplace_back(*entry);
    const auto apply = [&env](const std::string& change) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&name](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    };
    apply("KORVEL2_VIDEO=none");
    apply("KORVEL2_SEED=1");
    for (const std::string& change : changes) apply(change);
    return env;
}

// A started program; finish() waits for its end. Its streams go to files of a scratch directory
// of its own, so the working directory holds only what the program writes there.
class GameProcess {
public:
    explicit GameProcess(const GameRun& run) : timeout_(run.timeout_seconds) {
        std::vector<std::string> changes = run.environment;
        if (!run.keys.empty()) {
            streams_.write("keys", run.keys);
            changes.insert(changes.begin(), "KORVEL2_KEYS=" + (streams_ / "keys"));
        }
        streams_.write("in", run.input);
        std::vector<std::string> env = run_environment(changes);
        std::vector<std::string> args = {run.program};
        args.insert(args.end(), run.arguments.begin(), run.arguments.end());

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string in = run.input.empty() ? "/dev/null" : streams_ / "in", out = streams_ / "out",
                          err = streams_ / "err";
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!run.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.directory.c_str());
        const int failed = ::posix_spawn(&pid_, run.program.c_str(), &actions, nullptr, pointers(args).data(),
                                         pointers(env).data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) throw std::system_error(failed, std::generic_category(), "posix_spawn " + run.program);
    }
    // A program still running is asked to end (SIGTERM), and killed if it has not within 5 s.
    ~GameProcess() {
        if (pid_ == 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    void send(int signal) const { ::kill(pid_, signal); }

    // Waits for the end (killing the program once its timeout is over) and collects the streams.
    RunResult finish() {
        RunResult result;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                result.timed_out = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
        if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        result.out = streams_.read("out");
        result.err = streams_.read("err");
        return result;
    }

private:
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> list;
        for (std::string& text : texts) list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    }

    ScratchDir streams_;
    int timeout_;
    pid_t pid_ = 0;
};

// Runs the program to its end.
inline RunResult run_game(const GameRun& run) { return GameProcess(run).finish(); }

}  // namespace k2test
