// Graphics operations on the machine's pages: which page is drawn and shown, pixels, lines,
// rectangles, sprites, and the background store that sprites are erased from. Every operation
// draws on the draw page and covers exactly the pixels stated; pixels outside 640 x 400 are
// left alone.
#pragma once

#include <array>
#include <cstdint>

namespace k2 {

struct Machine;

// A 32 x 32 sprite: the mask, then the images of planes 0 to 3; each block 32 rows of 4 bytes,
// most significant bit leftmost. A pixel is drawn where its mask bit is 1.
struct Sprite {
    std::array<uint8_t, 128> mask{};
    std::array<std::array<uint8_t, 128>, 4> planes{};
};

void graphics_display(Machine& m, int on);          // 1 show, 0 hide, anything else nothing
void set_graphics_mode(Machine& m);                 // 640 x 400, all lines shown
void set_pages(Machine& m, int draw, int display);  // both 0 or 1, else nothing happens
void set_draw_page(Machine& m, int page);
inline void wait_gdc_idle(Machine&) {}              // the model draws at once: returns at once

void clear_page(Machine& m, int colour);
void plot(Machine& m, int x, int y, int colour);
// Pixels min(x1, x2) up to but not including max(x1, x2) on row y.
void hline(Machine& m, int x1, int x2, int y, int colour);
// hline(x1, x2, y, colour) for every row from min(y1, y2) to max(y1, y2), both included.
void fill_rect(Machine& m, int x1, int y1, int x2, int y2, int colour);
// colours: [0] bottom row, [1] interior, [2] top row.
void draw_box(Machine& m, int x1, int y1, int x2, int y2, std::array<int, 3> colours);
void draw_sprite(Machine& m, int x, int y, const Sprite& sprite);
// Copies 48 x 32 pixels from background-store slot 0 (6 bytes a row from byte x / 8, rows y to
// y + 31) to the draw page; an empty slot copies nothing.
void restore_block(Machine& m, int x, int y);

// Background store. Slots 0 and 1; any other slot is a fatal error. Each leaves page 0 drawn.
void vram_copy(Machine& m, int slot);
void restore_vram(Machine& m, int slot);
void free_store(Machine& m, int slot);
// Copies every plane of page p to page 1 - p, which becomes the draw page.
void copy_page(Machine& m, int page);

// The colour index of one pixel of a page (for tests and the frame composer).
int pixel_at(const Machine& m, int page, int x, int y);

}  // namespace k2
