#include "platform/machine/graphics.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/machine.hpp"

namespace k2 {

namespace {

Page& draw_page(Machine& m) { return m.pages[static_cast<size_t>(m.draw_page)]; }

// Sets the bits of `mask` in byte `offset` of each plane to the matching bit of colour c.
void put_bits(Page& page, int offset, uint8_t mask, int colour) {
    for (int p = 0; p < 4; ++p) {
        uint8_t& byte = page[static_cast<size_t>(p)][static_cast<size_t>(offset)];
        byte = (colour >> p & 1) ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
}

// Eight bytes of a plane as they lie in memory.
uint64_t load_raw(const uint8_t* at) {
    uint64_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void store_raw(uint8_t* at, uint64_t v) { std::memcpy(at, &v, sizeof v); }

// A word of pixels (the leftmost pixel bit 63) turned into the order its eight bytes lie in
// memory, and back: and, or and not work the same on either, so a mask turned once applies to
// the bytes as loaded (a byte swap is a single instruction natively but a dozen in WebAssembly).
uint64_t memory_order(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// The pixels from..to - 1 of a row (to - from at most 64, from / 8 == first) in the word that
// starts at byte `first`, in memory order.
uint64_t word_bits(int first, int from, int to) {
    const int lead = from - first * 8, end = to - first * 8;  // 0..7 and 1..64
    return memory_order((~uint64_t{0} >> lead) & (~uint64_t{0} << (64 - end)));
}

// The pixels `bits` (memory order) of the word at byte `offset` of every plane set to colour c.
// The word may reach past the row's end into the next row or the plane's unshown tail (a row
// starts at most at byte 31920, so the word stays inside the plane); those bytes are written
// back unchanged.
void fill_word(Page& page, int offset, uint64_t bits, int colour) {
    for (size_t p = 0; p < 4; ++p) {
        uint8_t* at = page[p].data() + offset;
        const uint64_t v = load_raw(at);
        store_raw(at, (colour >> p & 1) ? v | bits : v & ~bits);
    }
}

// Row r of a sprite block, its 32 pixels in bits 63..32, moved right by `shift` pixels.
uint64_t sprite_row(const std::array<uint8_t, 128>& block, int r, int shift) {
    const uint8_t* at = block.data() + r * 4;
    const uint64_t bits = static_cast<uint64_t>(at[0]) << 24 | static_cast<uint64_t>(at[1]) << 16 |
                          static_cast<uint64_t>(at[2]) << 8 | static_cast<uint64_t>(at[3]);
    return bits << 32 >> shift;
}

// Whether n bytes (a multiple of 8) agree, looked at a run of words at a time: within a run no
// branch, so it goes as wide as the machine allows (WebAssembly's memcmp goes byte by byte),
// and a difference ends the look at the end of its run.
bool same_words(const uint8_t* a, const uint8_t* b, size_t n) {
    constexpr size_t kRun = 256;
    for (size_t from = 0; from < n; from += kRun) {
        const size_t to = std::min(n, from + kRun);
        uint64_t differ = 0;
        for (size_t at = from; at < to; at += 8) differ |= load_raw(a + at) ^ load_raw(b + at);
        if (differ != 0) return false;
    }
    return true;
}

// Copies `bytes` bytes block by block, skipping the blocks that already hold the same bytes:
// the pages copied mostly agree already, and reading them is cheaper than rewriting them.
void copy_changed(uint8_t* to, const uint8_t* from, size_t bytes) {
    constexpr size_t kBlock = 4096;
    for (size_t at = 0; at < bytes; at += kBlock) {
        const size_t n = std::min(kBlock, bytes - at);
        const size_t words = n / 8 * 8;
        if (!same_words(to + at, from + at, words) || std::memcmp(to + at + words, from + at + words, n - words) != 0)
            std::memcpy(to + at, from + at, n);
    }
}

void check_slot(int slot, const char* message) {
    if (slot != 0 && slot != 1) fatal_error({message});
}

}  // namespace

void graphics_display(Machine& m, int on) {
    if (on == 0 || on == 1) m.graphics_shown = on == 1;
}

void set_graphics_mode(Machine&) {
    // The model is always 640 x 400 with every line shown.
}

void set_pages(Machine& m, int draw, int display) {
    if ((draw != 0 && draw != 1) || (display != 0 && display != 1)) return;
    m.display_page = display;
    m.draw_page = draw;
}

void set_draw_page(Machine& m, int page) { m.draw_page = page & 1; }

void clear_page(Machine& m, int colour) {
    Page& page = draw_page(m);
    for (int p = 0; p < 4; ++p) page[static_cast<size_t>(p)].fill((colour >> p & 1) ? 0xFF : 0x00);
}

void plot(Machine& m, int x, int y, int colour) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    put_bits(draw_page(m), y * kRowBytes + x / 8, static_cast<uint8_t>(0x80 >> (x % 8)), colour);
}

void hline(Machine& m, int x1, int x2, int y, int colour) {
    int from = std::max(std::min(x1, x2), 0);
    int to = std::min(std::max(x1, x2), kScreenWidth);  // exclusive
    if (from >= to || y < 0 || y >= kScreenHeight) return;
    Page& page = draw_page(m);
    int row = y * kRowBytes;
    int first = from / 8, last = (to - 1) / 8;
    if (last - first < 8) return fill_word(page, row + first, word_bits(first, from, to), colour);
    uint8_t head = static_cast<uint8_t>(0xFF >> (from % 8));
    uint8_t tail = static_cast<uint8_t>(0xFF << (7 - (to - 1) % 8));
    put_bits(page, row + first, head, colour);
    for (int p = 0; p < 4; ++p) {  // whole bytes in the middle at once
        uint8_t fill = (colour >> p & 1) ? 0xFF : 0x00;
        std::memset(page[static_cast<size_t>(p)].data() + row + first + 1, fill, static_cast<size_t>(last - first - 1));
    }
    put_bits(page, row + last, tail, colour);
}

void fill_rect(Machine& m, int x1, int y1, int x2, int y2, int colour) {
    const int from = std::max(std::min(x1, x2), 0);
    const int to = std::min(std::max(x1, x2), kScreenWidth);  // exclusive
    const int first = from / 8;
    if (from < to && (to - 1) / 8 - first < 8) {
        // Narrow: the same word of every row, its bits worked out once.
        const uint64_t bits = word_bits(first, from, to);
        const int top = std::max(std::min(y1, y2), 0);
        const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
        Page& page = draw_page(m);
        for (int y = top; y <= bottom; ++y) fill_word(page, y * kRowBytes + first, bits, colour);
        return;
    }
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) hline(m, x1, x2, y, colour);
}

void draw_box(Machine& m, int x1, int y1, int x2, int y2, std::array<int, 3> colours) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    fill_rect(m, x1 + 1, y1 + 1, x2, y2 - 1, colours[1]);
    fill_rect(m, x1, y1, x2, y1, colours[2]);
    fill_rect(m, x1, y2, x2, y2, colours[0]);
}

void draw_sprite(Machine& m, int x, int y, const Sprite& sprite) {
    if (x < 0 || y < 0) return;  // no column or row left of the page exists to hold it
    const int first_byte = (x / 16) * 2;  // the word that holds x
    if (first_byte >= kRowBytes) return;
    Page& page = draw_page(m);
    const int shift = x % 16;
    // A row of the sprite covers 6 bytes from first_byte (fewer at the right edge: the rest of
    // the row is not drawn), as the top of an eight-byte word; the word's other bytes are
    // written back unchanged.
    const int inside = std::min(6, kRowBytes - first_byte);
    const uint64_t in_row = ~uint64_t{0} << (64 - 8 * inside);
    const int rows = std::min(32, kScreenHeight - y);
    for (int r = 0; r < rows; ++r) {
        const size_t offset = static_cast<size_t>((y + r) * kRowBytes + first_byte);
        const uint64_t mask = memory_order(sprite_row(sprite.mask, r, shift) & in_row);
        for (size_t p = 0; p < 4; ++p) {
            uint8_t* at = page[p].data() + offset;
            // Image bits outside the mask are drawn too: the image is or-ed in.
            const uint64_t image = memory_order(sprite_row(sprite.planes[p], r, shift) & in_row);
            store_raw(at, (load_raw(at) & ~mask) | image);
        }
    }
}

void restore_block(Machine& m, int x, int y) {
    const StoredPlanes* store = m.store[0].get();
    if (store == nullptr || x < 0 || y < 0) return;
    Page& page = draw_page(m);
    int first = x / 8;
    int width = std::min(6, kRowBytes - first);
    if (width <= 0) return;
    for (int yy = y; yy < y + 32 && yy < kScreenHeight; ++yy) {
        size_t offset = static_cast<size_t>(yy * kRowBytes + first);
        for (size_t p = 0; p < 4; ++p)
            std::memcpy(page[p].data() + offset, (*store)[p].data() + offset, static_cast<size_t>(width));
    }
}

void vram_copy(Machine& m, int slot) {
    check_slot(slot, "Illegal parameter in vram_copy");
    m.draw_page = 0;
    auto& held = m.store[static_cast<size_t>(slot)];
    if (!held) {
        held.reset(new (std::nothrow) StoredPlanes);
        if (!held) fatal_error({fatal_text(FatalText::no_memory)});
    }
    for (size_t p = 0; p < 4; ++p)
        std::memcpy((*held)[p].data(), m.pages[0][p].data(), kShownBytes);
}

void restore_vram(Machine& m, int slot) {
    m.draw_page = 0;
    check_slot(slot, "Illegal parameter in restore_vram");
    const StoredPlanes* held = m.store[static_cast<size_t>(slot)].get();
    if (held == nullptr) return;
    for (size_t p = 0; p < 4; ++p) copy_changed(m.pages[0][p].data(), (*held)[p].data(), kShownBytes);
}

void free_store(Machine& m, int slot) {
    if (slot == 0 || slot == 1) m.store[static_cast<size_t>(slot)].reset();
}

void copy_page(Machine& m, int page) {
    int from = page & 1, to = 1 - from;
    for (size_t p = 0; p < 4; ++p) {
        copy_changed(m.pages[static_cast<size_t>(to)][p].data(),
                     m.pages[static_cast<size_t>(from)][p].data(), kPlaneBytes);
    }
    m.draw_page = to;
}

int pixel_at(const Machine& m, int page, int x, int y) {
    const Page& pg = m.pages[static_cast<size_t>(page & 1)];
    size_t offset = static_cast<size_t>(y * kRowBytes + x / 8);
    int bit = 7 - x % 8;
    int colour = 0;
    for (size_t p = 0; p < 4; ++p) colour |= (pg[p][offset] >> bit & 1) << p;
    return colour;
}

}  // namespace k2
