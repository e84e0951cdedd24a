/*
 * Samples the allocator's and the system's free bytes through one call, clamps both to the widths
 * of the report, and prints them as a line on the output stream.
 */
#include "platform/dos/host_memory.hpp"

#include <malloc.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/host/host_text.hpp"

namespace k2 {

FreeMemory free_memory() {
    FreeMemory figures;
    struct mallinfo2 info = ::mallinfo2();
    figures.heap = static_cast<uint16_t>(std::min<size_t>(info.fordblks, 0xFFFF));
    struct sysinfo system {};
    // If the call fails, total keeps its initial 0, so the report still prints.
    if (::sysinfo(&system) == 0) {
        // freeram counts units of mem_unit bytes, hence the 64-bit product before the clamp.
        uint64_t bytes = static_cast<uint64_t>(system.freeram) * system.mem_unit;
        figures.total = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
    }
    return figures;
}

void write_free_memory(std::string_view lead) {
    const FreeMemory figures = free_memory();
    char line[64];
    std::snprintf(line, sizeof line, "available memory %u / %lu \n", unsigned{figures.heap},
                  static_cast<unsigned long>(figures.total));
    host_write(HostStream::output, std::string(lead) + line);
}

}  // namespace k2
