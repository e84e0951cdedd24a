#include "platform/host/match_host.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace k2 {

std::optional<uint32_t> fixed_match_seed() {
    const char* text = std::getenv("KORVEL2_SEED");
    // strtoull would also take leading blanks and a sign, and would wrap "-1" round to a huge
    // value, so the first character has to be a digit.
    if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // errno catches numbers beyond 64 bits, the comparison those beyond 32, such as 4294967296.
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

uint16_t time_of_day_seed() { return static_cast<uint16_t>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFF); }

std::optional<std::string> saved_matches_dir() {
    const char* text = std::getenv("KORVEL2_SAVE_MATCHES");
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::string(text);
}

std::string kept_program_path(const std::string& program, const std::string& folder) {
    namespace fs = std::filesystem;
    const auto below = [](const fs::path& file, const fs::path& dir) -> std::optional<std::string> {
        const fs::path inside = file.lexically_relative(dir);
        if (inside.empty() || *inside.begin() == ".." || !inside.is_relative()) return std::nullopt;
        return inside.generic_string();
    };
    std::error_code e;
    const fs::path file = fs::absolute(program, e).lexically_normal();
    const fs::path dir = fs::absolute(folder.empty() ? "." : folder, e).lexically_normal();
    if (e) return fs::path(program).filename().string();
    // As written (a folder reached through a link stays below it), then with the links resolved.
    if (const auto inside = below(file, dir)) return *inside;
    const fs::path real_file = fs::weakly_canonical(file, e), real_dir = fs::weakly_canonical(dir, e);
    if (!e) {
        if (const auto inside = below(real_file, real_dir)) return *inside;
    }
    return fs::path(program).filename().string();
}

// What link() says on a file system that has no hard links: Linux's FAT (EPERM), the browser's
// (EMLINK), others (ENOSYS, EOPNOTSUPP).
namespace {
bool takes_no_hard_links(int e) { return e == EPERM || e == EMLINK || e == ENOSYS || e == EOPNOTSUPP; }
}  // namespace

NewFileResult write_new_file(const std::string& dir, const std::string& stem, const std::string& extension,
                             const std::string& content) {
    std::string temp = dir + "/.k2-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0 && errno == ENOENT && ::mkdir(dir.c_str(), 0755) == 0) {
        temp = dir + "/.k2-XXXXXX";
        fd = ::mkstemp(temp.data());
    }
    if (fd < 0) return {false, dir + ": " + std::strerror(errno)};
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int write_errno = done == content.size() ? 0 : (errno != 0 ? errno : EIO);
    // mkstemp makes the file private; a kept match is an ordinary file.
    const bool flushed = write_errno == 0 && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    const int flush_errno = errno;
    ::close(fd);
    if (!flushed) {
        ::unlink(temp.c_str());
        return {false, temp + ": " + std::strerror(write_errno != 0 ? write_errno : flush_errno)};
    }
    // link() takes the name only when it is free: two matches of the same second keep both.
    for (int n = 1; n < 1000; ++n) {
        const std::string path = dir + "/" + stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
        if (::link(temp.c_str(), path.c_str()) == 0) {
            ::unlink(temp.c_str());
            return {true, path};
        }
        if (takes_no_hard_links(errno)) {
            // A file system without hard links (FAT, the browser's): the name is taken by a
            // rename when no entry has it. Only a name made between the look and the rename
            // could be lost, by another program writing into the same folder in that instant.
            struct stat entry {};
            if (::lstat(path.c_str(), &entry) == 0) continue;
            if (errno == ENOENT && ::rename(temp.c_str(), path.c_str()) == 0) return {true, path};
        }
        if (errno != EEXIST) {
            const int e = errno;
            ::unlink(temp.c_str());
            return {false, path + ": " + std::strerror(e)};
        }
    }
    ::unlink(temp.c_str());
    return {false, dir + "/" + stem + extension + ": every name taken"};
}

LocalDateTime local_date_time() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    LocalDateTime result;
    // On failure the caller gets the defaults, midnight on 1 January 1980.
    if (localtime_r(&now, &parts) == nullptr) return result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    return result;
}

}  // namespace k2
