// The composed frame: the display page through the palette (when graphics are shown), with
// the text layer in front (when shown): a glyph's pixels that are on are opaque in the cell's
// colour, black too; pixels that are off let the graphics through; reverse swaps the two;
// secret cells show nothing; blinking cells and the cursor blink every 16 retraces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/machine.hpp"

namespace k2 {

using Frame = std::vector<uint32_t>;  // 640 x 400 pixels, 0xRRGGBB, row by row

void compose_frame(Machine& m, Frame& frame);

// What a composed frame is made of: the display page, the palette, the text layer, the cursor,
// the glyphs and the blink phase. Comparing them costs far less than composing the frame, so an
// idle screen is not composed again at every retrace.
class FrameSource {
public:
    // Whether the machine would compose another frame than when this last looked; looks anew.
    bool changed(const Machine& m);

private:
    bool taken_ = false;
    bool graphics_shown_ = false, text_shown_ = false, cursor_shown_ = false;
    int display_page_ = 0, row_ = 0, column_ = 0;
    uint64_t blink_phase_ = 0;
    const void* font_ = nullptr;
    std::array<RgbEntry, 16> palette_{};
    Page page_{};
    std::array<TextCell, kTextColumns * kTextRows> text_{};
    std::array<std::array<CharPattern, 94>, 2> user_chars_{};
};

// The 24-bit colour of a text attribute's colour bits (digital: each of red, green, blue on or off).
uint32_t text_colour_rgb(uint8_t attr);

}  // namespace k2
