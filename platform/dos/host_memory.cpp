/*
 * Reads the allocator's and the system's free bytes, clamps each to its field's width, and prints
 * the pair as one line of text.
 */
#include "platform/dos/host_memory.hpp"

#include <malloc.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/sysinfo.h>
#endif

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/host/host_text.hpp"

namespace k2 {

FreeMemory free_memory() {
    FreeMemory figures;
#ifdef __EMSCRIPTEN__
    const struct mallinfo info = ::mallinfo();  // emscripten's C library has no mallinfo2
#else
    const struct mallinfo2 info = ::mallinfo2();
#endif
    // Clamped before narrowing: 70000 free bytes give 65535, where the bare cast would wrap to
    // 4464.
    figures.heap = static_cast<uint16_t>(std::min<size_t>(static_cast<size_t>(info.fordblks), 0xFFFF));
#ifdef __EMSCRIPTEN__
    // The browser's system is the module's memory: what it may still grow by, and what is free in it.
    const size_t grow = emscripten_get_heap_max() - emscripten_get_heap_size();
    figures.total = static_cast<uint32_t>(std::min<uint64_t>(grow + static_cast<size_t>(info.fordblks), 0xFFFFFFFFu));
#else
    struct sysinfo system {};
    // When the call fails, total keeps its initial 0 and the report still goes out.
    if (::sysinfo(&system) == 0) {
        // freeram counts units of mem_unit bytes; widening first keeps the product whole where
        // unsigned long has 32 bits.
        uint64_t bytes = static_cast<uint64_t>(system.freeram) * system.mem_unit;
        figures.total = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
    }
#endif
    return figures;
}

void write_free_memory(std::string_view lead) {
    const FreeMemory figures = free_memory();
    // The longest text takes 37 characters and the NUL; lead, of any length, is joined outside the
    // buffer.
    char line[64];
    std::snprintf(line, sizeof line, "available memory %u / %lu \n", unsigned{figures.heap},
                  static_cast<unsigned long>(figures.total));
    host_write(HostStream::output, std::string(lead) + line);
}

}  // namespace k2
