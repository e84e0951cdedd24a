#include "platform/machine/keyboard.hpp"

#include <algorithm>

#include <cctype>
#include <string>

#include "platform/host/backend.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/key_table.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/timer.hpp"

namespace k2 {

namespace {

// A held-bitmap position and the command it stands for. The array size must match the entries: a
// spare zeroed one would mean ESC with code 0 and, coming last, would cancel the command while ESC
// is held.
struct CommandKey {
    uint8_t group, bit;
    char code;
};

// The menus' command keys, looked through in order; the last held entry gives the code.
constexpr std::array<CommandKey, 53> kCommandKeys{{
    {9, 3, '2'},                            //  1 numeric 2
    {8, 7, '2'},                            //  2 numeric 5
    {7, 5, '2'},                            //  3 cursor down
    {8, 6, '4'},                            //  4 numeric 4
    {7, 3, '4'},                            //  5 cursor left
    {9, 0, '6'},                            //  6 numeric 6
    {7, 4, '6'},                            //  7 cursor right
    {8, 3, '8'},                            //  8 numeric 8
    {7, 2, '8'},                            //  9 cursor up
    {3, 4, ' '},                            // 10 RETURN
    {6, 4, ' '},                            // 11 SPACE
    {6, 6, 'U'},                            // 12 ROLL UP
    {6, 7, 'D'},                            // 13 ROLL DOWN
    {7, 7, '?'},                            // 14 HELP
    {6, 2, '?'},                            // 15 /
    {0, 0, 'Q'},                            // 16 ESC
    {2, 0, 'Q'},                            // 17 Q
    {1, 6, 'b'},                            // 18 BS
    {4, 5, 'L'},                            // 19 L
    {3, 7, 'L'},                            // 20 D
    {12, 2, 'L'},                           // 21 f.1
    {5, 2, 'X'},                            // 22 X
    {10, 0, 'X'},                           // 23 numeric .
    {5, 3, 'C'},                            // 24 C
    {9, 1, 'C'},                            // 25 numeric +
    {7, 1, 'G'},                            // 26 DEL
    {4, 1, 'G'},                            // 27 G
    {7, 6, 'A'},                            // 28 HOME/CLR
    {3, 5, 'A'},                            // 29 A
    {4, 2, 'H'},                            // 30 H
    {13, 3, 'H'},                           // 31 f.10
    {4, 0, 'F'},                            // 32 F
    {5, 7, 'F'},                            // 33 M
    {13, 0, 'F'},                           // 34 f.7
    {4, 7, 'F'},                            // 35 :
    {8, 5, 'F'},                            // 36 numeric *
    {5, 4, 'V'},                            // 37 V
    {2, 2, 'E'},                            // 38 E
    {13, 2, 'E'},                           // 39 f.9
    {2, 3, 'R'},                            // 40 R
    {2, 6, 'u'},                            // 41 U
    {2, 4, 'T'},                            // 42 T
    {2, 1, '\t'},                           // 43 W
    {1, 7, '\t'},                           // 44 TAB
    {1, 5, '\\'},                           // 45 yen
    {8, 1, '\\'},                           // 46 numeric /
    {3, 6, 'S'},                            // 47 S
    {12, 6, 'S'},                           // 48 f.5
    {3, 0, 'O'},                            // 49 O
    {0, 1, static_cast<char>(0xC7)},        // 50 1 (kana nu)
    {0, 2, static_cast<char>(0xCC)},        // 51 2 (kana fu)
    {0, 3, static_cast<char>(0xB1)},        // 52 3 (kana a)
    {3, 2, '@'},                            // 53 @
}};

// A further press is dropped from the queue but still marks its key as held.
constexpr size_t kBufferCapacity = 16;  // presses the BIOS key buffer holds

bool group_bit(const Machine& m, int group, int bit) {
    if (group < 0 || group >= kKeyGroups || bit < 0 || bit > 7) return false;
    return (m.keys.held[static_cast<size_t>(group)] >> bit & 1) != 0;
}

// Has no range check: callers pass scan codes below 0x80.
void set_bit(Machine& m, uint8_t scan, bool on) {
    uint8_t& byte = m.keys.held[scan / 8];
    byte = on ? static_cast<uint8_t>(byte | (1 << (scan % 8))) : static_cast<uint8_t>(byte & ~(1 << (scan % 8)));
}

const KeyRow* row_of(uint8_t scan) {
    for (const KeyRow& row : kKeyRows)
        if (row.scan == scan) return &row;
    return nullptr;
}

// A key wait that found nothing to come presses ESC for good; a held ESC repeats its press.
void supply_escape_if_idle(Machine& m) {
    if (!m.keys.escape_forced && nothing_more_to_come(m)) {
        if (m.keys.announce_assumed_escape && !m.script)
            host_note(
                       "korvel2: headless and no key script: ESC was assumed at the first wait for a key. Play a "
                       "match unattended with -s+ (both players on the command line), or scripted with "
                       "KORVEL2_KEYS=<file> (docs/keys.md)\n");
        force_escape(m);
    }
    if (m.keys.escape_forced && m.keys.buffer.empty())
        m.keys.buffer.push_back(KeyPress{kScanEsc, 0x1B});
}

// Groups 0 to 13 are scan codes 0x00 to 0x6F. SHIFT, CTRL, GRPH and the locks are left out;
// otherwise a CAPS lock left on would count as a key being down.
bool any_held_now(const Machine& m) {
    for (int g = 0; g < 14; ++g)
        if (m.keys.held[static_cast<size_t>(g)] != 0) return true;
    return false;
}

}  // namespace

// Empties the queue only; held keys and latched taps stay.
void clear_key_buffer(Machine& m) { m.keys.buffer.clear(); }

// Drops the keys that are held merely because of a latch. Keys still physically down are in
// neither latched nor seen, so they remain held.
void forget_taps(Machine& m) {
    KeyboardState& keys = m.keys;
    if (!keys.tracking) return;
    for (size_t g = 0; g < keys.held.size(); ++g) {
        keys.held[g] = static_cast<uint8_t>(keys.held[g] & ~(keys.latched[g] | keys.seen[g]));
        keys.latched[g] = 0;
        keys.seen[g] = 0;
    }
}

namespace {

// The latched keys a read looked at before this retrace are let go.
void let_go_seen(KeyboardState& keys, uint64_t now) {
    // Looks within one retrace agree: a tap first seen at retrace 100 is still held for other
    // looks at 100 and goes at the first look from 101 on.
    if (now <= keys.seen_at) return;
    bool left = false;
    for (size_t g = 0; g < keys.held.size(); ++g) {
        keys.held[g] = static_cast<uint8_t>(keys.held[g] & ~keys.seen[g]);
        keys.seen[g] = 0;
        // Seen has just been emptied, so only unseen presses and unread taps still need tracking.
        // Once there are none, looks return early until the next press.
        left = left || keys.unseen[g] != 0 || keys.latched[g] != 0;
    }
    keys.tracking = left;
}

// A read looks at the keys of the mask in group g.
void look_at(KeyboardState& keys, size_t g, uint8_t mask, uint64_t now) {
    // A key still down needs no latch after this look, so its release will clear it at once.
    keys.unseen[g] = static_cast<uint8_t>(keys.unseen[g] & ~mask);
    if (keys.latched[g] & mask) {
        keys.seen[g] = static_cast<uint8_t>(keys.seen[g] | (keys.latched[g] & mask));
        keys.latched[g] = static_cast<uint8_t>(keys.latched[g] & ~mask);
        keys.seen_at = now;
    }
}

// The latched keys that reads before now looked at are let go, whatever the retrace: a wait that
// takes a press of its own or a key held anew starts from the keys held for it.
void let_go_all_seen(KeyboardState& keys) {
    keys.seen_at = 0;
    let_go_seen(keys, 1);
}

// A press taken from the buffer is read: its key is consumed with it. Latched, it stays held for
// the reads of this retrace that look at what the press meant (a command key, SHIFT with it) and
// is let go after; still down, its release lets it go at once instead of latching it.
void take_press(Machine& m, uint8_t scan) {
    KeyboardState& keys = m.keys;
    if (!keys.tracking) return;
    let_go_all_seen(keys);
    if (scan < 0x80) look_at(keys, scan / 8, static_cast<uint8_t>(1 << (scan % 8)), m.retraces.load());
}

}  // namespace

void look_at_keys(Machine& m, int first, int last) {
    KeyboardState& keys = m.keys;
    if (!keys.tracking) return;
    const uint64_t now = m.retraces.load();
    // Must come before the looks: look_at sets seen_at to now, which would make let_go_seen return
    // early and keep older taps held.
    let_go_seen(keys, now);
    for (int g = first; g <= last; ++g) look_at(keys, static_cast<size_t>(g), 0xFF, now);
}

// Looks at this key alone, so latched taps of other keys wait for their own reader.
void look_at_key(Machine& m, uint8_t scan) {
    KeyboardState& keys = m.keys;
    if (!keys.tracking || scan >= 0x80) return;
    const uint64_t now = m.retraces.load();
    let_go_seen(keys, now);
    look_at(keys, scan / 8, static_cast<uint8_t>(1 << (scan % 8)), now);
}

bool any_key_down(Machine& m) {
    poll_host(m);
    look_at_keys(m, 0, 13);
    return any_held_now(m);
}

bool key_held(Machine& m, int group, int bit) {
    wait_gdc_idle(m);
    poll_host(m);
    // The range test comes before the cast, which could otherwise wrap to another key. Group 7,
    // bit 5 becomes scan 61, which is 0x3D, cursor down.
    if (group >= 0 && group < kKeyGroups && bit >= 0 && bit <= 7) look_at_key(m, static_cast<uint8_t>(group * 8 + bit));
    return group_bit(m, group, bit);
}

// Does not poll, so the caller must have done so. With cursor down and cursor left both held the
// result is '4', the later entry; 0 means that no command key is held.
char command_code_of_held(Machine& m) {
    look_at_keys(m, 0, kKeyGroups - 1);
    char code = 0;
    for (const CommandKey& key : kCommandKeys)
        if (group_bit(m, key.group, key.bit)) code = key.code;
    return code;
}

char read_command_key(Machine& m) {
    // A tap whose press is gone from the buffer came before this wait: it must not join the
    // keys of the press the wait takes.
    if (m.keys.buffer.empty()) forget_taps(m);
    for (;;) {
        // read_key takes the press without looking at the held keys, so a key already released is
        // still latched for the next line. A press without a command, such as K, leads to another
        // wait.
        read_key(m);
        char code = command_code_of_held(m);
        if (code != 0) {
            flush_keys(m);
            return code;
        }
    }
}

// Waits at most 5 * n rounds for four clear reads in a row, and returns either way without saying
// which. With n = 2 the pauses add up to 190 ms; n of 0 or less returns at once.
void wait_release(Machine& m, int n) {
    for (int attempt = 0; attempt < 5 * n; ++attempt) {
        int clear = 0;
        while (clear < 4 && !any_key_down(m)) ++clear;
        if (clear == 4) return;
        wait_ms(m, 19);
    }
}

KeyPress read_key(Machine& m) {
    for (;;) {
        poll_host(m);
        if (m.keys.buffer.empty()) supply_escape_if_idle(m);
        if (!m.keys.buffer.empty()) {
            KeyPress press = m.keys.buffer.front();
            m.keys.buffer.pop_front();
            take_press(m, press.scan);
            return press;
        }
        wait_retrace(m);
    }
}

// Leaves the press in the queue, and neither looks at held keys nor supplies an ESC.
bool key_pressed(Machine& m) {
    poll_host(m);
    return !m.keys.buffer.empty();
}

void wait_key_down(Machine& m) {
    if (m.keys.tracking) let_go_all_seen(m.keys);  // a key read before this wait does not end it
    for (;;) {
        poll_host(m);
        look_at_keys(m, 0, 13);
        if (!any_held_now(m)) supply_escape_if_idle(m);
        if (any_held_now(m)) return;
        wait_retrace(m);
    }
}

bool escape_held_for_good(Machine& m) {
    KeyboardState& keys = m.keys;
    // Only sets the flag: ESC is already held, so no further press is queued here.
    if (!keys.escape_forced && is_held(m, kScanEsc) && nothing_more_to_come(m)) keys.escape_forced = true;
    return keys.escape_forced;
}

void press_key(Machine& m, uint8_t scan) {
    KeyboardState& keys = m.keys;
    if (scan >= 0x80) return;
    if (keys.escape_forced) return;  // after the forced ESC no other key comes in
    // The held bit mirrors the lock rather than the finger. Locks are neither latched nor queued.
    if (scan == kScanCaps || scan == kScanKana) {
        bool& lock = scan == kScanCaps ? keys.caps_locked : keys.kana_locked;
        lock = !lock;
        set_bit(m, scan, lock);
        return;
    }
    if (scan == kScanShift) keys.shift_down = true;
    set_bit(m, scan, true);
    const auto bit = static_cast<uint8_t>(1 << (scan % 8));
    keys.unseen[scan / 8] = static_cast<uint8_t>(keys.unseen[scan / 8] | bit);
    // Clears what an earlier tap of the same key left behind; otherwise letting that tap go would
    // also release this new press.
    keys.latched[scan / 8] = static_cast<uint8_t>(keys.latched[scan / 8] & ~bit);
    keys.seen[scan / 8] = static_cast<uint8_t>(keys.seen[scan / 8] & ~bit);
    keys.tracking = true;
    if (scan >= kScanShift) return;  // SHIFT, GRPH and CTRL put nothing in the buffer
    // The character is fixed at press time, so a later change of SHIFT or of a lock does not alter
    // queued presses.
    if (keys.buffer.size() < kBufferCapacity) keys.buffer.push_back(KeyPress{scan, typed_character(m, scan)});
}

void release_key(Machine& m, uint8_t scan) {
    KeyboardState& keys = m.keys;
    if (scan >= 0x80 || scan == kScanCaps || scan == kScanKana) return;  // locks stay until pressed again
    if (keys.escape_forced && scan == kScanEsc) return;
    // Cleared even if the held bit is latched below, so a quick SHIFT tap does not shift the next
    // character.
    if (scan == kScanShift) keys.shift_down = false;
    const auto bit = static_cast<uint8_t>(1 << (scan % 8));
    if (keys.unseen[scan / 8] & bit) {  // no read has looked at it yet: latched
        keys.unseen[scan / 8] = static_cast<uint8_t>(keys.unseen[scan / 8] & ~bit);
        keys.latched[scan / 8] = static_cast<uint8_t>(keys.latched[scan / 8] | bit);
        return;
    }
    set_bit(m, scan, false);
}

void release_all_keys(Machine& m) {
    KeyboardState& keys = m.keys;
    keys.unseen = {};  // let go at once, latched or not
    keys.latched = {};
    keys.seen = {};
    keys.tracking = false;
    // With unseen emptied, release_key clears the bits instead of latching them. Locks stay, as
    // does a forced ESC.
    for (int scan = 0; scan < 0x80; ++scan) release_key(m, static_cast<uint8_t>(scan));
    keys.shift_down = false;
}

void force_escape(Machine& m) {
    KeyboardState& keys = m.keys;
    if (keys.escape_forced) return;
    // The order matters: other keys go first, then ESC is pressed, and the flag comes last because
    // press_key ignores keys while it is set. Presses already queued are kept and read before the
    // ESC.
    release_all_keys(m);
    press_key(m, kScanEsc);
    keys.escape_forced = true;
}

// Does not count as a look, so testing a key here leaves its latch alone.
bool is_held(const Machine& m, uint8_t scan) { return scan < 0x80 && group_bit(m, scan / 8, scan % 8); }

// Ignores case: "kp7" gives 0x42. An unknown name gives nullopt rather than 0, because 0 is the
// scan code of ESC.
std::optional<uint8_t> scan_of_key_name(std::string_view name) {
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "ENTER") upper = "RETURN";
    if (upper == "HOMECLR" || upper == "CLR") upper = "HOME";
    if (upper == "ALT") upper = "GRPH";
    for (const KeyRow& row : kKeyRows)
        if (upper == row.name) return row.scan;
    return std::nullopt;
}

uint8_t typed_character(const Machine& m, uint8_t scan) {
    const KeyRow* row = row_of(scan);
    if (row == nullptr) return 0;
    const KeyboardState& keys = m.keys;
    bool shift = keys.shift_down;
    uint8_t c = keys.kana_locked ? (shift ? row->kana_shifted : row->kana) : (shift ? row->shifted : row->plain);
    // Flips the case, so CAPS with SHIFT gives a small letter. Kana mode ignores CAPS.
    if (!keys.kana_locked && keys.caps_locked && std::isalpha(c)) c = static_cast<uint8_t>(c ^ 0x20);
    // Starts from the plain letter, so it works in kana mode too: CTRL+C is 0x63 & 0x1F = 0x03.
    if (is_held(m, kScanCtrl) && std::isalpha(row->plain)) c = static_cast<uint8_t>(row->plain & 0x1F);
    return c;
}

// Gives the scan code and whether SHIFT is needed: '+' is 0x26 with SHIFT, '7' is 0x07 without.
// Kana characters are not looked up.
std::optional<std::pair<uint8_t, bool>> key_for_character(uint8_t c) {
    for (const KeyRow& row : kKeyRows) {
        if (row.scan >= 0x40) break;  // the main block types every character
        if (row.plain == c) return std::pair{row.scan, false};
        if (row.shifted == c) return std::pair{row.scan, true};
    }
    return std::nullopt;
}

}  // namespace k2
