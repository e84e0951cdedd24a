// The PC-9801 as the game sees it: graphics pages and planes, palette, the 80 x 25 text layer
// and the console's state, the user-definable characters, the keyboard, the retrace clock and
// the beeper. Plain data; the host side (window or headless, clock thread, key script) hangs
// off it through opaque pointers and is the only part that touches the host.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/host_text.hpp"

namespace k2 {

inline constexpr int kPlaneBytes = 32768;   // one plane segment; 80 bytes a row, 400 rows shown
inline constexpr int kShownBytes = 32000;   // the part of a plane that is shown (400 rows)
inline constexpr int kRowBytes = 80;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kKeyGroups = 15;
inline constexpr int kCellHeight = 16;      // text cell: 8 x 16 pixels

// Plane order inside a page: bit 0 of a colour index is the blue plane, 1 red, 2 green, 3 intensity.
using Plane = std::array<uint8_t, kPlaneBytes>;
using Page = std::array<Plane, 4>;

// One slot of the background store: the shown part of the four planes of page 0.
using StoredPlanes = std::array<std::array<uint8_t, kShownBytes>, 4>;

// Text-layer attribute bits (PC-9801 layout).
inline constexpr uint8_t kAttrShown = 0x01;     // 0: secret, nothing drawn
inline constexpr uint8_t kAttrBlink = 0x02;
inline constexpr uint8_t kAttrReverse = 0x04;
inline constexpr uint8_t kAttrUnderline = 0x08;
inline constexpr uint8_t kAttrSemigraphic = 0x10;
inline constexpr uint8_t kAttrWhite = 0xE1;     // green, red, blue on, shown

// A double-width character fills two cells: the left holds its JIS code, the right the same code
// with this bit set. Single-byte characters are codes 00h-FFh.
inline constexpr uint16_t kRightHalf = 0x8000;

// One cell of the text layer: a character code and the PC-9801 attribute byte
// (bit 0 shown (0 = secret), 1 blink, 2 reverse, 3 underline, 4 semigraphics, bits 5-7 green, red, blue).
struct TextCell {
    uint16_t code = 0x20;
    uint8_t attr = kAttrWhite;
    bool operator==(const TextCell&) const = default;
};

struct RgbEntry {
    uint8_t red = 0, green = 0, blue = 0;  // 4-bit levels as the hardware holds them
    bool operator==(const RgbEntry&) const = default;
};

// The PC-9801's palette after power-on: the eight digital colours dim, then bright.
inline constexpr std::array<RgbEntry, 16> kDefaultPalette{{
    {0, 0, 0}, {0, 0, 7}, {7, 0, 0}, {7, 0, 7}, {0, 7, 0}, {0, 7, 7}, {7, 7, 0}, {7, 7, 7},
    {4, 4, 4}, {0, 0, 15}, {15, 0, 0}, {15, 0, 15}, {0, 15, 0}, {0, 15, 15}, {15, 15, 0}, {15, 15, 15},
}};

// The console: the cursor, the attribute the escape sequences set, and the bytes of an escape
// sequence or a double-byte character not yet complete.
struct ConsoleState {
    int column = 0;                       // 0-based; the console library counts from 1
    int row = 0;
    int saved_column = 0, saved_row = 0;  // ESC[s / ESC[u
    uint8_t attr = kAttrWhite;            // for the next character: ESC[...m and the library colour
    bool cursor_shown = true;
    bool function_key_row_shown = false;  // the row ESC[>1l shows; the model starts without it
    std::string pending;                  // an unfinished escape sequence or Shift-JIS lead byte
};

// A 16 x 16 pattern of a user-definable character: 16 rows of two bytes, left byte first.
using CharPattern = std::array<uint8_t, 32>;

// A key press as the key buffer holds it.
struct KeyPress {
    uint8_t scan = 0;   // PC-9801 scan code
    uint8_t ch = 0;     // the character it typed (0: none)
    bool operator==(const KeyPress&) const = default;
};

// The held-key state and the buffer of presses.
//
// No tap is lost: a key pressed and let go before any read of the held keys looked at it stays
// held until one does (the latch), and is let go at the first retrace after that read, so every
// read of the same look of a screen sees it. A press taken from the buffer takes its key with it:
// the latched keys earlier reads looked at are let go then, and the press's own key at the next
// retrace (or at its release), so a key read by one screen never acts on the next. A wait that
// starts afresh (a menu's wait for a command key that finds the buffer empty, a wait for frames
// or a key) lets the latched keys go first: as on the PC-9801, a tap that came before a screen
// waited for keys is gone.
struct KeyboardState {
    std::array<uint8_t, 16> held{};        // bit k mod 8 of group k / 8 while key k is down (or latched)
    std::array<uint8_t, 16> unseen{};      // pressed since a read last looked at the key
    std::array<uint8_t, 16> latched{};     // let go while unseen: held until a read looks at it
    std::array<uint8_t, 16> seen{};        // latched and looked at: let go at the retrace after seen_at
    uint64_t seen_at = 0;                  // the retrace of the read that last looked at a latched key
    bool tracking = false;                 // any bit of unseen, latched or seen is set
    bool shift_down = false;
    bool caps_locked = false;              // shown as bit 71h held while locked
    bool kana_locked = false;              // shown as bit 72h held while locked
    std::deque<KeyPress> buffer;           // presses not yet read (the BIOS holds 16)
    bool escape_forced = false;            // ESC pressed and held for good (script out, signal, window closed)
    bool announce_assumed_escape = false;  // say so when ESC is pressed for a headless run without a script
};

// virtual: every wait advances the retraces at once; real: a thread counts them on a monotonic
// deadline; paced: the real clock's rate without a thread (the browser), the retraces that fell
// due counted at each look at the host.
enum class ClockKind { virtual_clock, real_clock, paced_clock };

class RealClock;   // the retrace thread (platform/timer.cpp)
class Backend;     // host side: window or headless (platform/backend.hpp)
class KeyScript;   // KORVEL2_KEYS (platform/key_script.hpp)
struct RomFont;    // the character generator's ROM glyphs (platform/font.hpp)

// One change of the beeper: at retrace `retrace`, sound `frequency` hertz (0: silent).
struct BeepEvent {
    uint64_t retrace = 0;
    int frequency = 0;
    bool operator==(const BeepEvent&) const = default;
};

struct Machine {
    // Graphics.
    std::array<Page, 2> pages{};
    int draw_page = 0;
    int display_page = 0;
    bool graphics_shown = false;
    bool palette_16 = false;                                   // 16 of 4096 colours selected (port 6Ah)
    std::array<RgbEntry, 16> palette = kDefaultPalette;        // what the palette hardware holds
    std::array<RgbEntry, 16> palette_table = kDefaultPalette;  // the program's table, for set_palette_level
    std::array<std::unique_ptr<StoredPlanes>, 2> store;        // background store; null = empty
    bool picture_drawn = false;                                // a background picture is on the graphics screen

    // What the host shows on the window's own frame, outside the PC-9801's screen (a tool's
    // words there: the lab's "round 3 tick 40"); empty: the program's name. UTF-8.
    std::string window_title;

    // Text layer and console.
    std::array<TextCell, kTextColumns * kTextRows> text{};
    bool text_shown = true;
    ConsoleState console;

    // User-definable characters, codes 7621h-767Eh and 7721h-777Eh: [code >> 8 == 0x77][low - 0x21].
    std::array<std::array<CharPattern, 94>, 2> user_chars{};
    std::vector<CharPattern> saved_user_chars;  // save_user_chars, in game-font order

    // Keyboard.
    std::array<uint8_t, kKeyGroups> key_state{};  // held keys by group, as last read_key_groups
    KeyboardState keys;

    // Shared with the retrace handler; every access is indivisible.
    std::atomic<uint16_t> tick_count{0};
    std::atomic<uint8_t> tick_byte{0};
    std::atomic<int16_t> touch_strength{0};
    int16_t touch_state = 0;                   // the handler's own

    // Retrace clock.
    ClockKind clock = ClockKind::virtual_clock;
    std::atomic<uint64_t> retraces{0};            // vertical retraces since the machine started
    int64_t virtual_ns = 0;                       // virtual time, nanoseconds since start
    int64_t paced_origin_ns = 0;                  // paced clock: when retrace 0 would have been, host ns
    std::atomic<bool> handler_installed{false};
    std::atomic<int16_t> handler_touch_sound{0};  // touch_sound as the clock thread sees it
    std::atomic<bool> handler_fault{false};       // the clock thread met a bad touch_sound
    uint64_t presented_retrace = ~0ull;           // the retrace of the frame last presented
    // The count of SIGINTs and SIGTERMs that a poll compares with stop_signals_checked. Until
    // open_platform points it at the signal handler's count (from then on they count as ESC), it
    // is no_stop_signals, which stays 0.
    const std::atomic<int>* stop_signals = &no_stop_signals;
    const std::atomic<int> no_stop_signals{0};
    int stop_signals_checked = 0;              // the count when a poll last found no new stop signal
    int interrupts_seen = 0;                   // SIGINTs counted so far
    int terminates_seen = 0;                   // SIGTERMs counted so far

    // Beeper (8253 counter 1): the divisor programmed and whether it sounds.
    std::atomic<int> beep_divisor{0};          // 0 counts as 65536
    std::atomic<bool> beep_sounding{false};
    std::atomic<int> beep_frequency{0};        // the frequency asked for while sounding, else 0
    bool record_beeps = false;                 // keep the sequence below: set by what reads it (a
                                               // KORVEL2_SOUND recording, a test)
    std::mutex beep_log_lock;                  // the clock thread appends too
    std::vector<BeepEvent> beep_log;
    std::string sound_file;                    // KORVEL2_SOUND: where the platform writes the recording at its end

    // The program's settings that the machine obeys where they act. They point at values the
    // program owns (a context points them at its settings when it is made); a bare machine reads
    // zero for each: colours, no touch sound, a yen sign, waits that wait.
    static constexpr int16_t kNoChoice = 0;
    const int16_t* graph_mode = &kNoChoice;      // 'n' (note): palette entries become eight grey steps
    const int16_t* touch_sound = &kNoChoice;     // the retrace handler's touch sound, 0..4
    const int16_t* use_back_slash = &kNoChoice;  // 1: the game font's code 5Ch is a backslash, else a yen sign
    const int16_t* fast_mode = &kNoChoice;       // 1: wait_frames_or_key returns at once

    // Host side, null until open_platform: then headless with the virtual clock.
    std::shared_ptr<Backend> backend;
    std::shared_ptr<RealClock> real_clock;
    std::shared_ptr<KeyScript> script;
    std::shared_ptr<const RomFont> font;       // read at first use
    ConsoleEchoGuard echo_guard;               // unbinds the standard streams' echo when the machine goes
};

}  // namespace k2
