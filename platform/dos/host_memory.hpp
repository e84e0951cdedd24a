// The free-memory figures of the diagnostic report, from the host's allocator and system.
#pragma once

#include <cstdint>
#include <string_view>

namespace k2 {

struct FreeMemory {
    uint16_t heap = 0;   // free bytes the allocator holds, saturated at 65535
    uint32_t total = 0;  // free bytes of the system, saturated at 4294967295
};

FreeMemory free_memory();

// Writes the diagnostic report "available memory <heap> / <total> \n" on the standard output,
// after `lead` (the line break, and the blank the match-table runner puts before it).
void write_free_memory(std::string_view lead);

}  // namespace k2
