#include "platform/dos/shared_append.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/file_io.hpp"

namespace k2 {

AppendResult append_whole(const std::string& host_path, std::string_view piece) {
    AppendResult result;
    const int fd = io_open(host_path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    result.opened = true;
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    // A file that takes no lock (some devices) is still written; only the mixing guard is lost.
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    if (!io_write_all(fd, piece.data(), piece.size())) {
        result.error = errno;
        // Under the lock nobody else appended since: the part written is cut off again.
        if (sized && ::ftruncate(fd, before.st_size) != 0) {
            // The cut failed too; the error already reported says the file is damaged.
        }
    }
    if (::close(fd) != 0 && result.error == 0) result.error = errno;
    return result;
}

}  // namespace k2
