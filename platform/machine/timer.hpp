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
void inc_crtv_intr(Context& ctx);
void install_retrace_handler(Context& ctx);
void remove_retrace_handler(Context& ctx);

void wait_retrace(Context& ctx);                  // until the next retrace has begun
void wait_frames(Context& ctx, int n);            // n retraces, emptying the key buffer after each
// flush_keys; then, unless fast_mode, up to n retraces, ending after the first one after which
// a key is held.
void wait_frames_or_key(Context& ctx, int n);
void wait_ms(Context& ctx, int ms);
// Waits until tick_byte >= n (the match's pace), going through the platform. Every match tick
// calls it; in fast mode (n = 0) it only polls.
void wait_for_tick_byte(Context& ctx, int n);  // the waiting part, after the poll
inline void wait_tick_byte(Context& ctx, int n) {
    poll_host(ctx);
    if (ctx.machine.tick_byte.load() < n) wait_for_tick_byte(ctx, n);
}

// Switches to the real clock: a thread ticks the retraces from now on.
void start_real_clock(Context& ctx);
void stop_real_clock(Context& ctx);

// Nanoseconds a wait of the virtual clock has let pass since the machine started.
int64_t virtual_time_ns(const Context& ctx);

}  // namespace k2
