#include "platform/dos/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/host/host_fsync.hpp"

namespace k2 {

namespace {

// An armed fault of one kind of call: the calls still to let through, and the errno to fail with.
struct IoFault {
    int calls_before = -1;  // -1: none armed
    int error = 0;
};

// The only process-wide state of this layer: the test hook, empty in every ordinary run.
std::array<IoFault, 4> g_faults{};
static_assert(static_cast<std::size_t>(IoCall::rename) + 1 == 4, "one fault per kind of call");

// True (errno set) when the armed fault of the kind fires on this call.
bool fault_fires(IoCall call) {
    IoFault& fault = g_faults[static_cast<std::size_t>(call)];
    if (fault.calls_before < 0) return false;
    if (fault.calls_before > 0) {
        --fault.calls_before;
        return false;
    }
    fault.calls_before = -1;
    errno = fault.error;
    return true;
}

}  // namespace

void arm_io_fault(IoCall call, int nth, int error) {
    g_faults[static_cast<std::size_t>(call)] = IoFault{nth > 0 ? nth - 1 : 0, error};
}

void clear_io_faults() { g_faults.fill(IoFault{}); }

int io_open(const char* path, int flags, mode_t mode) {
    if (fault_fires(IoCall::open)) return -1;
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t io_write(int fd, const void* bytes, std::size_t count) {
    if (fault_fires(IoCall::write)) return -1;
    return ::write(fd, bytes, count);
}

int io_fsync(int fd) {
    if (fault_fires(IoCall::fsync)) return -1;
    return host_fsync(fd);
}

int io_rename(const char* from, const char* to) {
    if (fault_fires(IoCall::rename)) return -1;
    return std::rename(from, to);
}

bool io_write_all(int fd, const void* bytes, std::size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = io_write(fd, at, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace k2
