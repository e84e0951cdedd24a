#include "tools/common/program_output.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <new>
#include <cerrno>

#include "kordal/messages.hpp"
#include "platform/dos/file_io.hpp"
#include "shell/context.hpp"

namespace k2::tools {
namespace {

constexpr std::array<const char*, 2> kSideWords = {"right", "left"};   // by player index

struct Route {
    ProgramOutputMode mode = ProgramOutputMode::prefixed;
    int fd = STDERR_FILENO;
    std::string label = "match";
    std::array<std::string, 2> begun;   // per side, the line printed so far (Shift-JIS)
    std::array<std::string, 2> names;   // per side, the player's name
};

Route& route() {
    static Route r;
    return r;
}

// The first failed write to the file, or 0: in memory shared with the worker processes a tool
// forks after it routed the lines (made then, in the process that forks them), so the tool
// sees a line its workers lost.
std::atomic<int>& write_error() {
    static std::atomic<int>* shared = [] {
        void* m = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        static std::atomic<int> own{0};
        return m == MAP_FAILED ? &own : new (m) std::atomic<int>(0);
    }();
    return *shared;
}

void write_line(int side, std::string_view sjis) {
    Route& r = route();
    std::string line = r.label + " " + kSideWords[static_cast<size_t>(side)] + " " +
                       sjis_to_host(r.names[static_cast<size_t>(side)]) + ": " + sjis_to_host(strip_console_escapes(sjis));
    line += '\n';
    if (r.fd != STDERR_FILENO) {
        // A file's lines go through the file layer; the first failure is kept for the commit.
        if (!io_write_all(r.fd, line.data(), line.size())) {
            int none = 0;
            write_error().compare_exchange_strong(none, errno);
        }
        return;
    }
    for (size_t at = 0; at < line.size();) {
        const ssize_t n = ::write(r.fd, line.data() + at, line.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;   // a lost line on the error stream ends nothing
        at += static_cast<size_t>(n);
    }
}

}  // namespace

void route_program_output(ProgramOutputMode mode, int fd) {
    end_program_output_lines();
    route().mode = mode;
    route().fd = fd;
    write_error().store(0);
}

int program_output_error() {
    end_program_output_lines();
    return write_error().load();
}

void set_program_output_match(std::string label) {
    end_program_output_lines();
    route().label = std::move(label);
}

void end_program_output_lines() {
    Route& r = route();
    for (int side = 0; side < 2; ++side) {
        std::string& begun = r.begun[static_cast<size_t>(side)];
        if (!begun.empty() && r.mode == ProgramOutputMode::prefixed) write_line(side, begun);
        begun.clear();
    }
}

void program_output_sink(Context& ctx, HostStream, std::string_view bytes) {
    Route& r = route();
    if (r.mode == ProgramOutputMode::quiet) return;
    const int side = ctx.programs.run.current_player & 1;
    r.names[static_cast<size_t>(side)] = ctx.players[static_cast<size_t>(side)].player_name;
    std::string& begun = r.begun[static_cast<size_t>(side)];
    for (char c : bytes) {
        if (c == '\n') {
            if (!begun.empty() && begun.back() == '\r') begun.pop_back();
            write_line(side, begun);
            begun.clear();
        } else {
            begun += c;
        }
    }
}

std::string english_kordal_error(const Context& ctx) {
    const InterpreterState& run = ctx.programs.run;
    if (!run.last_error) return {};
    const int side = run.current_player & 1;
    return std::string(kSideWords[static_cast<size_t>(side)]) + " " + ctx.players[static_cast<size_t>(side)].player_name + ": " +
           std::string(message_text_english(*run.last_error));
}

}  // namespace k2::tools
