// The host calls through which the saved files (the score file, the result file, k2replay.txt)
// are opened, written, flushed to disk and renamed. They are the plain POSIX calls, with one
// hook for tests: a fault armed for one kind of call makes the n-th such call from then on fail
// with a chosen errno, without touching the file. Nothing else about the calls changes, and with
// no fault armed they are the POSIX calls themselves.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace k2 {

enum class IoCall { open, write, fsync, rename };  // the kinds a fault can be armed for

// Makes the n-th call (1 = the next one) of the kind fail with `error` (ENOSPC, EIO, EACCES, ...);
// the fault is spent once it fired. Arming a kind again replaces its fault.
void arm_io_fault(IoCall call, int nth, int error);

// Removes every armed fault.
void clear_io_faults();

// open(2), write(2), fsync(2), rename(2), each through the hook.
int io_open(const char* path, int flags, mode_t mode = 0);
ssize_t io_write(int fd, const void* bytes, std::size_t count);
int io_fsync(int fd);
int io_rename(const char* from, const char* to);

// Writes all of `count` bytes, going on after short writes and interrupted calls; false with
// errno set when a write fails.
bool io_write_all(int fd, const void* bytes, std::size_t count);

}  // namespace k2
