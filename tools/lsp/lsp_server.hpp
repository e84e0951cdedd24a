// The language server: JSON-RPC messages in, replies and notifications out.
//
// The server is a table from method name to handler and a small state machine (not yet
// initialized, running, shutdown requested, exited). Every fault a message brings (JSON that does
// not parse, a request it does not know, parameters of the wrong shape, a document never opened)
// becomes the protocol's error reply, or a log message for a notification, which has no reply:
// no input ends the server but "exit". It writes nothing but protocol messages, through `send`.
//
// Exploration (what a program's runs can meet) is slower than a load, so it runs after a pause
// in typing: a change schedules it `explore_delay_ms` later, and the loop runs it when no message
// came in that time.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lsp/lsp_document.hpp"
#include "tools/lsp/lsp_transport.hpp"

namespace k2 {
struct Context;
}

namespace k2::lsp {

// What exploration finds in the game's bytes of a program.
using Explorer = std::function<std::vector<Finding>(std::span<const uint8_t> source)>;

// The exploration of the lab's check: match states, and with `against_builtins` matches against a
// spread of the built-in opponents read from the data file.
Explorer check_explorer(bool against_builtins);

enum class ServerState { uninitialized, running, shutdown_requested, exited };

struct ServerSettings {
    bool line_weights = true;                 // inlay hints with each line's weight
    std::optional<GameEncoding> encoding;     // how the game reads the files; none: from the file
    int explore_delay_ms = 400;               // the pause in typing before exploration runs
};

class Server {
public:
    using Clock = std::chrono::steady_clock;
    using Send = std::function<void(std::string_view body)>;

    Server(Send send, Explorer explorer);
    ~Server();

    // One message body as the transport read it.
    void receive(std::string_view body);
    // A header block the transport could not read.
    void bad_frame(std::string_view reason);

    // Milliseconds until the next exploration is due (0: now), -1 when none is waiting.
    int next_due_ms(Clock::time_point now) const;
    // Runs the explorations due at `now`, or every waiting one.
    void run_explorations(Clock::time_point now);
    void run_all_explorations();

    ServerState state() const { return state_; }
    // The exit code after "exit": 0 when shutdown came first, 1 otherwise.
    int exit_code() const { return exit_code_; }

    // The handlers' record; public for the table of handlers.
    struct Session;

private:
    std::unique_ptr<Session> session_;
    ServerState state_ = ServerState::uninitialized;
    int exit_code_ = 1;
    friend struct Session;
};

// Reads messages from `source` and answers on `out` until "exit" or the end of the input, running
// exploration in the pauses; returns the exit code.
int serve(ByteSource& source, std::ostream& out, Explorer explorer);

}  // namespace k2::lsp
