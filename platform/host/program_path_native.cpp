/*
 * Resolves the /proc/self/exe link with readlink, whose returned count sets the string's length; a
 * failure gives an empty string.
 */
#include "platform/host/program_path.hpp"

#include <unistd.h>

namespace k2 {

std::string program_path() {
    std::string exe(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return exe;
}

}  // namespace k2
