/*
 * Works out how large the picture is shown, where it goes and how its pixels are enlarged.
 * scale_choice turns the two setting texts into a choice, from which window_size and drawing_mode
 * take the window's size and the way to draw. picture_layout then places the picture in the real
 * output area, and its prescale factors are what prescale_picture expects. Nothing is kept between
 * calls; complaints are appended to the caller's `notes`.
 */
#include "platform/host/picture_scale.hpp"

#include <algorithm>
#include <cstdlib>

namespace k2 {

namespace {

// The monitor's shape: 4:3 over the picture's 640 columns, so 480 rows of square units.
constexpr int kMonitorHeight = kPictureWidth * 3 / 4;
static_assert(kMonitorHeight * 10 == kPictureHeight * 12, "a monitor pixel is 1.2 times as tall as wide");

// The smallest n with n * part >= whole, for positive numbers.
int ceil_div(int whole, int part) { return (whole + part - 1) / part; }

// The largest size of the shape within the area (truncated), at least 1 x 1.
PictureSize fit_within(PictureSize area, PictureSize shape) {
    // Width-bound when area.w / area.h <= shape.w / shape.h, in integers.
    if (static_cast<int64_t>(area.width) * shape.height <= static_cast<int64_t>(area.height) * shape.width)
        return {std::max(1, area.width), std::max(1, static_cast<int>(static_cast<int64_t>(area.width) * shape.height / shape.width))};
    // Height-bound: an area of 1920 x 1080 with the shape 640 x 400 gives 1080 * 640 / 400 = 1728
    // by 1080. The products are 64-bit so that large areas cannot overflow an int.
    return {std::max(1, static_cast<int>(static_cast<int64_t>(area.height) * shape.width / shape.height)), std::max(1, area.height)};
}

// The largest whole n whose n times the shape fits the area; 0 when not even 1 does.
int largest_whole(PictureSize area, PictureSize shape) {
    // The tighter axis decides: 1920 x 1080 over 640 x 400 gives min(3, 2) = 2. A negative area is
    // raised to 0.
    return std::clamp(std::min(area.width / shape.width, area.height / shape.height), 0, kMaxWholeScale);
}

}  // namespace

ScaleChoice scale_choice(std::string_view scale, std::string_view aspect, std::string& notes) {
    ScaleChoice choice;
    const std::string scale_text(scale);
    if (scale_text == "fit") {
        choice.kind = ScaleChoice::Kind::fit;
    } else if (!scale_text.empty()) {
        char* end = nullptr;
        const long n = std::strtol(scale_text.c_str(), &end, 10);
        // Text after the number, as in "2.5", is refused, and so is an overflow, which strtol
        // returns as a value out of range. The kind then stays automatic.
        if (*end == '\0' && n >= 1 && n <= kMaxWholeScale) {
            choice.kind = ScaleChoice::Kind::whole;
            choice.whole = static_cast<int>(n);
        } else {
            notes += "korvel2: KORVEL2_SCALE=" + scale_text + ": not fit nor a whole scale from 1 to " +
                     std::to_string(kMaxWholeScale) + "; the default is taken\n";
        }
    }
    if (aspect == "4:3") {
        choice.monitor_shape = true;
    } else if (!aspect.empty() && aspect != "16:10") {
        notes += "korvel2: KORVEL2_ASPECT=" + std::string(aspect) + ": not 4:3 nor 16:10; the picture keeps its own shape\n";
    }
    return choice;
}

ScaleMode drawing_mode(const ScaleChoice& choice, bool full_screen) {
    switch (choice.kind) {
        case ScaleChoice::Kind::whole: return ScaleMode::whole;
        case ScaleChoice::Kind::fit: return ScaleMode::fit;
        case ScaleChoice::Kind::automatic: break;
    }
    return full_screen ? ScaleMode::fit : ScaleMode::whole;
}

PictureSize picture_shape(bool monitor_shape) { return {kPictureWidth, monitor_shape ? kMonitorHeight : kPictureHeight}; }

PictureSize window_size(const ScaleChoice& choice, PictureSize room, std::string& notes) {
    const PictureSize shape = picture_shape(choice.monitor_shape);
    if (choice.kind == ScaleChoice::Kind::fit) {
        const PictureSize fitted = fit_within(room, shape);
        // The window does not go below scale 1, even if the room is smaller: 600 x 380 fits 600 x
        // 375, which is raised to 640 x 400.
        return {std::max(fitted.width, kPictureWidth), std::max(fitted.height, shape.height)};
    }
    const int fits = std::max(1, largest_whole(room, shape));
    int n = fits;
    if (choice.kind == ScaleChoice::Kind::whole) {
        n = choice.whole;
        // A smaller scale than the room allows is kept as asked. Scale 3 in a room of 1900 x 1000
        // needs 1920 x 1200, so it drops to 2.
        if (n > fits) {
            notes += "korvel2: KORVEL2_SCALE=" + std::to_string(n) + ": a window of " + std::to_string(n * shape.width) + " x " +
                     std::to_string(n * shape.height) + " does not fit the screen's " + std::to_string(room.width) + " x " +
                     std::to_string(room.height) + "; scale " + std::to_string(fits) + " is taken\n";
            n = fits;
        }
    }
    return {n * shape.width, n * shape.height};
}

PictureLayout picture_layout(PictureSize area, ScaleMode mode, bool monitor_shape) {
    const PictureSize shape = picture_shape(monitor_shape);
    PictureSize size;
    if (mode == ScaleMode::whole) {
        const int n = std::max(1, largest_whole(area, shape));
        size = {n * shape.width, n * shape.height};
    } else {
        size = fit_within(area, shape);
        size = {std::max(size.width, kPictureWidth), std::max(size.height, shape.height)};
    }
    PictureLayout layout;
    // The offsets turn negative when the area is smaller than the picture: 600 x 380 gives -20,
    // -10, so the edges are cut evenly.
    layout.target = {(area.width - size.width) / 2, (area.height - size.height) / 2, size.width, size.height};
    // A target of 1728 x 1080 gets 3 copies on both axes, 1920 x 1200, and a smooth step down. The
    // axes can differ: at whole scale 2 the monitor's shape is 1280 x 960, made from 2 by 3
    // copies, so whole mode can need the smooth step too.
    layout.prescale_x = std::clamp(ceil_div(size.width, kPictureWidth), 1, kMaxWholeScale);
    layout.prescale_y = std::clamp(ceil_div(size.height, kPictureHeight), 1, kMaxWholeScale);
    layout.smooth = layout.prescale_x * kPictureWidth != size.width || layout.prescale_y * kPictureHeight != size.height;
    return layout;
}

// `frame` must hold 640 x 400 pixels and be a different vector from `out`. Passing the same `out`
// again at an unchanged scale reuses its memory.
void prescale_picture(const std::vector<uint32_t>& frame, int scale_x, int scale_y, std::vector<uint32_t>& out) {
    const size_t width = static_cast<size_t>(kPictureWidth * scale_x);
    out.resize(width * static_cast<size_t>(kPictureHeight * scale_y));
    uint32_t* row = out.data();
    for (int y = 0; y < kPictureHeight; ++y) {
        const uint32_t* source = frame.data() + static_cast<size_t>(y) * kPictureWidth;
        uint32_t* write = row;
        for (int x = 0; x < kPictureWidth; ++x)
            write = std::fill_n(write, scale_x, source[x]);
        // The first output row is finished by now and serves as the source of the other scale_y -
        // 1; at scale_y 1 nothing is copied.
        for (int copy = 1; copy < scale_y; ++copy) std::copy(row, row + width, row + static_cast<size_t>(copy) * width);
        row += width * static_cast<size_t>(scale_y);
    }
}

}  // namespace k2
