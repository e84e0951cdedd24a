/*
 * Checks the arithmetic that turns a 640 x 400 picture into a window and a drawn rectangle. The
 * tests follow the path of a setting: two texts are parsed into a ScaleChoice, the choice gives a
 * drawing mode and a window size, and mode and area together give a PictureLayout with its
 * prescale factors. Each stage is called directly with literal values, so the tests share no state
 * and open no window. Rejected or clamped settings show as text in a notes string that starts
 * empty for each case.
 */
#include "platform/host/picture_scale.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using k2::PictureLayout;
using k2::PictureRect;
using k2::PictureSize;
using k2::ScaleChoice;
using k2::ScaleMode;

TEST(PictureScale, TheVariablesChooseTheScaleAndTheShape) {
    struct Case {
        const char* scale;
        const char* aspect;
        ScaleChoice::Kind kind;
        int whole;
        bool monitor;
        bool noted;
    };
    // Whole scales run from 1 to 16, and the match is exact: "2x" and "FIT" are turned down. A
    // rejected text falls back to the automatic scale or the default shape and leaves a note,
    // while an empty text means the same defaults without one.
    const Case cases[] = {
        {"", "", ScaleChoice::Kind::automatic, 0, false, false},
        {"fit", "", ScaleChoice::Kind::fit, 0, false, false},
        {"1", "4:3", ScaleChoice::Kind::whole, 1, true, false},
        {"16", "16:10", ScaleChoice::Kind::whole, 16, false, false},
        {"17", "", ScaleChoice::Kind::automatic, 0, false, true},
        {"0", "", ScaleChoice::Kind::automatic, 0, false, true},
        {"2x", "", ScaleChoice::Kind::automatic, 0, false, true},
        {"FIT", "", ScaleChoice::Kind::automatic, 0, false, true},
        {"", "4/3", ScaleChoice::Kind::automatic, 0, false, true},
    };
    for (const Case& c : cases) {
        std::string notes;
        const ScaleChoice choice = k2::scale_choice(c.scale, c.aspect, notes);
        EXPECT_EQ(choice.kind, c.kind) << c.scale;
        EXPECT_EQ(choice.whole, c.whole) << c.scale;
        EXPECT_EQ(choice.monitor_shape, c.monitor) << c.aspect;
        EXPECT_EQ(!notes.empty(), c.noted) << c.scale << " " << c.aspect << ": " << notes;
        if (c.noted) {
            // The first line break must also be the last character, which rules out both a second
            // line and a missing line end.
            EXPECT_EQ(notes.find('\n'), notes.size() - 1) << "one line: " << notes;
        }
    }
    // The flag decides only for the automatic choice, whole when false and fit when true. An
    // explicit whole or fit overrides it, as the two lines with the opposite flag show.
    EXPECT_EQ(k2::drawing_mode({}, false), ScaleMode::whole);
    EXPECT_EQ(k2::drawing_mode({}, true), ScaleMode::fit);
    EXPECT_EQ(k2::drawing_mode({.kind = ScaleChoice::Kind::whole, .whole = 2}, true), ScaleMode::whole);
    EXPECT_EQ(k2::drawing_mode({.kind = ScaleChoice::Kind::fit}, false), ScaleMode::fit);
}

// The window for the room a screen leaves it (the usable area less the frame).
TEST(PictureScale, TheWindowFitsItsRoomAndAWholeScaleTooLargeIsClamped) {
    struct Case {
        const char* screen;
        ScaleChoice choice;
        PictureSize room;
        PictureSize window;
        bool clamped;
    };
    const ScaleChoice automatic{}, fit{.kind = ScaleChoice::Kind::fit};
    // The automatic scale is the smaller of the two whole quotients: a room of 1920 x 1020 gives
    // 1920 / 640 = 3 and 1020 / 400 = 2, so 1280 x 800. It never drops below 1, even in a room of
    // 600 x 380. The 4:3 shape counts the picture as 480 high, so fit in 1366 x 700 is 700 * 640 /
    // 480 = 933 wide, rounded down.
    const Case cases[] = {
        {"1366 x 768 laptop", automatic, {1366, 700}, {640, 400}, false},
        {"1920 x 1080", automatic, {1920, 1020}, {1280, 800}, false},
        {"2560 x 1440", automatic, {2560, 1380}, {1920, 1200}, false},
        {"a screen smaller than the picture", automatic, {600, 380}, {640, 400}, false},
        {"1366 x 768 with scale 2", {.kind = ScaleChoice::Kind::whole, .whole = 2}, {1366, 700}, {640, 400}, true},
        {"1920 x 1080 with scale 2", {.kind = ScaleChoice::Kind::whole, .whole = 2}, {1920, 1020}, {1280, 800}, false},
        {"1920 x 1080 with scale 1", {.kind = ScaleChoice::Kind::whole, .whole = 1}, {1920, 1020}, {640, 400}, false},
        {"1366 x 768 fit: height-bound", fit, {1366, 700}, {1120, 700}, false},
        {"a tall room fit: width-bound", fit, {800, 1000}, {800, 500}, false},
        {"1920 x 1080, 4:3", {.monitor_shape = true}, {1920, 1020}, {1280, 960}, false},
        {"1366 x 768, 4:3 fit", {.kind = ScaleChoice::Kind::fit, .monitor_shape = true}, {1366, 700}, {933, 700}, false},
    };
    for (const Case& c : cases) {
        std::string notes;
        EXPECT_EQ(k2::window_size(c.choice, c.room, notes), c.window) << c.screen;
        EXPECT_EQ(!notes.empty(), c.clamped) << c.screen << ": " << notes;
    }
    std::string notes;
    k2::window_size({.kind = ScaleChoice::Kind::whole, .whole = 2}, {1366, 700}, notes);
    EXPECT_EQ(notes, "korvel2: KORVEL2_SCALE=2: a window of 1280 x 800 does not fit the screen's 1366 x 700; scale 1 is taken\n");
}

TEST(PictureScale, TheLayoutKeepsTheShapeAndPrescalesByTheSmallestWholeScaleAtLeastAsLarge) {
    struct Case {
        const char* area_name;
        PictureSize area;
        ScaleMode mode;
        bool monitor;
        PictureRect target;
        int prescale_x, prescale_y;
        bool smooth;
    };
    // The target is centred: 768 high gives 768 * 640 / 400 = 1228 wide, and (1366 - 1228) / 2 =
    // 69 is left at the side. A window of 500 x 300 keeps scale 1, so the offsets turn negative,
    // (500 - 640) / 2 = -70. The prescale is rounded up per axis, 1080 / 400 = 2.7 becoming 3, and
    // smoothing is off where both axes come out exact, as with 3200 / 640 = 5 and 2400 / 400 = 6.
    const Case cases[] = {
        {"1366 x 768 full screen, fit", {1366, 768}, ScaleMode::fit, false, {69, 0, 1228, 768}, 2, 2, true},
        {"1366 x 768 full screen, whole", {1366, 768}, ScaleMode::whole, false, {363, 184, 640, 400}, 1, 1, false},
        {"1920 x 1080, fit", {1920, 1080}, ScaleMode::fit, false, {96, 0, 1728, 1080}, 3, 3, true},
        {"1024 x 768, fit: width-bound", {1024, 768}, ScaleMode::fit, false, {0, 64, 1024, 640}, 2, 2, true},
        {"1280 x 800, fit: exactly twice", {1280, 800}, ScaleMode::fit, false, {0, 0, 1280, 800}, 2, 2, false},
        {"1366 x 768, 4:3 fit", {1366, 768}, ScaleMode::fit, true, {171, 0, 1024, 768}, 2, 2, true},
        {"3200 x 2400, 4:3 whole: five times is exact", {3200, 2400}, ScaleMode::whole, true, {0, 0, 3200, 2400}, 5, 6, false},
        {"a window smaller than the picture", {500, 300}, ScaleMode::fit, false, {-70, -50, 640, 400}, 1, 1, false},
    };
    for (const Case& c : cases) {
        const PictureLayout layout = k2::picture_layout(c.area, c.mode, c.monitor);
        EXPECT_EQ(layout.target, c.target) << c.area_name;
        EXPECT_EQ(layout.prescale_x, c.prescale_x) << c.area_name;
        EXPECT_EQ(layout.prescale_y, c.prescale_y) << c.area_name;
        EXPECT_EQ(layout.smooth, c.smooth) << c.area_name;
        if (c.mode == ScaleMode::fit && c.area.height >= 400) {  // the shape within a pixel of rounding
            const int shape_height = c.monitor ? 480 : 400;
            // Multiplying crosswise avoids fractions. One pixel of height is worth 640 here: 1228
            // x 768 gives 491200 - 491520 = -320, which is within the limit.
            EXPECT_LE(std::abs(layout.target.width * shape_height - layout.target.height * 640), 640) << c.area_name;
        }
    }
}

TEST(PictureScale, ThePrescaleCopiesEveryPixelIntoItsBlock) {
    std::vector<uint32_t> frame(640 * 400);
    // The multiplier is odd, so the products stay distinct in 32 bits and no two pixels of the
    // frame are equal. A pixel copied from the wrong place therefore cannot pass by chance.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
    std::vector<uint32_t> out;
    k2::prescale_picture(frame, 3, 2, out);
    // This must stop the test on a mismatch, because the loops below index up to 799 * 1920 +
    // 1919, the last element of a buffer of this size.
    ASSERT_EQ(out.size(), 1920u * 800u);
    for (int y : {0, 1, 399})
        for (int x : {0, 5, 639})
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    EXPECT_EQ(out[static_cast<size_t>((y * 2 + dy) * 1920 + x * 3 + dx)], frame[static_cast<size_t>(y * 640 + x)]) << x << "," << y;
}

}  // namespace
