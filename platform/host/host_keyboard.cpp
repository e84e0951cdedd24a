/*
 * Looks up a PC-9801 scan code for each host key and records it per key. Releases read that record
 * instead of the tables, so they don't depend on left Alt's state by then. Losing focus empties
 * the same record.
 */
#include "platform/host/host_keyboard.hpp"

#include "platform/host/host_keys.hpp"
#include "platform/machine/keyboard.hpp"

namespace k2 {

namespace {

constexpr uint8_t kNoKey = 0xFF;
constexpr uint8_t kGrph = 0x73, kCaps = 0x71, kKana = 0x72;

uint8_t mapped(UsbKey key, bool left_alt) {
    // Chords come first: with left Alt, digit1 gives 0x52, not 0x01; keys without a chord use the
    // plain table.
    if (left_alt)
        for (const HostKey& chord : kVfChords)
            if (chord.host == key) return chord.scan;
    for (const HostKey& k : kHostKeys)
        if (k.host == key) return k.scan;
    return kNoKey;
}

}  // namespace

void HostKeyboard::key_down(Machine& m, UsbKey key, bool repeat, bool left_alt) {
    const auto index = static_cast<size_t>(key);
    if (index >= held_as_.size()) return;
    const uint8_t scan = mapped(key, left_alt);
    if (scan == kNoKey) return;
    if (left_alt && scan != mapped(key, false)) release_key(m, kGrph);  // left Alt served as the chord's key, not GRPH
    if (repeat && (scan == kCaps || scan == kKana)) return;              // a held lock key toggles once
    // Stored plus one because Escape's scan code is 0x00 and zero means not held.
    held_as_[index] = static_cast<uint8_t>(scan + 1);
    press_key(m, scan);
}

void HostKeyboard::key_up(Machine& m, UsbKey key) {
    const auto index = static_cast<size_t>(key);
    if (index >= held_as_.size() || held_as_[index] == 0) return;
    release_key(m, static_cast<uint8_t>(held_as_[index] - 1));
    held_as_[index] = 0;
}

void HostKeyboard::release_all(Machine& m) {
    for (auto& as : held_as_)
        if (as != 0) {
            release_key(m, static_cast<uint8_t>(as - 1));
            as = 0;
        }
}

}  // namespace k2
