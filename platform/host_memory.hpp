// The free-memory figures of the diagnostic report, from the host's allocator and system.
#pragma once

#include <cstdint>

namespace k2 {

struct FreeMemory {
    uint16_t heap = 0;   // free bytes the allocator holds, saturated at 65535
    uint32_t total = 0;  // free bytes of the system, saturated at 4294967295
};

FreeMemory free_memory();

}  // namespace k2
