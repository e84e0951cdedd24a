/*
 * Turns the machine's video state into one RGB image and tells whether a new image is needed.
 * compose_frame sizes the buffer, has compose_graphics overwrite the pixels from the display page
 * or with black, then paints the text cells in front. That order matters, because the text pass
 * writes only pixels that are on and leaves the others as it found them. FrameSource::changed
 * keeps copies of the state it compares with the machine's. Both take the blink phase from the
 * retrace counter with the same divisor, so a flip of the phase counts as a change.
 */
#include "platform/host/frame.hpp"

#include "platform/machine/font.hpp"
#include "platform/machine/machine.hpp"

namespace k2 {

namespace {

constexpr uint64_t kBlinkRetraces = 16;  // half a blink period

// Times 17 stretches a level of 0 to 15 over 0 to 255: 8 becomes 136 and 15 becomes 255. A higher
// level would spill into the next channel.
uint32_t palette_rgb(const RgbEntry& e) {
    return static_cast<uint32_t>(e.red * 17) << 16 | static_cast<uint32_t>(e.green * 17) << 8 | static_cast<uint32_t>(e.blue * 17);
}

// Row r of a semigraphic cell: the code's bits 0-3 are the left column's dots top to bottom,
// bits 4-7 the right column's; each dot 4 x 4 pixels.
uint8_t semigraphic_row(uint16_t code, int r) {
    // Rows 0-3 belong to dot 0 and rows 12-15 to dot 3; r = 5 gives dot 1, so bits 1 and 5 of the
    // code decide the row.
    int dot = r / 4;
    uint8_t row = 0;
    if (code >> dot & 1) row |= 0xF0;
    if (code >> (dot + 4) & 1) row |= 0x0F;
    return row;
}

// Each bit of a plane byte spread to one byte of eight, leftmost pixel in the lowest byte.
constexpr std::array<uint64_t, 256> make_spread() {
    std::array<uint64_t, 256> table{};
    // Byte 81h, for example, sets bit 0 (leftmost pixel) and bit 56 (rightmost pixel) of its
    // entry.
    for (int b = 0; b < 256; ++b)
        for (int x = 0; x < 8; ++x)
            if (b & (0x80 >> x)) table[static_cast<size_t>(b)] |= uint64_t{1} << (8 * x);
    return table;
}
constexpr std::array<uint64_t, 256> kSpread = make_spread();

void compose_graphics(const Machine& m, Frame& frame) {
    if (!m.graphics_shown) {
        std::fill(frame.begin(), frame.end(), 0u);
        return;
    }
    std::array<uint32_t, 16> colours{};
    for (size_t i = 0; i < 16; ++i) colours[i] = palette_rgb(m.palette[i]);
    const Page& page = m.pages[static_cast<size_t>(m.display_page)];
    uint32_t* out = frame.data();
    for (size_t offset = 0; offset < kShownBytes; ++offset) {
        // The colour indices of the byte's eight pixels, one a byte.
        const uint64_t indices = kSpread[page[0][offset]] | kSpread[page[1][offset]] << 1 |
                                 kSpread[page[2][offset]] << 2 | kSpread[page[3][offset]] << 3;
        // With 80h in planes 0 and 2 and zero in the others, the leftmost pixel gets index 5 and
        // the other seven get index 0.
        for (int x = 0; x < 8; ++x) *out++ = colours[indices >> (8 * x) & 15];
    }
}

}  // namespace

bool FrameSource::changed(const Machine& m) {
    const Page& page = m.pages[static_cast<size_t>(m.display_page)];
    const uint64_t blink_phase = m.retraces.load() / kBlinkRetraces;
    // Without taken_, a machine that matches the default values would look unchanged at the first
    // call. The small values come first, so the large arrays are compared only when those agree.
    const bool same = taken_ && graphics_shown_ == m.graphics_shown && text_shown_ == m.text_shown &&
                      cursor_shown_ == m.console.cursor_shown && display_page_ == m.display_page && row_ == m.console.row &&
                      column_ == m.console.column && blink_phase_ == blink_phase && font_ == m.font.get() &&
                      palette_ == m.palette && page_ == page && text_ == m.text && user_chars_ == m.user_chars;
    if (same) return false;
    taken_ = true;
    graphics_shown_ = m.graphics_shown;
    text_shown_ = m.text_shown;
    cursor_shown_ = m.console.cursor_shown;
    display_page_ = m.display_page;
    row_ = m.console.row;
    column_ = m.console.column;
    blink_phase_ = blink_phase;
    font_ = m.font.get();
    palette_ = m.palette;
    page_ = page;
    text_ = m.text;
    user_chars_ = m.user_chars;
    return true;
}

uint32_t text_colour_rgb(uint8_t attr) {
    return ((attr & 0x40) ? 0xFF0000u : 0u) | ((attr & 0x20) ? 0x00FF00u : 0u) | ((attr & 0x80) ? 0x0000FFu : 0u);
}

void compose_frame(Machine& m, Frame& frame) {
    frame.resize(static_cast<size_t>(kScreenWidth * kScreenHeight));
    compose_graphics(m, frame);
    if (!m.text_shown) return;
    const bool blink_on = (m.retraces.load() / kBlinkRetraces) % 2 == 0;
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const TextCell& cell = m.text[static_cast<size_t>(row * kTextColumns + column)];
            if (!(cell.attr & kAttrShown)) continue;
            const uint32_t colour = text_colour_rgb(cell.attr);
            const bool hidden = (cell.attr & kAttrBlink) && !blink_on;
            const bool is_cursor = m.console.cursor_shown && blink_on && row == m.console.row && column == m.console.column;
            for (int r = 0; r < kCellHeight; ++r) {
                uint8_t bits = 0;
                // A blinking cell in its off phase loses glyph and underline, but reverse still
                // applies below, so a reversed one turns into a solid block.
                if (!hidden) {
                    bits = (cell.attr & kAttrSemigraphic) ? semigraphic_row(cell.code, r) : glyph_row(m, cell.code, r);
                    if ((cell.attr & kAttrUnderline) && r == kCellHeight - 1) bits = 0xFF;
                }
                if (cell.attr & kAttrReverse) bits = static_cast<uint8_t>(~bits);
                // Coming after reverse, this inverts whatever the cell shows in its two bottom
                // rows, so the cursor stands out on reversed cells too.
                if (is_cursor && r >= kCellHeight - 2) bits = static_cast<uint8_t>(~bits);
                if (bits == 0) continue;
                uint32_t* out = frame.data() + (row * kCellHeight + r) * kScreenWidth + column * 8;
                for (int x = 0; x < 8; ++x)
                    if (bits & (0x80 >> x)) out[x] = colour;
            }
        }
    }
}

}  // namespace k2
