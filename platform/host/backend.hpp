// The host side of the machine. A fresh machine needs no set-up: it runs headless with the
// virtual clock and no key script (every key wait then gets ESC at once, see keyboard.hpp), and
// install_retrace_handler(m) makes the retraces count. The program calls open_platform once
// at start-up, which reads the environment:
//   KORVEL2_VIDEO  sdl: a window with keyboard and sound, real clock (default with a display);
//                  none: headless, virtual clock (default without a display)
//   KORVEL2_CLOCK  real: the real clock headless too
//   KORVEL2_KEYS   a key script (a file, or - for standard input) obeyed by either backend
//   KORVEL2_SCALE  the window's whole scale (default: the largest that fits the screen)
//   KORVEL2_SOUND  a WAV file that records what the beeper plays, written at the end
// and close_platform at the end. SIGINT and SIGTERM count as ESC held from then on.
#pragma once

#include <atomic>
#include <memory>

#include "platform/machine/machine.hpp"

namespace k2 {

class Backend {
public:
    virtual ~Backend() = default;
    // Takes the host's events: keys into the machine, a closed window as ESC held.
    virtual void pump(Machine& m) = 0;
    // Shows the composed frame of the machine as it is now.
    virtual void present(Machine& m) = 0;
    // Whether someone can press keys (a window); headless, a key wait with no script gets ESC.
    virtual bool interactive() const = 0;
};

void open_platform(Machine& m);
void close_platform(Machine& m);

// Every wait and poll of the machine calls poll_host: host events, the key script, signals, a
// fault of the retrace thread, and the frame presented once per retrace. A match tick polls
// several times, so the test whether there is anything to do is inline and only loads; the
// work itself is serve_host.
void serve_host(Machine& m);

// Whether something came from outside the program's thread since the last poll: a fault of the
// retrace thread, or a stop signal.
inline bool host_event_came(const Machine& m) {
    return m.handler_fault.load(std::memory_order_relaxed) ||
           m.stop_signals->load(std::memory_order_relaxed) != m.stop_signals_checked;
}

// False only when serving the host would change nothing: no window, no key script, touch_sound
// as the clock thread has it, and nothing came from outside.
inline bool host_needs_poll(const Machine& m) {
    return m.backend != nullptr || m.script != nullptr || m.handler_touch_sound.load(std::memory_order_relaxed) != *m.touch_sound ||
           host_event_came(m);
}

inline void poll_host(Machine& m) {
    if (host_needs_poll(m)) [[unlikely]]
        serve_host(m);
}

// Whether a key wait can expect nothing more (script run out, or headless without a script).
bool nothing_more_to_come(const Machine& m);

// Forgets the SIGINTs that came so far. install_retrace_handler calls it: a Ctrl-C typed into a
// child program (the shell, the editor) on the shared terminal is the child's. SIGTERM stays.
void forget_interrupts(Machine& m);

// A fault the retrace thread met, raised on the program's own thread.
void raise_handler_fault(Machine& m);

}  // namespace k2
