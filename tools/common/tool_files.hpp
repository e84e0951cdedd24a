// The files a tool reads and writes, by one set of rules for every tool and every file option:
//
// - "-" names the standard input where a file is read and the standard output where one is
//   written.
// - A file read is bounded: one larger than the limit of its kind is an error once the limit is
//   passed, so no input (a link to /dev/zero included) fills the memory.
// - A file written is written whole or not at all (platform/dos/file_replace): the new contents
//   go to a new file beside the target, created exclusively and never through a link, and replace
//   the target by a rename once they are complete and on disk. A target that exists and is not a
//   regular file (a device, a directory, a FIFO) is never replaced; a link is written through to
//   its target. On any failure the old file stays as it was and no new file is left behind.
//
// Every failure is a ToolError naming the file and the reason; the tools' mains end it with exit
// code 2 (tool_main.hpp).
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace k2 {
class ReplacingFile;
}

namespace k2::tools {

// A fault that ends a tool's command with exit code 2; the message is for the user.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The line every tool's --help gives once for its file options.
inline constexpr std::string_view kDashHelp =
    "a FILE of \"-\" is the standard output, or the standard input where a file is read";

// The most bytes of the files the tools read (docs/lab.md and docs/league.md give them).
inline constexpr std::size_t kProgramFileLimit = 1u << 20;   // a program's source
inline constexpr std::size_t kListFileLimit = 1u << 20;      // a list of names or entries

// The file's name in messages: "the standard input" or "the standard output" for "-".
std::string file_label(const std::string& path, bool written);

// The whole file at `path` ("-": the standard input); `what` names its kind in the error of a
// file larger than `limit` bytes ("a match file").
std::string read_input(const std::string& path, std::size_t limit, std::string_view what);

// Writes `contents` as the whole new file at `path` ("-": the standard output).
void write_output(const std::string& path, std::string_view contents);

// A file written piece by piece while a run goes on, put in place by commit(); until then the
// old file stays. Processes forked after it was opened may append to fd() too (whole writes).
class OutputFile {
public:
    explicit OutputFile(const std::string& path);   // "-": the standard output
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const;
    void write(std::string_view bytes);   // a failure shows at commit
    // Throws ToolError when the file could not be made; `error` is a failure of writes made
    // to fd() by others (an errno, 0 for none), which the commit reports the same way.
    void commit(int error = 0);

private:
    std::string path_;
    std::unique_ptr<ReplacingFile> file_;   // null for the standard output
    int stdout_error_ = 0;
};

}  // namespace k2::tools
