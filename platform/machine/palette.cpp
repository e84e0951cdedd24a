/*
 * Fills the sixteen hardware colours in m.palette, singly or by scaling the program's
 * palette_table, which is only read, so rounding never builds up from one fade step to the next.
 */
#include "platform/machine/palette.hpp"

#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"

namespace k2 {

void set_palette_mode(Machine& m) { m.palette_16 = true; }

void set_palette_entry(Machine& m, int i, int red, int green, int blue) {
    if (i < 0 || i > 15) return;
    if (*m.graph_mode == 'n') {
        // The step's bits 2, 1 and 0 switch green, red and blue: 7, 7, 7 averages 7, halves to 3
        // and gives red 14, blue 15, no green.
        int v = ((red + green + blue) / 3) / 2;  // eight brightness steps
        green = (v & 4) ? 12 : 0;
        red = (v & 2) ? 14 : 0;
        blue = (v & 1) ? 15 : 0;
    }
    m.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(red & 15), static_cast<uint8_t>(green & 15),
                                                   static_cast<uint8_t>(blue & 15)};
}

void set_palette_level(Machine& m, int level) {
    for (int i = 0; i < 16; ++i) {
        const RgbEntry& e = m.palette_table[static_cast<size_t>(i)];
        // Multiplying first keeps the fraction: level 8 of 7 is 56 / 15 = 3.
        set_palette_entry(m, i, level * e.red / 15, level * e.green / 15, level * e.blue / 15);
    }
    wait_gdc_idle(m);
    clear_key_buffer(m);
}

void fade(Machine& m, int direction) {
    clear_screen(m);
    for (int step = 0; step < 16; ++step) {
        set_palette_level(m, direction == 0 ? step : 15 - step);
        wait_ms(m, 18);
    }
}

}  // namespace k2
