// The palette: 16 entries of 4-bit red, green and blue in the hardware, filled from the
// program's palette table (Machine::palette_table) by levels, and the fades built on them.
#pragma once

namespace k2 {

struct Machine;

void set_palette_mode(Machine& m);  // 16 colours of 4096
// Programs entry i (0-15; others ignored); with graph_mode `note` the colour is first mapped
// to one of eight steps of the note display (green 12, red 14, blue 15 by the bits of the step).
void set_palette_entry(Machine& m, int i, int red, int green, int blue);
// Every entry of the palette table scaled by level / 15 (0 black, 15 full); then empties the
// keyboard buffer.
void set_palette_level(Machine& m, int level);
// Clears the text screen, then 16 levels 0 to 15 (direction 0, in) or 15 to 0 (1, out), 18 ms apart.
void fade(Machine& m, int direction);

}  // namespace k2
