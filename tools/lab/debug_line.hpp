// Where the debugger reads its commands: a terminal with line editing and history (libedit), or
// any other stream, read a line at a time with each command echoed after the prompt so that a
// scripted session reads like a typed one.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace k2::lab {

class LineReader {
public:
    virtual ~LineReader() = default;
    // The next line without its line end; nullopt at the end of the input.
    virtual std::optional<std::string> read(const std::string& prompt) = 0;
};

// Line editing and history where standard input is a terminal.
class TerminalLineReader : public LineReader {
public:
    std::optional<std::string> read(const std::string& prompt) override;
};

// Lines of a stream; the prompt and the line are echoed to `echo`.
class StreamLineReader : public LineReader {
public:
    StreamLineReader(std::istream& in, std::ostream& echo) : in_(in), echo_(echo) {}
    std::optional<std::string> read(const std::string& prompt) override;

private:
    std::istream& in_;
    std::ostream& echo_;
};

}  // namespace k2::lab
