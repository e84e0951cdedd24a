// The vertical retrace (56.42 a second) and the waits built on it. The retrace handler
// inc_crtv_intr counts tick_count and tick_byte and plays the touch sound. Two clocks: the
// virtual one (default; no thread, every wait advances virtual retraces at once, so a run is
// deterministic and takes no wall time) and the real one (a thread on a monotonic deadline).
#pragma once

#include <cstdint>

#include "platform/host/backend.hpp"

namespace k2 {

inline constexpr int64_t kRetraceNs = 17'724'211;  // one retrace period: 1 s / 56.42

// The handler: counters, then the touch sound chosen by touch_sound (fatal for a bad value).
void inc_crtv_intr(Machine& m);
void install_retrace_handler(Machine& m);
void remove_retrace_handler(Machine& m);

void wait_retrace(Machine& m);                  // until the next retrace has begun
void wait_frames(Machine& m, int n);            // n retraces, emptying the key buffer after each
// flush_keys; then, unless fast_mode, up to n retraces, ending after the first one after which
// a key is held.
void wait_frames_or_key(Machine& m, int n);
void wait_ms(Machine& m, int ms);
// Waits until tick_byte >= n (the match's pace), going through the platform. Every match tick
// calls it; in fast mode (n = 0) it only polls.
void wait_for_tick_byte(Machine& m, int n);  // the waiting part, after the poll
inline void wait_tick_byte(Machine& m, int n) {
    poll_host(m);
    if (m.tick_byte.load() < n) wait_for_tick_byte(m, n);
}

// Switches to the real clock: a thread ticks the retraces from now on (on a host without
// threads, the paced clock).
void start_real_clock(Machine& m);
void stop_real_clock(Machine& m);  // back to the virtual clock, from the real or the paced one

// Switches to the paced clock: retraces at the real rate, counted by the program's own thread
// whenever it looks at the host (advance_paced_clock), and a wait sleeps on the host until the
// next is due. After a stall of more than 200 ms (a hidden tab) it goes on from now, one
// retrace late, as the retrace thread does: no burst of retraces.
void start_paced_clock(Machine& m);
// Counts the retraces that fell due since the last look (the handler runs for each).
void advance_paced_clock(Machine& m);

// Nanoseconds a wait of the virtual clock has let pass since the machine started.
int64_t virtual_time_ns(const Machine& m);

}  // namespace k2
