/*
 * Reads a tool's input whole into memory under a byte limit, and sends its output either straight
 * to the standard output or through a ReplacingFile that takes the target's place at commit. An
 * OutputFile is constructed, written to and then committed, as write_output does in one go. A
 * write that fails throws nothing by itself; commit turns it into a ToolError, so a caller that
 * leaves commit out never hears of it.
 */
#include "tools/common/tool_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/file_io.hpp"
#include "platform/dos/file_replace.hpp"

namespace k2::tools {
namespace {

std::string size_text(std::size_t bytes) {
    // Only exact multiples become MiB: 1048576 gives "1 MiB", 1048577 gives "1048577 bytes".
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// Whether a regular file stands at the path (a link's target counts): what a failed write keeps.
bool regular_file_at(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The message of a write that did not replace the file: the reason, and what is on the disk.
[[noreturn]] void not_written(const std::string& path, const std::string& target, int error) {
    std::string what = "cannot write " + path + ": " + file_error_text(error);
    // Tested before looking at the disk: for a device or directory regular_file_at is false, and
    // the last branch would wrongly say that no file was made.
    if (error == kNotRegularFile || error == EISDIR)
        what += "; it is left as it is";
    else if (regular_file_at(target))
        what += "; the old file is kept";
    else
        what += "; no file was made";
    throw ToolError(what);
}

void write_stdout(std::string_view bytes, int& error) {
    // After the first failure later pieces are dropped, so that error is the one kept and the
    // output has no gap in its middle.
    if (error != 0) return;
    std::fflush(stdout);   // what the tool printed before stays before it
    if (!io_write_all(STDOUT_FILENO, bytes.data(), bytes.size())) error = errno;
}

}  // namespace

std::string file_label(const std::string& path, bool written) {
    if (path == "-") return written ? "the standard output" : "the standard input";
    return path;
}

std::string read_input(const std::string& path, std::size_t limit, std::string_view what) {
    const std::string label = file_label(path, false);
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ToolError(label + ": " + std::strerror(errno));
    struct stat st;
    // Opening a directory read-only succeeds, so it is turned away here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw ToolError(label + ": " + std::strerror(EISDIR));
    }
    std::string text;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        // Checked before appending, so text never grows past the limit; an input of exactly limit
        // bytes passes.
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            if (fd != STDIN_FILENO) ::close(fd);
            throw ToolError(label + ": larger than " + size_text(limit) + ", the most " + std::string(what) + " may have");
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd != STDIN_FILENO) ::close(fd);
    // Bytes read before the failure are discarded, never returned as a shorter file.
    if (error != 0) throw ToolError(label + ": " + std::strerror(error));
    return text;
}

void write_output(const std::string& path, std::string_view contents) {
    OutputFile file(path);
    file.write(contents);
    file.commit();
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path == "-") return;
    file_ = std::make_unique<ReplacingFile>(path);
    if (file_->error() != 0) not_written(path, file_->target(), file_->error());
}

// Defined here because unique_ptr needs the complete ReplacingFile to delete it, and the header
// only declares it.
OutputFile::~OutputFile() = default;

int OutputFile::fd() const { return file_ ? file_->fd() : STDOUT_FILENO; }

void OutputFile::write(std::string_view bytes) {
    if (file_) file_->write(bytes);
    else write_stdout(bytes, stdout_error_);
}

void OutputFile::commit(int error) {
    if (!file_) {
        // This object's own write error came first and wins over the caller's.
        if (stdout_error_ == 0) stdout_error_ = error;
        if (stdout_error_ != 0) throw ToolError("cannot write the standard output: " + std::string(std::strerror(stdout_error_)));
        return;
    }
    if (error != 0) not_written(path_, file_->target(), error);   // the new file goes with file_
    const ReplaceResult result = file_->commit();
    if (result.status != ReplaceStatus::replaced)
        not_written(path_, file_->target(), result.errors.empty() ? EIO : result.errors.front());
}

}  // namespace k2::tools
