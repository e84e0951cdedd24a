// The host's key events turned into the PC-9801's held keys, through the key map of
// host_keys.hpp: what both display backends (the window, the page) do with a key that went
// down or up. It remembers which PC-9801 key each host key went down as, so that its release
// lets go of that key even when a chord changed it meanwhile.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host/usb_keys.hpp"

namespace k2 {

struct Machine;

class HostKeyboard {
public:
    // A host key went down (repeat: the host's auto-repeat); left_alt: left Alt is held, which
    // makes 1 to 5 the vf keys. The full-screen key is the backend's and never comes here.
    void key_down(Machine& m, UsbKey key, bool repeat, bool left_alt);
    // A host key went up: its PC-9801 key is let go (a quick tap stays latched, keyboard.hpp).
    void key_up(Machine& m, UsbKey key);
    // The host's keys went elsewhere (focus lost): every key held here is let go, since its
    // release never comes.
    void release_all(Machine& m);

private:
    std::array<uint8_t, 512> held_as_{};  // the PC-9801 key each host key went down as, +1
};

}  // namespace k2
