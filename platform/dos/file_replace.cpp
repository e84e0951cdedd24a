#include "platform/dos/file_replace.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Whether the process may write the file (errno set when not), by its effective ids.
bool may_write(const std::string& path) {
#ifdef __EMSCRIPTEN__
    // The browser edition's C library takes no flags here; its one user has both ids.
    return ::access(path.c_str(), W_OK) == 0;
#else
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
#endif
}

// 0 when `st` is a regular file; else the error that keeps a save away from it.
int kind_error(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : S_ISLNK(st.st_mode) ? ELOOP : kNotRegularFile;
}

// A new file beside `path` under a name no other save uses, created exclusively and never
// through a link: its descriptor (named in `temp_path`), or -1 with errno set.
int create_beside(const std::string& path, std::string& temp_path, mode_t mode) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        temp_path = temp_name(path);
        const int fd = io_open(temp_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Flushes and closes the new file and renames it over `path`; `result.errors` holds the errors
// of its writing so far. On any error the new file is removed.
ReplaceResult put_in_place(int temp_fd, const std::string& temp_path, const std::string& path, ReplaceResult result) {
    if (result.errors.empty() && io_fsync(temp_fd) != 0) result.errors.push_back(errno);
    if (::close(temp_fd) != 0 && result.errors.empty()) result.errors.push_back(errno);
    if (result.errors.empty() && io_rename(temp_path.c_str(), path.c_str()) != 0) result.errors.push_back(errno);
    if (!result.errors.empty()) {
        ::unlink(temp_path.c_str());
        result.status = ReplaceStatus::failed;
        return result;
    }
    sync_directory(path);
    result.status = ReplaceStatus::replaced;
    return result;
}

// Gives the new file a mode and owner; a process that may not give a file away keeps it.
void set_owner_and_mode(int fd, mode_t mode, uid_t uid, gid_t gid, bool owner) {
    ::fchmod(fd, mode & 07777);
    if (owner && ::fchown(fd, uid, gid) != 0) {
        // Only a privileged process may give a file away; the new file stays the saver's.
    }
}

}  // namespace

std::string file_error_text(int error) {
    return error == kNotRegularFile ? std::string("not a regular file") : std::string(std::strerror(error));
}

LockedFile::LockedFile(const std::string& host_path) : path_(follow_links(host_path)) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // Never blocks: a FIFO is refused below like every file that is not a regular one.
        fd_ = io_open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ < 0 && errno == ENOENT) {
            fd_ = io_open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
            if (fd_ < 0 && errno == EEXIST) continue;  // made by another process meanwhile
        }
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        struct stat st;
        const int kind = ::fstat(fd_, &st) != 0 ? errno : kind_error(st);
        if (kind != 0) {
            error_ = kind;
            ::close(fd_);
            fd_ = -1;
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

bool LockedFile::read(std::string& contents, std::size_t limit) const {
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
        if (contents.size() + static_cast<std::size_t>(n) > limit) {
            contents.clear();
            errno = EFBIG;
            return false;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

ReplaceResult LockedFile::replace(std::span<const std::string> pieces) {
    if (fd_ < 0) return {ReplaceStatus::not_created, {error_}};
    if (!may_write(path_)) return {ReplaceStatus::not_writable, {errno}};
    std::string temp_path;
    const int temp_fd = create_beside(path_, temp_path, 0600);
    if (temp_fd >= 0) return replace_by_rename(pieces, temp_fd, temp_path);
    if (is_permission_error(errno)) return replace_in_place(pieces);
    return {ReplaceStatus::not_created, {errno}};
}

ReplaceResult LockedFile::replace_by_rename(std::span<const std::string> pieces, int temp_fd, const std::string& temp_path) {
    ReplaceResult result;
    // Every piece is tried, so that each one that fails is reported.
    for (const std::string& piece : pieces)
        if (!io_write_all(temp_fd, piece.data(), piece.size())) result.errors.push_back(errno);
    struct stat old;
    if (result.errors.empty() && ::fstat(fd_, &old) == 0) set_owner_and_mode(temp_fd, old.st_mode, old.st_uid, old.st_gid, true);
    return put_in_place(temp_fd, temp_path, path_, std::move(result));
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

ReplacingFile::ReplacingFile(const std::string& host_path) : path_(follow_links(host_path)) {
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0) {
        if ((error_ = kind_error(st)) != 0) return;
        if (!may_write(path_)) {
            error_ = errno;
            return;
        }
        existed_ = true;
        old_ = {st.st_mode, st.st_uid, st.st_gid};
    } else if (errno != ENOENT) {
        error_ = errno;
        return;
    }
    fd_ = create_beside(path_, temp_path_, 0600);
    if (fd_ < 0) error_ = errno;
}

ReplacingFile::~ReplacingFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_path_.c_str());
}

bool ReplacingFile::write(std::string_view bytes) {
    if (fd_ < 0 || !write_errors_.empty()) return false;
    if (io_write_all(fd_, bytes.data(), bytes.size())) return true;
    write_errors_.push_back(errno);
    return false;
}

ReplaceResult ReplacingFile::commit() {
    if (fd_ < 0) return {ReplaceStatus::not_created, {error_}};
    if (existed_) {
        set_owner_and_mode(fd_, old_.mode, old_.uid, old_.gid, true);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        set_owner_and_mode(fd_, 0666 & ~mask, 0, 0, false);
    }
    ReplaceResult result;
    result.errors = write_errors_;
    const int fd = fd_;
    fd_ = -1;   // closed, and renamed or removed, by put_in_place
    return put_in_place(fd, temp_path_, path_, std::move(result));
}

ReplaceResult replace_file(const std::string& host_path, std::span<const std::string> pieces) {
    ReplacingFile file(host_path);
    if (file.error() != 0) return {ReplaceStatus::not_created, {file.error()}};
    for (const std::string& piece : pieces) file.write(piece);
    return file.commit();
}

}  // namespace k2
