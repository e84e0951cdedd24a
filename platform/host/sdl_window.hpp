// What the window backend offers beyond Backend: reading back what the window shows (tests
// compare it with the composed frame).
#pragma once

#include <memory>

#include "platform/host/frame.hpp"
#include "platform/host/picture_scale.hpp"

namespace k2 {

struct Machine;
class Backend;

class SdlWindow {
public:
    virtual ~SdlWindow() = default;
    // The window's pixels as last presented (0xRRGGBB), with its size.
    virtual bool read_window(Frame& pixels, int& width, int& height) = 0;
    virtual void set_window_size(int width, int height) = 0;
    virtual bool has_audio() const = 0;  // an audio device is open
};

// Opens the window backend (null when no window can be opened), sized for the screen's usable
// area as the choice says (platform/host/picture_scale.hpp), centred there.
std::shared_ptr<Backend> make_sdl_backend(Machine& m, const ScaleChoice& choice = {});
// The window of the machine's backend, or null when it has none.
SdlWindow* sdl_window_of(Machine& m);

}  // namespace k2
