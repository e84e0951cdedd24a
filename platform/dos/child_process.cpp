/*
 * Runs shell commands and an interactive shell as child processes, and builds command text that
 * refers to variables by name. Both ways of running go through one helper, which blocks until the
 * child ends and puts a marker holding this process's id in its environment. A program started
 * from such a child can find that marker with the presence check. Values passed as variables
 * travel in the environment, so the command text needs only a correctly quoted reference.
 */
#include "platform/dos/child_process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"

extern char** environ;

namespace k2 {
namespace {

// Starts `argv` with this process's environment plus the resident marker and `variables`, and
// waits.
int spawn_and_wait(const char* program, std::vector<std::string> arguments, const std::vector<ChildVariable>& variables = {}) {
    std::vector<std::string> added = {std::string(kResidentVariable) + "=" + std::to_string(::getpid())};
    for (const ChildVariable& v : variables) added.push_back(v.name + "=" + v.value);
    // The comparison includes the "=", so an added "AB=1" replaces an inherited "AB=2" but leaves
    // "ABC=3" alone.
    auto replaced = [&](const char* entry) {
        for (const std::string& a : added)
            if (std::strncmp(entry, a.c_str(), a.find('=') + 1) == 0) return true;
        return false;
    };
    std::vector<char*> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (!replaced(*e)) env.push_back(*e);
    // These pointers reach into the strings of `added`, which must stay unchanged until the spawn.
    for (std::string& a : added) env.push_back(a.data());
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child writes straight to the shared descriptors, so text still buffered here would
    // otherwise appear after its output.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal handler can interrupt the wait while the child still runs; only other errors
        // give up.
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) {
        // posix_spawn reports a program that could not be run as exit code 127 of the child.
        return WEXITSTATUS(status);
    }
    // Follows the shell's convention: a child killed by signal 9 yields 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int run_shell_command(std::string_view command, const std::vector<ChildVariable>& variables) {
    return spawn_and_wait("/bin/sh", {"sh", "-c", std::string(command)}, variables);
}

bool run_interactive_shell() {
    if (::isatty(STDIN_FILENO) == 0) {
        host_write(HostStream::error, fatal_text(FatalText::no_terminal) + "\n");
        return false;
    }
    const char* shell = std::getenv("SHELL");
    std::string program = (shell != nullptr && shell[0] == '/') ? shell : "/bin/sh";
    std::string name = program.substr(program.rfind('/') + 1);
    // Only a negative result, a failed start or wait, leads to /bin/sh; a shell that ran and
    // exited with a nonzero code is not followed by a second one.
    if (spawn_and_wait(program.c_str(), {name}) < 0 && program != "/bin/sh") spawn_and_wait("/bin/sh", {"sh"});
    return true;
}

bool resident_marker_present() {
    const char* value = std::getenv(kResidentVariable);
    return value != nullptr && value[0] != '\0';
}

// Scans the text to find which quoting is open at its end, then appends the reference so that the
// value stays one unsplit word: `echo "a` simply gains `${NAME}`, while `echo a` gains it with its
// own double quotes.
void append_variable_reference(std::string& text, std::string_view name) {
    // The quoting open at the end of the text: a stack of what encloses it. Command
    // substitutions, $( ) and backticks, start afresh outside quotes.
    enum class Kind { bare, substitution, backticks, double_quoted, single_quoted };
    struct Frame {
        Kind kind;
        int parens = 0;  // open "(" inside a $( ) substitution
    };
    // No branch pops the bare frame, so the stack is never empty.
    std::vector<Frame> stack{{Kind::bare}};
    bool pending_escape = false;  // a backslash at the very end
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        Frame& top = stack.back();
        if (top.kind == Kind::single_quoted) {
            if (c == '\'') stack.pop_back();
            continue;
        }
        if (c == '\\') {
            // Inside double quotes a backslash escapes only these characters; before others it is
            // literal and the next one is scanned normally.
            bool escapes = top.kind != Kind::double_quoted || std::string_view("$`\"\\\n").find(next) != std::string_view::npos;
            if (i + 1 == text.size()) pending_escape = true;
            else if (escapes) ++i;
            continue;
        }
        // Tested before the double-quote branch because substitutions also open inside double
        // quotes.
        if (c == '$' && next == '(') {
            stack.push_back({Kind::substitution});
            ++i;
            continue;
        }
        if (c == '`') {
            if (top.kind == Kind::backticks) stack.pop_back();
            else stack.push_back({Kind::backticks});
            continue;
        }
        if (top.kind == Kind::double_quoted) {
            if (c == '"') stack.pop_back();
            continue;
        }
        if (c == '\'') stack.push_back({Kind::single_quoted});
        else if (c == '"') stack.push_back({Kind::double_quoted});
        else if (top.kind == Kind::substitution && c == '(') ++top.parens;
        else if (top.kind == Kind::substitution && c == ')') {
            // In `$(a (b) c)` the first ")" only lowers the count; the second closes the
            // substitution.
            if (top.parens == 0) stack.pop_back();
            else --top.parens;
        }
    }
    // A trailing backslash would escape the first character appended and break the reference.
    if (pending_escape) text.pop_back();
    const std::string braced = "${" + std::string(name) + "}";
    switch (stack.back().kind) {
        case Kind::double_quoted: text += braced; break;                        // "...${NAME}..."
        case Kind::single_quoted: text += "'\"" + braced + "\"'"; break;        // '...'"${NAME}"'...'
        default: text += "\"" + braced + "\""; break;                           // "${NAME}"
    }
}

}  // namespace k2
