// The program's window fits the screen: under a virtual X server (Xvfb) with a window manager
// (openbox) of several sizes, the whole window, frame included, is on the screen, as xwininfo
// and xprop (x11-utils) report it. Skipped, with the reason, where one of them is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_game.hpp"
#include "tests/support/x_display.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using k2test::Child;
using k2test::output_of;
using k2test::wait_for_manager;

int number_after(const std::string& text, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(label + R"(\s*(-?\d+))"))) return -1;
    return std::stoi(m[1]);
}

struct Placed {
    int x, y, width, height;          // the client area, in screen pixels
    int left, right, top, bottom;     // the window manager's frame around it
};

// Where the window named KORVEL II is, once it has stayed in place for 1.5 s (it is shown at
// 640 x 400 until the window manager has framed it, then fitted).
std::optional<Placed> find_window(const std::string& display) {
    const std::string xwininfo = "DISPLAY=" + display + " xwininfo -name 'KORVEL II'";
    std::optional<Placed> last;
    int same = 0;
    for (int i = 0; i < 600; ++i) {  // a sanitizer build on a busy machine starts slowly
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string info = output_of(xwininfo);
        if (info.find("Absolute upper-left X") == std::string::npos) continue;
        const std::string frame = output_of("DISPLAY=" + display + " xprop -name 'KORVEL II' _NET_FRAME_EXTENTS");
        std::smatch m;
        Placed p{number_after(info, "Absolute upper-left X:"), number_after(info, "Absolute upper-left Y:"),
                 number_after(info, "Width:"), number_after(info, "Height:"), 0, 0, 0, 0};
        if (std::regex_search(frame, m, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))")))
            p = {p.x, p.y, p.width, p.height, std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
        const bool unchanged = last && last->x == p.x && last->y == p.y && last->width == p.width && last->height == p.height &&
                               p.top > 0;
        same = unchanged ? same + 1 : 0;
        last = p;
        if (same >= 30) return p;
    }
    return last;
}

struct Screen {
    const char* name;
    int width, height;
    int least_scale;  // the window opens at this scale or more
    int most_scale;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class WindowFit : public testing::TestWithParam<Screen> {};

TEST_P(WindowFit, TheWholeWindowIsOnTheScreenAtTheLargestScaleThatFits) {
    if (const std::string missing = k2test::missing_x_tool(); !missing.empty()) GTEST_SKIP() << missing;
    const Screen& c = GetParam();
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height) + "x24";
    // The game measures the usable area when its window opens: the frame must be known then.
    const k2test::ManagedDisplay screen(size);
    if (!screen.why_not().empty()) GTEST_SKIP() << screen.why_not();
    const std::string& display = screen.display();
    const k2test::GameProcess game({.environment = {"DISPLAY=" + display, "KORVEL2_VIDEO=sdl", "SDL_AUDIODRIVER=dummy"}});
    const std::optional<Placed> p = find_window(display);
    ASSERT_TRUE(p.has_value()) << size << ": no window appeared";
    const int scale = p->width / 640;
    EXPECT_EQ(p->width % 640, 0) << size;
    EXPECT_EQ(p->height, 400 * scale) << size;
    EXPECT_GE(scale, c.least_scale) << size;
    EXPECT_LE(scale, c.most_scale) << size;
    EXPECT_GT(p->top, 0) << size << ": the window manager framed the window";
    EXPECT_GE(p->x - p->left, 0) << size;
    EXPECT_GE(p->y - p->top, 0) << size;
    EXPECT_LE(p->x + p->width + p->right, c.width) << size;
    EXPECT_LE(p->y + p->height + p->bottom, c.height) << size;
}

const Screen kScreens[] = {
    {"Laptop1366x768", 1366, 768, 1, 1},  // 2x (800 high) does not fit
    {"Screen1024x768", 1024, 768, 1, 1},
    {"Screen1920x1080", 1920, 1080, 2, 2},
    {"Screen1920x1200", 1920, 1200, 2, 2},  // 2x with its frame: 3x is far too high
    {"Screen2560x1440", 2560, 1440, 3, 3},
};

INSTANTIATE_TEST_SUITE_P(Screens, WindowFit, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<Screen>& screen) { return std::string(screen.param.name); });

// KORVEL2_SCALE chooses the scale where it fits; one too large for the screen is clamped with a
// line on the standard error stream; fit takes the largest size of the picture's shape.
TEST(WindowScale, TheScaleCanBeChosenAndIsClampedToTheScreen) {
    if (const std::string missing = k2test::missing_x_tool(); !missing.empty()) GTEST_SKIP() << missing;
    struct Case {
        const char* screen;
        const char* scale;
        int width, height;     // the window's inner size; 0: fit, checked by its shape below
        const char* said;      // a part of the standard error stream, or empty
    };
    const Case cases[] = {
        {"2560x1440x24", "1", 640, 400, ""},
        {"1366x768x24", "2", 640, 400, "KORVEL2_SCALE=2: a window of 1280 x 800 does not fit the screen's"},
        {"1366x768x24", "fit", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const k2test::ManagedDisplay screen(c.screen);
        if (!screen.why_not().empty()) GTEST_SKIP() << screen.why_not();
        const std::string& display = screen.display();
        k2test::GameProcess game({.environment = {"DISPLAY=" + display, "KORVEL2_VIDEO=sdl", "SDL_AUDIODRIVER=dummy",
                                                  std::string("KORVEL2_SCALE=") + c.scale}});
        const std::optional<Placed> p = find_window(display);
        ASSERT_TRUE(p.has_value()) << c.screen << " " << c.scale;
        if (c.width != 0) {
            EXPECT_EQ(p->width, c.width) << c.screen << " " << c.scale;
            EXPECT_EQ(p->height, c.height) << c.screen << " " << c.scale;
        } else {
            EXPECT_GT(p->height, 400) << "fit: larger than the whole scale that fits";
            EXPECT_LE(std::abs(p->width * 400 - p->height * 640), 640) << p->width << " x " << p->height << ": the picture's shape";
            EXPECT_LE(p->y + p->height + p->bottom, 768);
        }
        game.send(SIGTERM);
        const k2test::RunResult run = game.finish();
        if (*c.said != '\0') {
            EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        }
        EXPECT_EQ(run.err.find("korvel2: no "), std::string::npos) << run.err;
    }
}

}  // namespace
