// Host keys to PC-9801 keys, by position on the keyboard (USB usage ids: SDL's scancodes, the
// browser's key codes), for the window and the browser backends. A Japanese keyboard's own keys (yen, _, NFER, XFER, kana) map where it has them;
// on a US or laptop board the choices below reach every key the game uses without touching
// the two human key sets. docs/keys.md and the README key table describe this map.
// Data only; platform/host/backend_sdl and backend_web read it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host/usb_keys.hpp"

namespace k2 {

struct HostKey {
    UsbKey host;
    uint8_t scan;  // PC-9801 scan code
};

inline constexpr HostKey kHostKeys[] = {
    {UsbKey::escape, 0x00},
    {UsbKey::digit1, 0x01}, {UsbKey::digit2, 0x02}, {UsbKey::digit3, 0x03}, {UsbKey::digit4, 0x04},
    {UsbKey::digit5, 0x05}, {UsbKey::digit6, 0x06}, {UsbKey::digit7, 0x07}, {UsbKey::digit8, 0x08},
    {UsbKey::digit9, 0x09}, {UsbKey::digit0, 0x0A},
    {UsbKey::minus, 0x0B},            // -
    {UsbKey::equals, 0x0C},           // ^ sits where a US board has =
    {UsbKey::international3, 0x0D},   // yen key of a Japanese board
    {UsbKey::grave, 0x0D},            // yen on a US board: the key left of 1
    {UsbKey::backspace, 0x0E},
    {UsbKey::tab, 0x0F},
    {UsbKey::q, 0x10}, {UsbKey::w, 0x11}, {UsbKey::e, 0x12}, {UsbKey::r, 0x13},
    {UsbKey::t, 0x14}, {UsbKey::y, 0x15}, {UsbKey::u, 0x16}, {UsbKey::i, 0x17},
    {UsbKey::o, 0x18}, {UsbKey::p, 0x19},
    {UsbKey::leftbracket, 0x1A},      // @ sits where a US board has [
    {UsbKey::rightbracket, 0x1B},     // [ where a US board has ]
    {UsbKey::enter, 0x1C},
    {UsbKey::kp_enter, 0x1C},         // keypad Enter is RETURN
    {UsbKey::a, 0x1D}, {UsbKey::s, 0x1E}, {UsbKey::d, 0x1F}, {UsbKey::f, 0x20},
    {UsbKey::g, 0x21}, {UsbKey::h, 0x22}, {UsbKey::j, 0x23}, {UsbKey::k, 0x24},
    {UsbKey::l, 0x25},
    {UsbKey::semicolon, 0x26},        // ;
    {UsbKey::apostrophe, 0x27},       // : where a US board has '
    {UsbKey::backslash, 0x28},        // ] where a US board has a backslash
    {UsbKey::nonushash, 0x28},
    {UsbKey::z, 0x29}, {UsbKey::x, 0x2A}, {UsbKey::c, 0x2B}, {UsbKey::v, 0x2C},
    {UsbKey::b, 0x2D}, {UsbKey::n, 0x2E}, {UsbKey::m, 0x2F},
    {UsbKey::comma, 0x30}, {UsbKey::period, 0x31}, {UsbKey::slash, 0x32},
    {UsbKey::international1, 0x33},   // _ key of a Japanese board
    {UsbKey::rshift, 0x33},           // _ on other boards: right Shift, beside /
    {UsbKey::nonusbackslash, 0x33},
    {UsbKey::space, 0x34},
    {UsbKey::international4, 0x35},   // XFER (henkan)
    {UsbKey::pagedown, 0x36},         // ROLL UP
    {UsbKey::pageup, 0x37},           // ROLL DOWN
    {UsbKey::insert, 0x38},
    {UsbKey::del, 0x39},
    {UsbKey::up, 0x3A}, {UsbKey::left, 0x3B}, {UsbKey::right, 0x3C}, {UsbKey::down, 0x3D},
    {UsbKey::home, 0x3E},             // HOME/CLR
    {UsbKey::end, 0x3F},              // HELP
    {UsbKey::kp_minus, 0x40}, {UsbKey::kp_divide, 0x41},
    {UsbKey::kp_7, 0x42}, {UsbKey::kp_8, 0x43}, {UsbKey::kp_9, 0x44},
    {UsbKey::kp_multiply, 0x45},
    {UsbKey::kp_4, 0x46}, {UsbKey::kp_5, 0x47}, {UsbKey::kp_6, 0x48},
    {UsbKey::kp_plus, 0x49},
    {UsbKey::kp_1, 0x4A}, {UsbKey::kp_2, 0x4B}, {UsbKey::kp_3, 0x4C},
    {UsbKey::kp_equals, 0x4D},
    {UsbKey::kp_0, 0x4E},
    {UsbKey::kp_comma, 0x4F},
    {UsbKey::kp_period, 0x50},
    {UsbKey::international5, 0x51},   // NFER (muhenkan)
    {UsbKey::pause, 0x60},            // STOP
    {UsbKey::printscreen, 0x61},      // COPY
    {UsbKey::f1, 0x62}, {UsbKey::f2, 0x63}, {UsbKey::f3, 0x64}, {UsbKey::f4, 0x65},
    {UsbKey::f5, 0x66}, {UsbKey::f6, 0x67}, {UsbKey::f7, 0x68}, {UsbKey::f8, 0x69},
    {UsbKey::f9, 0x6A}, {UsbKey::f10, 0x6B},
    {UsbKey::lshift, 0x70},
    {UsbKey::capslock, 0x71},
    {UsbKey::international2, 0x72},   // KANA (katakana/hiragana key)
    {UsbKey::ralt, 0x72},             // KANA on other boards: right Alt
    {UsbKey::lalt, 0x73},             // GRPH
    {UsbKey::lctrl, 0x74}, {UsbKey::rctrl, 0x74},
    {UsbKey::f13, 0x52}, {UsbKey::f14, 0x53}, {UsbKey::f15, 0x54},  // vf1-vf5 where a
    {UsbKey::f16, 0x55}, {UsbKey::f17, 0x56},                            // board has F13-F17
};

// vf1-vf5 on every board: GRPH (left Alt) held with 1 to 5. Left Alt then does not count as GRPH.
inline constexpr HostKey kVfChords[] = {
    {UsbKey::digit1, 0x52}, {UsbKey::digit2, 0x53}, {UsbKey::digit3, 0x54},
    {UsbKey::digit4, 0x55}, {UsbKey::digit5, 0x56},
};

// The key that switches between window and full screen; no PC-9801 key sits on it.
inline constexpr UsbKey kFullScreenKey = UsbKey::f11;

}  // namespace k2
