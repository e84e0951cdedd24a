#include "platform/dos/child_process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/host_text.hpp"

extern char** environ;

namespace k2 {
namespace {

// Starts `argv` with this process's environment plus the resident marker, and waits.
int spawn_and_wait(const char* program, std::vector<std::string> arguments) {
    std::string marker = std::string(kResidentVariable) + "=" + std::to_string(::getpid());
    std::vector<char*> env;
    size_t prefix = std::strlen(kResidentVariable) + 1;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, marker.c_str(), prefix) != 0) env.push_back(*e);
    env.push_back(marker.data());
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) {
        // posix_spawn reports a program that could not be run as exit code 127 of the child.
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int run_shell_command(std::string_view command) {
    return spawn_and_wait("/bin/sh", {"sh", "-c", std::string(command)});
}

bool run_interactive_shell() {
    if (::isatty(STDIN_FILENO) == 0) {
        host_write(HostStream::error, utf8_to_sjis("端末がないため、シェルは起動できません。\n"));
        return false;
    }
    const char* shell = std::getenv("SHELL");
    std::string program = (shell != nullptr && shell[0] == '/') ? shell : "/bin/sh";
    std::string name = program.substr(program.rfind('/') + 1);
    if (spawn_and_wait(program.c_str(), {name}) < 0 && program != "/bin/sh") spawn_and_wait("/bin/sh", {"sh"});
    return true;
}

bool resident_marker_present() {
    const char* value = std::getenv(kResidentVariable);
    return value != nullptr && value[0] != '\0';
}

std::string shell_quote(std::string_view host_path) {
    std::string out = "'";
    for (char c : host_path) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace k2
