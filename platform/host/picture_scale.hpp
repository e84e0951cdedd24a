// How the 640 x 400 picture is laid on a host's display: the window's size, and where in an
// output area (a window, a full screen, a canvas) the picture goes and how it is scaled there.
// Host-independent: the window backend and the browser's canvas both take their sizes from here.
//
// Two ways to scale (KORVEL2_SCALE):
//   whole  every picture pixel becomes n x n output pixels (sharp at any size; black bars);
//   fit    the largest size that keeps the picture's shape: a sharp scaler makes it, a whole
//          scale up by pixel copies (the prescale), then one smooth step to the final size, so
//          an edge is blurred over at most one output pixel.
// The shape (KORVEL2_ASPECT): the picture's own 16:10 (square pixels), or 4:3, the PC-9801
// monitor's, where a pixel is 1.2 times as tall as wide (640 x 480 in square units).
// All sizes are in output pixels; every division truncates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace k2 {

inline constexpr int kPictureWidth = 640, kPictureHeight = 400;
inline constexpr int kMaxWholeScale = 16;

enum class ScaleMode { whole, fit };

// What KORVEL2_SCALE and KORVEL2_ASPECT ask for.
struct ScaleChoice {
    enum class Kind { automatic, whole, fit };
    Kind kind = Kind::automatic;  // automatic: whole in a window, fit in full screen
    int whole = 0;                // the window's whole scale with Kind::whole, 1 to kMaxWholeScale
    bool monitor_shape = false;   // KORVEL2_ASPECT=4:3
};

struct PictureSize {
    int width = 0, height = 0;
    bool operator==(const PictureSize&) const = default;
};

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The values of KORVEL2_SCALE ("", a whole number 1-16, "fit") and KORVEL2_ASPECT ("", "16:10",
// "4:3"). A value it does not know is left at its default, with one line on `notes` that says so.
ScaleChoice scale_choice(std::string_view scale, std::string_view aspect, std::string& notes);

// The way the picture is drawn: whole or fit, as asked, or by the place with automatic.
ScaleMode drawing_mode(const ScaleChoice& choice, bool full_screen);

// The picture's shape at scale 1: 640 x 400, or 640 x 480 with the monitor's shape.
PictureSize picture_shape(bool monitor_shape);

// The window's inner size for the room a screen leaves it (its usable area less the window
// manager's frame): whole n times the shape, by default the largest n that fits (at least 1);
// with fit the largest size of the picture's shape that fits. A whole scale asked for that does
// not fit is clamped to the largest that does, with one line on `notes`.
PictureSize window_size(const ScaleChoice& choice, PictureSize room, std::string& notes);

// Where the picture goes in an output area, and how it is made.
struct PictureLayout {
    PictureRect target;    // centred in the area; at least the picture at scale 1 wide and high
    int prescale_x = 1;    // the whole scale up by copies, per axis, before the smooth step
    int prescale_y = 1;
    bool smooth = false;   // the prescaled picture differs in size from the target: one smooth step
};

// The layout in an output area. whole: the largest whole scale n that fits (at least 1), the
// target n times the shape; fit: the largest target of the shape that fits. The prescale is the
// smallest whole scale at least as large as the target on each axis, so the smooth step only
// ever shrinks.
PictureLayout picture_layout(PictureSize area, ScaleMode mode, bool monitor_shape);

// The frame (kPictureWidth x kPictureHeight pixels, row by row) scaled up by pixel copies, into
// `out` (640 scale_x x 400 scale_y pixels).
void prescale_picture(const std::vector<uint32_t>& frame, int scale_x, int scale_y, std::vector<uint32_t>& out);

}  // namespace k2
