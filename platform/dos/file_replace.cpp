#include "platform/dos/file_replace.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/dos/file_io.hpp"
#include "platform/host/host_fsync.hpp"

namespace k2 {

namespace {

constexpr int kLinkDepth = 40;      // links followed before a chain counts as a loop (ELOOP)
constexpr int kLockAttempts = 100;  // the file replaced or removed between opening and locking
constexpr int kTempAttempts = 100;  // new-file names already taken

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The file a path names once its links are followed; the path itself when it is no link. A
// link whose target does not exist yet names that target.
std::string follow_links(std::string path) {
    for (int depth = 0; depth < kLinkDepth; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0) return path;
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : directory_of(path) + "/" + target;
    }
    return path;
}

bool same_file(int fd, const std::string& path) {
    struct stat by_fd, by_path;
    return ::fstat(fd, &by_fd) == 0 && ::stat(path.c_str(), &by_path) == 0 && by_fd.st_dev == by_path.st_dev &&
           by_fd.st_ino == by_path.st_ino;
}

// A name beside `path` for its new contents: the process id and a random tail make it unique
// among concurrent saves.
std::string temp_name(const std::string& path) {
    static std::mt19937 random{std::random_device{}()};
    char tail[40];
    std::snprintf(tail, sizeof tail, ".%ld-%08x.new", static_cast<long>(::getpid()), static_cast<unsigned>(random()));
    return path + tail;
}

// Flushes the directory entry of a rename to disk; its failure leaves a correct file, so it is
// not reported.
void sync_directory(const std::string& path) {
    const int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    host_fsync(fd);
    ::close(fd);
}

bool is_permission_error(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

LockedFile::LockedFile(const std::string& host_path) : path_(follow_links(host_path)) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        fd_ = io_open(path_.c_str(), O_RDONLY);
        if (fd_ < 0 && errno == ENOENT) {
            fd_ = io_open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
            if (fd_ < 0 && errno == EEXIST) continue;  // made by another process meanwhile
        }
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        int locked;
        do locked = ::flock(fd_, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            error_ = errno;
            break;
        }
        // Another process may have replaced the file while this one waited for the lock.
        if (same_file(fd_, path_)) return;
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (error_ == 0) error_ = EBUSY;
}

LockedFile::~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool LockedFile::read(std::string& contents) const {
    contents.clear();
    if (fd_ < 0) {
        errno = error_;
        return false;
    }
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        contents.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

ReplaceResult LockedFile::replace(std::span<const std::string> pieces) {
    if (fd_ < 0) return {ReplaceStatus::not_created, {error_}};
#ifdef __EMSCRIPTEN__
    // The browser edition's C library takes no flags here; its one user has both ids.
    const int writable = ::access(path_.c_str(), W_OK);
#else
    const int writable = ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS);
#endif
    if (writable != 0) return {ReplaceStatus::not_writable, {errno}};
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string temp_path = temp_name(path_);
        const int temp_fd = io_open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (temp_fd >= 0) return replace_by_rename(pieces, temp_fd, temp_path);
        if (errno == EEXIST) continue;
        if (is_permission_error(errno)) return replace_in_place(pieces);
        return {ReplaceStatus::not_created, {errno}};
    }
    return {ReplaceStatus::not_created, {EEXIST}};
}

ReplaceResult LockedFile::replace_by_rename(std::span<const std::string> pieces, int temp_fd, const std::string& temp_path) {
    ReplaceResult result;
    // Every piece is tried, so that each one that fails is reported.
    for (const std::string& piece : pieces)
        if (!io_write_all(temp_fd, piece.data(), piece.size())) result.errors.push_back(errno);
    if (result.errors.empty()) {
        struct stat old;
        if (::fstat(fd_, &old) == 0) {
            ::fchmod(temp_fd, old.st_mode & 07777);
            if (::fchown(temp_fd, old.st_uid, old.st_gid) != 0) {
                // Only a privileged process may give a file away; the new file stays the saver's.
            }
        }
        if (io_fsync(temp_fd) != 0) result.errors.push_back(errno);
    }
    if (::close(temp_fd) != 0 && result.errors.empty()) result.errors.push_back(errno);
    if (result.errors.empty() && io_rename(temp_path.c_str(), path_.c_str()) != 0) result.errors.push_back(errno);
    if (!result.errors.empty()) {
        ::unlink(temp_path.c_str());
        result.status = ReplaceStatus::failed;
        return result;
    }
    sync_directory(path_);
    result.status = ReplaceStatus::replaced;
    return result;
}

ReplaceResult LockedFile::replace_in_place(std::span<const std::string> pieces) {
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    const int fd = io_open(path_.c_str(), O_WRONLY | O_NOFOLLOW);
    if (fd < 0) return {ReplaceStatus::not_created, {errno}};
    ReplaceResult result;
    if (!same_file(fd, path_)) result.errors.push_back(ESTALE);
    if (result.errors.empty() && ::lseek(fd, 0, SEEK_SET) != 0) result.errors.push_back(errno);
    if (result.errors.empty() && !io_write_all(fd, whole.data(), whole.size())) result.errors.push_back(errno);
    if (result.errors.empty() && ::ftruncate(fd, static_cast<off_t>(whole.size())) != 0) result.errors.push_back(errno);
    if (result.errors.empty() && io_fsync(fd) != 0) result.errors.push_back(errno);
    if (::close(fd) != 0 && result.errors.empty()) result.errors.push_back(errno);
    result.status = result.errors.empty() ? ReplaceStatus::replaced : ReplaceStatus::failed;
    return result;
}

}  // namespace k2
