// The composed frame: the display page through the palette (when graphics are shown), with
// the text layer in front (when shown): a glyph's pixels that are on are opaque in the cell's
// colour, black too; pixels that are off let the graphics through; reverse swaps the two;
// secret cells show nothing; blinking cells and the cursor blink every 16 retraces.
#pragma once

#include <cstdint>
#include <vector>

namespace k2 {

struct Machine;

using Frame = std::vector<uint32_t>;  // 640 x 400 pixels, 0xRRGGBB, row by row

void compose_frame(Machine& m, Frame& frame);

// The 24-bit colour of a text attribute's colour bits (digital: each of red, green, blue on or off).
uint32_t text_colour_rgb(uint8_t attr);

}  // namespace k2
