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
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <vector>

namespace k2 {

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

    // The whole contents; false (errno set) when they cannot be read.
    bool read(std::string& contents) const;

    // Replaces the contents by the pieces written one after the other.
    ReplaceResult replace(std::span<const std::string> pieces);

private:
    ReplaceResult replace_by_rename(std::span<const std::string> pieces, int temp_fd, const std::string& temp_path);
    ReplaceResult replace_in_place(std::span<const std::string> pieces);

    std::string path_;   // the file itself: a link's target
    int fd_ = -1;        // read-only, holding the lock
    int error_ = 0;
};

}  // namespace k2
