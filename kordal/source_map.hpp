// Where each byte of a loaded text came from in its source: the line and the source index of
// the significant byte, read with the loader's own rules. The jump slot of a block brace maps to
// its brace, as the error report counts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace k2 {

struct SourcePoint {
    int32_t line = 0;        // from 1; 0: no source byte (the zero bytes at the end of the text)
    size_t offset = 0;       // index of the byte in the source
};

// One point per position of a loaded text of `loaded_size` bytes made from `source`.
std::vector<SourcePoint> map_source_points(std::span<const uint8_t> source, size_t loaded_size);

}  // namespace k2
