// The backend that shows the game on this host: the SDL window natively (KORVEL2_VIDEO=sdl), the
// page's canvas in the browser edition (KORVEL2_VIDEO=web). open_platform chooses it.
#pragma once

#include <memory>
#include <string>

#include "platform/host/picture_scale.hpp"

namespace k2 {

struct Machine;
class Backend;

// The KORVEL2_VIDEO value that asks for this host's display.
const char* display_video_name();
// Whether a display is there to open (a window system, a page).
bool display_available();
// Opens the display backend (null when it cannot be opened), scaling the picture as chosen
// (KORVEL2_SCALE, KORVEL2_ASPECT); it counts retraces on the real clock from then on.
std::shared_ptr<Backend> open_display_backend(Machine& m, const ScaleChoice& choice);
// Why no display could be opened, as one line for the standard error stream.
std::string no_display_note();

}  // namespace k2
