/*
 * Finds out from the environment whether a window system is there, opens the SDL window on it with
 * the real clock, and words the note for when that fails.
 */
#include <cstdlib>
#include <string>

#include "platform/host/display_backend.hpp"
#include "platform/host/sdl_window.hpp"
#include "platform/machine/timer.hpp"

namespace k2 {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

const char* display_video_name() { return "sdl"; }

bool display_available() { return !env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty(); }

std::shared_ptr<Backend> open_display_backend(Machine& m, const ScaleChoice& choice) {
    std::shared_ptr<Backend> backend = make_sdl_backend(m, choice);
    // Started only once the window is open, so a failed open returns null without this clock
    // running.
    if (backend) start_real_clock(m);
    return backend;
}

std::string no_display_note() {
    const bool display = display_available();
    // DISPLAY wins when both are set: with DISPLAY=:0 the note says "on the display :0".
    return "korvel2: no window could be opened" +
           (display ? " on the display " + env(env("DISPLAY").empty() ? "WAYLAND_DISPLAY" : "DISPLAY")
                    : std::string(" (no display is set)")) +
           ": running headless, nothing shown; a window needs a working display (DISPLAY), "
           "KORVEL2_VIDEO=none runs headless without this note\n";
}

}  // namespace k2
