#include <emscripten.h>

#include "platform/host/host_sleep.hpp"

namespace k2 {

namespace {

// Yields to the page for `ms` milliseconds; while the tab is hidden the sleep lasts until it
// shows again (the page's korvel2Sleep), so a hidden game pauses. The Node edition, linked
// without Asyncify, blocks its thread instead (module_node.js's korvel2BlockingSleep).
EM_JS(void, k2_web_sleep, (int ms), {
    if (Module.korvel2BlockingSleep) return Module.korvel2BlockingSleep(ms);
    Asyncify.handleSleep(function(wake) {
        if (Module.korvel2Sleep) Module.korvel2Sleep(ms, wake);
        else setTimeout(wake, ms);
    });
});

}  // namespace

void host_sleep(int64_t ns) { k2_web_sleep(static_cast<int>((ns + 999'999) / 1'000'000)); }

}  // namespace k2
