// The PC-9801 as the game sees it: graphics pages and planes, palette, the 80 x 25 text layer,
// the held-key groups and the retrace counters. Plain data; the host backend (window or
// headless) lives behind `backend` and is the only part that touches the host.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace k2 {

inline constexpr int kPlaneBytes = 32768;   // one plane segment; 80 bytes a row, 400 rows shown
inline constexpr int kRowBytes = 80;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kKeyGroups = 15;

// Plane order inside a page: bit 0 of a colour index is the blue plane, 1 red, 2 green, 3 intensity.
using Plane = std::array<uint8_t, kPlaneBytes>;
using Page = std::array<Plane, 4>;

// One cell of the text layer: a character code and the PC-9801 attribute byte
// (bit 0 shown, 1 blink, 2 reverse, 3 underline, 4 semigraphics, bits 5-7 green, red, blue).
struct TextCell {
    uint16_t code = 0x20;
    uint8_t attr = 0xE1;
};

struct RgbEntry {
    uint8_t red = 0, green = 0, blue = 0;  // 4-bit levels as the hardware holds them
};

class Backend;  // host side: window or headless (platform/backend.hpp)

struct Machine {
    std::array<Page, 2> pages{};
    int draw_page = 0;
    int display_page = 0;
    bool graphics_shown = false;
    std::array<RgbEntry, 16> palette{};        // what the palette hardware holds

    std::array<TextCell, kTextColumns * kTextRows> text{};
    bool text_shown = true;

    std::array<uint8_t, kKeyGroups> key_state{};  // held keys by group, as last read

    // Shared with the retrace handler; every access is indivisible.
    std::atomic<uint16_t> tick_count{0};
    std::atomic<uint8_t> tick_byte{0};
    std::atomic<int16_t> touch_strength{0};
    int16_t touch_state = 0;

    std::shared_ptr<Backend> backend;          // null until the platform is opened
};

}  // namespace k2
