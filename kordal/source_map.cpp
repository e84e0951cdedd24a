/*
 * Replays the reading of a source through SourceReader, so that each significant byte advances the
 * index as far as it does in the loaded text.
 */
#include "kordal/source_map.hpp"

#include "kordal/source_reader.hpp"
#include "kordal/text_walk.hpp"

namespace k2 {

std::vector<SourcePoint> map_source_points(std::span<const uint8_t> source, size_t loaded_size) {
    std::vector<SourcePoint> points(loaded_size);
    SourceReader reader(source);
    size_t w = 0;
    uint8_t previous = 0;
    for (int b = reader.next(); b >= 0 && w < loaded_size; b = reader.next()) {
        const auto byte = static_cast<uint8_t>(b);
        const SourcePoint here{reader.line(), reader.offset()};
        points[w++] = here;
        if (is_block_brace(byte, previous)) {
            // A block brace at position 4 fills points 4, 5 and 6; the bound on w stops a slot cut
            // off by loaded_size.
            for (size_t slot = 0; slot < kSlotWidth && w < loaded_size; ++slot) points[w++] = here;
        }
        previous = byte;
    }
    return points;
}

}  // namespace k2
