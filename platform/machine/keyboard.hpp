// The keyboard: held keys by PC-9801 key group (bit k mod 8 of group k / 8 for scan code k),
// the CAPS and KANA locks (their bits held while locked), the buffer of presses, the
// command-key table of the menus, and the waits on keys.
//
// Every wait for a key goes through here. When such a wait finds nothing more to come (the key
// script has run out, or the run is headless without a script), ESC is pressed and held from
// then on, so every screen ends through its own exit paths and a headless run never hangs.
// SIGINT, SIGTERM and closing the window do the same. Do not spin on any_key_down yourself to
// wait for a key: call wait_key_down or read_key.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/host/backend.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/machine.hpp"

namespace k2 {

// --- Operations of the game ----------------------------------------------------------------

void clear_key_buffer(Machine& m);
// Empties the key buffer. Every tick of a match flushes, nearly always an empty buffer.
inline void flush_keys(Machine& m) {
    wait_gdc_idle(m);
    poll_host(m);
    if (!m.keys.buffer.empty()) clear_key_buffer(m);
}
// A read of the held keys of groups first to last looks at them (see KeyboardState: the latch).
// Every read below calls it; a screen that reads key_state or the held keys itself calls it first.
void look_at_keys(Machine& m, int first, int last);
void look_at_key(Machine& m, uint8_t scan);
// Lets go at once the keys held only by the latch: a wait that starts afresh (after emptying the
// key buffer) takes no tap that came before it.
void forget_taps(Machine& m);

bool any_key_down(Machine& m);                 // a key of groups 0-13 held now
bool key_held(Machine& m, int group, int bit);
// Groups 0-14 of key_state as two 8-byte words that overlap at group 7: read_key_groups writes
// them so, and any_group_held reads them so (a load across two stores just made waits for
// both). A match tick runs both once; MatchTickPlatformCalls and StepTwoIdlePrograms measure it.
static_assert(kKeyGroups == 15, "groups 0-14 make two overlapping words");
inline constexpr int kHighWordGroup = 7;

// Whether a key of groups 0-14 is held in key_state (as the last read_key_groups left it).
inline bool any_group_held(const Machine& m) {
    uint64_t low = 0, high = 0;
    std::memcpy(&low, m.key_state.data(), 8);
    std::memcpy(&high, m.key_state.data() + kHighWordGroup, 8);
    return (low | high) != 0;
}

// key_state = groups 0-14 now; flush_keys. Whether a key of them is held. Every match tick
// reads the keys once.
inline bool read_key_groups(Machine& m) {
    const bool serving = host_needs_poll(m);
    if (serving) serve_host(m);
    if (m.keys.tracking) look_at_keys(m, 0, kKeyGroups - 1);
    uint64_t low = 0, high = 0;
    std::memcpy(&low, m.keys.held.data(), 8);
    std::memcpy(&high, m.keys.held.data() + kHighWordGroup, 8);
    std::memcpy(m.key_state.data(), &low, 8);
    std::memcpy(m.key_state.data() + kHighWordGroup, &high, 8);
    // flush_keys. When the poll above had nothing to do, only the copy ran since: its poll can
    // find only what came from outside the program's thread meanwhile.
    wait_gdc_idle(m);
    if (serving || host_event_came(m)) serve_host(m);
    if (!m.keys.buffer.empty()) clear_key_buffer(m);
    return (low | high) != 0;
}

char read_command_key(Machine& m);             // waits; the command code of the held keys
// Waits until no key is held: four false readings in a row; after a true one waits 19 ms and
// tries again, at most 5n times.
void wait_release(Machine& m, int n);

// Waits for the next press in the buffer and takes it.
KeyPress read_key(Machine& m);
// Whether a press waits in the buffer (it stays there).
bool key_pressed(Machine& m);
// Waits until a key of groups 0-13 is held.
void wait_key_down(Machine& m);
// Whether ESC is held and will never be let go: held for good by the platform (a signal, the
// window closed, a key wait after the key script ran out), or left held by a key script that has
// run out, which from then on counts the same. A wait for ESC to be released ends on it.
bool escape_held_for_good(Machine& m);

// The command code of the keys held now by the command-key table (the last held entry wins),
// or 0 when none of its keys is held. A read of every key.
char command_code_of_held(Machine& m);

// --- Host side: backends and the key script -----------------------------------------------

void press_key(Machine& m, uint8_t scan);      // held; a press with its character buffered
void release_key(Machine& m, uint8_t scan);
void release_all_keys(Machine& m);
void force_escape(Machine& m);                 // ESC pressed and held for good
bool is_held(const Machine& m, uint8_t scan);

// Scan code of a key name of key scripts ("RETURN", "KP8", "F5", "A", ...), any case.
std::optional<uint8_t> scan_of_key_name(std::string_view name);
// The character the key types now (shift, locks), 0 for none.
uint8_t typed_character(const Machine& m, uint8_t scan);
// The key (and whether SHIFT is needed) that types the ASCII character c unshifted by locks.
std::optional<std::pair<uint8_t, bool>> key_for_character(uint8_t c);

}  // namespace k2
