// The 16-bit wrap of the original's registers: the low 16 bits of a result, as a signed value.
#pragma once

#include <cstdint>

namespace k2 {

inline constexpr int16_t wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

}  // namespace k2
