// Sleeping on the host's clock, for the clocks that run on the program's own thread. Natively
// the thread sleeps; in the browser edition the module yields to the page (Asyncify), which
// runs its events meanwhile and holds the sleep while the tab is hidden.
#pragma once

#include <cstdint>

namespace k2 {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHostThreads = false;  // the browser edition: one thread, no retrace thread
#else
inline constexpr bool kHostThreads = true;
#endif

// Sleeps about ns nanoseconds (at least one host tick in the browser).
void host_sleep(int64_t ns);

}  // namespace k2
