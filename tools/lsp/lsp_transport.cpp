/*
 * Cuts a stream of bytes into messages and frames the ones that go out. MessageReader::read works
 * on one buffer that fill extends by at most 64 KiB at a time: it drops the rest of a refused
 * body, finds the header's empty line, takes the length and waits for the body. A message leaves
 * the buffer only when it is whole, so a call after a timeout finds the same bytes and goes on
 * from there. skip_ and ended_ carry over between calls in the same way.
 */
#include "tools/lsp/lsp_transport.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace k2::lsp {

long StreamSource::read_some(char* buffer, size_t size, int) {
    in_.read(buffer, static_cast<std::streamsize>(size));
    const std::streamsize got = in_.gcount();
    // A short read sets the stream's end and fail bits although it brought bytes. The end is
    // reported by the later call that brings none.
    if (got > 0) in_.clear();
    return static_cast<long>(got);
}

long FdSource::read_some(char* buffer, size_t size, int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        const int ready = poll(&p, 1, timeout_ms);
        // A signal can break off the wait with no input there, which is neither a timeout nor the
        // end.
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return -1;
        break;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        // A failed read counts as the end of the input. Passing on -1 would mean a timeout to the
        // caller, which would then keep asking.
        return got < 0 ? 0 : static_cast<long>(got);
    }
}

bool MessageReader::fill(int timeout_ms) {
    // Once the end was seen the source is not asked again; ended_ is also how read tells the end
    // from a timeout, as both come back as false.
    if (ended_) return false;
    char chunk[65536];
    const long got = source_.read_some(chunk, sizeof chunk, timeout_ms);
    if (got < 0) return false;
    if (got == 0) {
        ended_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
}

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only the ASCII letters are folded, whatever the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The length a header block gives, or npos when it gives none that can be read.
size_t content_length(std::string_view header) {
    size_t length = std::string_view::npos;
    while (!header.empty()) {
        const size_t end = header.find('\n');
        std::string_view line = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (!equal_ignoring_case(trim(line.substr(0, colon)), "content-length")) continue;
        const std::string_view value = trim(line.substr(colon + 1));
        size_t n = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The whole value must be a number that fits: "12x" stops at the x and is refused, as are
        // an empty value and a negative one.
        if (ec != std::errc{} || ptr != value.data() + value.size()) return std::string_view::npos;
        // The loop goes on to the other lines, so of several readable lengths the last one counts.
        length = n;
    }
    return length;
}

}  // namespace

Incoming MessageReader::read(int timeout_ms) {
    for (;;) {
        // What is left of a refused body goes first.
        while (skip_ > 0) {
            // With 100 bytes to skip and 30 in the buffer, 30 go now and 70 stay in skip_, also
            // across a timeout.
            const size_t drop = std::min(skip_, buffer_.size());
            buffer_.erase(0, drop);
            skip_ -= drop;
            if (skip_ > 0 && !fill(timeout_ms)) {
                if (ended_) return {Incoming::Kind::end, {}};
                return {Incoming::Kind::timeout, {}};
            }
        }
        // Blank lines between messages are not a header.
        while (!buffer_.empty() && (buffer_.front() == '\r' || buffer_.front() == '\n')) buffer_.erase(0, 1);
        size_t blank = buffer_.find("\r\n\r\n");
        size_t blank_size = 4;
        if (blank == std::string::npos) {
            // Headers with bare line feeds are accepted too; their empty line is then two bytes
            // long instead of four.
            blank = buffer_.find("\n\n");
            blank_size = 2;
        }
        if (blank == std::string::npos) {
            if (buffer_.size() > kMaxHeaderBytes) {
                // Without an empty line nothing shows where the next message starts, so all that
                // was buffered is dropped.
                buffer_.clear();
                return {Incoming::Kind::bad_frame, "a header block longer than 8192 bytes"};
            }
            if (!fill(timeout_ms)) {
                if (!ended_) return {Incoming::Kind::timeout, {}};
                if (!buffer_.empty()) {
                    buffer_.clear();
                    return {Incoming::Kind::bad_frame, "the input ended inside a header block"};
                }
                return {Incoming::Kind::end, {}};
            }
            continue;
        }
        const size_t length = content_length(std::string_view(buffer_).substr(0, blank));
        const size_t body = blank + blank_size;
        if (length == std::string_view::npos) {
            buffer_.erase(0, body);
            return {Incoming::Kind::bad_frame, "a header block without a Content-Length"};
        }
        if (length > kMaxMessageBytes) {
            buffer_.erase(0, body);
            // The body is dropped by the next call, so the refusal is reported without waiting for
            // those bytes.
            skip_ = length;
            return {Incoming::Kind::bad_frame, "a message of " + std::to_string(length) + " bytes, more than 64 MiB"};
        }
        // The limit checked above keeps body + length from overflowing.
        while (buffer_.size() < body + length) {
            if (!fill(timeout_ms)) {
                if (!ended_) return {Incoming::Kind::timeout, {}};
                buffer_.clear();
                return {Incoming::Kind::bad_frame, "the input ended inside a message"};
            }
        }
        std::string text = buffer_.substr(body, length);
        // Bytes after the body belong to the next message and stay in the buffer.
        buffer_.erase(0, body + length);
        return {Incoming::Kind::message, std::move(text)};
    }
}

void write_message(std::ostream& out, std::string_view body) {
    out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
    out.flush();
}

}  // namespace k2::lsp
