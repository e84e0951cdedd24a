/*
 * Draws into a two-page, four-plane picture held in the context's machine state. Bit p of a colour
 * lives in plane p, and each plane byte holds eight pixels with the leftmost in bit 7. The drawing
 * calls write to whichever page is the current draw page, while the page copies also change that
 * choice as a side effect. Two store slots keep saved copies of page 0; vram_copy must have filled
 * slot 0 before restore_block can repair the background under a sprite.
 */
#include "platform/graphics.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/host_text.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"

namespace k2 {

namespace {

Page& draw_page(Context& ctx) { return ctx.machine.pages[static_cast<size_t>(ctx.machine.draw_page)]; }

// Sets the bits of `mask` in byte `offset` of each plane to the matching bit of colour c.
void put_bits(Page& page, int offset, uint8_t mask, int colour) {
    for (int p = 0; p < 4; ++p) {
        uint8_t& byte = page[static_cast<size_t>(p)][static_cast<size_t>(offset)];
        byte = (colour >> p & 1) ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
}

void check_slot(int slot, const char* message) {
    if (slot != 0 && slot != 1) fatal_error({message});
}

}  // namespace

void graphics_display(Context& ctx, int on) {
    if (on == 0 || on == 1) ctx.machine.graphics_shown = on == 1;
}

void set_graphics_mode(Context&) {
    // The model is always 640 x 400 with every line shown.
}

// Both numbers are tested before either is stored, so one bad value leaves the pair unchanged.
void set_pages(Context& ctx, int draw, int display) {
    if ((draw != 0 && draw != 1) || (display != 0 && display != 1)) return;
    ctx.machine.display_page = display;
    ctx.machine.draw_page = draw;
}

// Unlike set_pages, this keeps just the low bit, so page 2 selects page 0 and the index stays
// valid.
void set_draw_page(Context& ctx, int page) { ctx.machine.draw_page = page & 1; }

void clear_page(Context& ctx, int colour) {
    Page& page = draw_page(ctx);
    for (int p = 0; p < 4; ++p) page[static_cast<size_t>(p)].fill((colour >> p & 1) ? 0xFF : 0x00);
}

void plot(Context& ctx, int x, int y, int colour) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    // For example, x = 10 gives byte 1 of the row and mask 0x80 >> 2 = 0x20.
    put_bits(draw_page(ctx), y * kRowBytes + x / 8, static_cast<uint8_t>(0x80 >> (x % 8)), colour);
}

// The larger x is exclusive, so equal ends draw nothing. With x1 = 3 and x2 = 13 the pixels are 3
// to 12: first = 0, last = 1, head = 0x1F and tail = 0xF8.
void hline(Context& ctx, int x1, int x2, int y, int colour) {
    int from = std::max(std::min(x1, x2), 0);
    int to = std::min(std::max(x1, x2), kScreenWidth);  // exclusive
    if (from >= to || y < 0 || y >= kScreenHeight) return;
    Page& page = draw_page(ctx);
    int row = y * kRowBytes;
    int first = from / 8, last = (to - 1) / 8;
    uint8_t head = static_cast<uint8_t>(0xFF >> (from % 8));
    uint8_t tail = static_cast<uint8_t>(0xFF << (7 - (to - 1) % 8));
    // A span inside one byte needs both masks at once; painting head and tail separately would
    // spill past its ends.
    if (first == last) {
        put_bits(page, row + first, static_cast<uint8_t>(head & tail), colour);
        return;
    }
    put_bits(page, row + first, head, colour);
    for (int p = 0; p < 4; ++p) {  // whole bytes in the middle at once
        uint8_t fill = (colour >> p & 1) ? 0xFF : 0x00;
        // The length is 0 when first and last are neighbours, so nothing is written between them.
        std::memset(page[static_cast<size_t>(p)].data() + row + first + 1, fill, static_cast<size_t>(last - first - 1));
    }
    put_bits(page, row + last, tail, colour);
}

// Rows include both y ends while columns leave out the larger x; equal y values thus paint one
// row, which draw_box uses for its edges.
void fill_rect(Context& ctx, int x1, int y1, int x2, int y2, int colour) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) hline(ctx, x1, x2, y, colour);
}

void draw_box(Context& ctx, int x1, int y1, int x2, int y2, std::array<int, 3> colours) {
    // The corners are ordered first because the interior is found by adding 1 to the upper left
    // one and taking 1 from the lower y.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    fill_rect(ctx, x1 + 1, y1 + 1, x2, y2 - 1, colours[1]);
    fill_rect(ctx, x1, y1, x2, y1, colours[2]);
    fill_rect(ctx, x1, y2, x2, y2, colours[0]);
}

// Draws 32 x 32 pixels at any x by shifting each row inside a 48-bit span that starts on a
// 16-pixel boundary. For x = 21, first_byte is 2 and shift is 5, so the row starts at pixel 16 +
// 5. The right and bottom edges clip.
void draw_sprite(Context& ctx, int x, int y, const Sprite& sprite) {
    if (x < 0 || y < 0) return;  // no column or row left of the page exists to hold it
    Page& page = draw_page(ctx);
    const int shift = x % 16;
    const int first_byte = (x / 16) * 2;  // the word that holds x
    auto row_bits = [](const std::array<uint8_t, 128>& block, int r) {
        // 32 bits of row r, moved into the top of a 48-bit span of three words.
        uint64_t bits = static_cast<uint64_t>(block[static_cast<size_t>(r * 4)]) << 24 |
                        static_cast<uint64_t>(block[static_cast<size_t>(r * 4 + 1)]) << 16 |
                        static_cast<uint64_t>(block[static_cast<size_t>(r * 4 + 2)]) << 8 |
                        static_cast<uint64_t>(block[static_cast<size_t>(r * 4 + 3)]);
        // The 16 low bits left free take what a shift of up to 15 pushes out on the right.
        return bits << 16;
    };
    for (int r = 0; r < 32; ++r) {
        int yy = y + r;
        if (yy >= kScreenHeight) break;
        uint64_t mask = row_bits(sprite.mask, r) >> shift;
        std::array<uint64_t, 4> image{};
        for (int p = 0; p < 4; ++p) image[static_cast<size_t>(p)] = row_bits(sprite.planes[static_cast<size_t>(p)], r) >> shift;
        for (int b = 0; b < 6; ++b) {
            int column = first_byte + b;
            if (column >= kRowBytes) break;
            int offset = yy * kRowBytes + column;
            int bit = 40 - 8 * b;
            uint8_t m = static_cast<uint8_t>(mask >> bit);
            for (int p = 0; p < 4; ++p) {
                uint8_t& byte = page[static_cast<size_t>(p)][static_cast<size_t>(offset)];
                // Mask bits clear the background first, then the image is ORed in; where both are
                // 0 the background shows through.
                byte = static_cast<uint8_t>((byte & ~m) | static_cast<uint8_t>(image[static_cast<size_t>(p)] >> bit));
            }
        }
    }
}

void restore_block(Context& ctx, int x, int y) {
    const StoredPlanes* store = ctx.machine.store[0].get();
    if (store == nullptr || x < 0 || y < 0) return;
    Page& page = draw_page(ctx);
    int first = x / 8;
    // A 32-pixel sprite touches at most five bytes from x / 8 on, so six cover it at every shift;
    // near the right edge the width shrinks to stay in the row.
    int width = std::min(6, kRowBytes - first);
    if (width <= 0) return;
    for (int yy = y; yy < y + 32 && yy < kScreenHeight; ++yy) {
        size_t offset = static_cast<size_t>(yy * kRowBytes + first);
        for (size_t p = 0; p < 4; ++p)
            std::memcpy(page[p].data() + offset, (*store)[p].data() + offset, static_cast<size_t>(width));
    }
}

// The slot's memory is allocated on first use and reused by later copies until free_store releases
// it.
void vram_copy(Context& ctx, int slot) {
    check_slot(slot, "Illegal parameter in vram_copy");
    ctx.machine.draw_page = 0;
    auto& held = ctx.machine.store[static_cast<size_t>(slot)];
    if (!held) {
        held.reset(new (std::nothrow) StoredPlanes);
        if (!held) fatal_error({utf8_to_sjis("メモリが足りません。")});
    }
    for (size_t p = 0; p < 4; ++p)
        std::memcpy((*held)[p].data(), ctx.machine.pages[0][p].data(), kShownBytes);
}

void restore_vram(Context& ctx, int slot) {
    ctx.machine.draw_page = 0;
    check_slot(slot, "Illegal parameter in restore_vram");
    const StoredPlanes* held = ctx.machine.store[static_cast<size_t>(slot)].get();
    // An empty slot leaves the picture alone, though page 0 has already become the draw page.
    if (held == nullptr) return;
    for (size_t p = 0; p < 4; ++p)
        std::memcpy(ctx.machine.pages[0][p].data(), (*held)[p].data(), kShownBytes);
}

void free_store(Context& ctx, int slot) {
    if (slot == 0 || slot == 1) ctx.machine.store[static_cast<size_t>(slot)].reset();
}

// The other page is overwritten whole and becomes the draw page; the displayed page does not
// change.
void copy_page(Context& ctx, int page) {
    int from = page & 1, to = 1 - from;
    ctx.machine.pages[static_cast<size_t>(to)] = ctx.machine.pages[static_cast<size_t>(from)];
    ctx.machine.draw_page = to;
}

// Gathers one bit from each plane, the reverse of put_bits. The page number is masked but x and y
// are not clipped, so the caller must pass a point on the page.
int pixel_at(const Context& ctx, int page, int x, int y) {
    const Page& pg = ctx.machine.pages[static_cast<size_t>(page & 1)];
    size_t offset = static_cast<size_t>(y * kRowBytes + x / 8);
    int bit = 7 - x % 8;
    int colour = 0;
    for (size_t p = 0; p < 4; ++p) colour |= (pg[p][offset] >> bit & 1) << p;
    return colour;
}

}  // namespace k2
