// Rewriting a saved file whole without ever losing it, also when several processes share it.
//
// A LockedFile holds the file under an exclusive advisory lock (flock) from its reading to its
// rewriting, so two processes that update it at once do so one after the other. A file that is a
// symbolic link is the link's target: the target is locked, read and replaced in its directory.
// The new contents go to a file of a name no other save uses, created exclusively beside the
// target (never through a link); only a complete write, flushed to disk, replaces the target by
// a rename, which the host makes indivisible, and the target's mode (and owner, where the process
// may set it) carries over. A file the process may not write is never replaced. Where the
// directory takes no new file but the file itself is writable, the file is rewritten in place
// from the new contents made whole in memory first. A save killed midway leaves the old file and
// at most an unused new file, which nothing ever reads.
//
// A ReplacingFile is the same way of writing for a file written whole by one writer (a tool's
// output): the new contents go to a new file beside the target, which replaces the target only
// once it is complete and flushed. A target that exists and is not a regular file (a device, a
// directory, a FIFO, a socket) is never opened nor replaced, by either.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace k2 {

// The error of a target that exists and is not a regular file (errno values are positive).
inline constexpr int kNotRegularFile = -1;

// The words for an error of this layer: the host's description of an errno, or
// "not a regular file".
std::string file_error_text(int error);

// How a replacement ended.
enum class ReplaceStatus {
    replaced,       // the file holds the new contents
    not_writable,   // the process may not write the file; nothing was written
    not_created,    // neither a new file nor the file itself could be opened for writing
    failed,         // a write, flush or rename failed; the old contents stay
};

struct ReplaceResult {
    ReplaceStatus status = ReplaceStatus::failed;
    std::vector<int> errors;   // the errno of each failed call, in order
};

class LockedFile {
public:
    // Opens and locks the file at `host_path`. A missing file is created empty, in the directory
    // where it is to be (for a link, its target's).
    explicit LockedFile(const std::string& host_path);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // 0 when the file is open and locked; else the errno that prevented it.
    int error() const { return error_; }

    // The whole contents; false (errno set) when they cannot be read, EFBIG when they are
    // longer than `limit` bytes.
    bool read(std::string& contents, std::size_t limit) const;

    // Replaces the contents by the pieces written one after the other.
    ReplaceResult replace(std::span<const std::string> pieces);

private:
    ReplaceResult replace_by_rename(std::span<const std::string> pieces, int temp_fd, const std::string& temp_path);
    ReplaceResult replace_in_place(std::span<const std::string> pieces);

    std::string path_;   // the file itself: a link's target
    int fd_ = -1;        // read-only, holding the lock
    int error_ = 0;
};

// A new file that replaces the file at `host_path` once it is complete. For a link, the file
// replaced is the link's target (a link whose target does not exist yet makes that target).
// The new file has the old file's mode (and owner, where the process may set it), or for a new
// file the mode the process's umask gives. Destroyed without a commit, or with a failed one, it
// leaves the old file as it was and no new file behind.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& host_path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // 0 when the new file is open; else why not: an errno, or kNotRegularFile.
    int error() const { return error_; }
    // The file that is replaced: a link's target.
    const std::string& target() const { return path_; }
    // The new file, open for appending (other processes that share it append whole writes).
    int fd() const { return fd_; }

    // Appends bytes to the new file; false once a write has failed (the first error is kept).
    bool write(std::string_view bytes);
    // Flushes the new file to disk and renames it over the target.
    ReplaceResult commit();

private:
    std::string path_;
    std::string temp_path_;
    int fd_ = -1;
    int error_ = 0;
    std::vector<int> write_errors_;
    bool existed_ = false;
    struct OldFile {
        mode_t mode = 0;
        uid_t uid = 0;
        gid_t gid = 0;
    } old_;   // the target's mode and owner, when existed_
};

// The pieces, written one after the other, as the whole new contents of the file at `host_path`
// through a ReplacingFile.
ReplaceResult replace_file(const std::string& host_path, std::span<const std::string> pieces);

}  // namespace k2
