// The framing of the language server protocol: each message is a header block ("Content-Length:
// N", lines ended by CR LF, an empty line) and N bytes of JSON. The reader takes bytes from a
// ByteSource, so the server reads standard input and the tests read strings through one code.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace k2::lsp {

inline constexpr size_t kMaxMessageBytes = 64u << 20;   // a larger message is refused unread
inline constexpr size_t kMaxHeaderBytes = 8192;          // a header block larger than this is refused

// Where the reader's bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `buffer`: the count read (> 0), 0 at the end of the input, or -1
    // when none came within `timeout_ms` (negative: wait as long as it takes).
    virtual long read_some(char* buffer, size_t size, int timeout_ms) = 0;
};

// A stream that never makes the reader wait (a test's string stream).
class StreamSource : public ByteSource {
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    long read_some(char* buffer, size_t size, int timeout_ms) override;

private:
    std::istream& in_;
};

// A file descriptor (standard input), waited on with poll.
class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    long read_some(char* buffer, size_t size, int timeout_ms) override;

private:
    int fd_;
};

struct Incoming {
    enum class Kind {
        message,   // `text` is the body of one message
        bad_frame, // a header block without a usable length, or a message too large; `text` says why
        timeout,   // nothing complete came within the time given
        end,       // the input ended
    };
    Kind kind;
    std::string text;
};

class MessageReader {
public:
    explicit MessageReader(ByteSource& source) : source_(source) {}
    // The next message. A bad header block is skipped through its empty line, a body too large
    // unread, so the message after it is read as usual.
    Incoming read(int timeout_ms = -1);

private:
    bool fill(int timeout_ms);   // false on a timeout or at the end of the input

    ByteSource& source_;
    std::string buffer_;
    bool ended_ = false;
    size_t skip_ = 0;            // bytes of a refused body still to drop
};

// Writes one framed message and flushes.
void write_message(std::ostream& out, std::string_view body);

}  // namespace k2::lsp
