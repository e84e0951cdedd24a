/*
 * Passes straight through to fsync(2), leaving its result and errno unchanged.
 */
#include <unistd.h>

#include "platform/host/host_fsync.hpp"

namespace k2 {

int host_fsync(int fd) { return ::fsync(fd); }

}  // namespace k2
