// The window backend under a virtual X server (Xvfb). Skipped, with the reason, where Xvfb is
// missing or no window opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <SDL2/SDL.h>

#include "platform/host/backend.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/sdl_window.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/palette.hpp"
#include "platform/host/sdl_window.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"
#include "tests/support/x_display.hpp"

// POSIX leaves this declaration to the program. It hands the test's own environment on to Xvfb.
extern char** environ;

namespace {

// An X server for the window tests that need no window manager, with SDL pointed at it.
class VirtualDisplay {
public:
    VirtualDisplay() : server_("1600x1000x24") {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) {
            why_not_ = "Xvfb is not installed (Debian package xvfb)";
            return;
        }
        why_not_ = server_.why_not();
        if (!why_not_.empty()) return;
        setenv("DISPLAY", server_.display().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    const std::string& why_not() const { return why_not_; }

private:
    k2test::XServer server_;
    std::string why_not_;
};

// Pixels lie row by row. The frame does not carry its width, so the caller passes it and keeps x
// and y in range.
uint32_t at(const k2::Frame& f, int width, int x, int y) { return f[static_cast<size_t>(y * width + x)]; }

void push_key(SDL_Scancode key, bool down, Uint16 mod = 0) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = mod;
    // SDL copies the event into its queue, so the local one may go. Nothing is seen by the machine
    // until the next poll.
    SDL_PushEvent(&event);
}

// The backend takes host events at most once a millisecond.
void poll_later(k2::Context& ctx) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    k2::poll_host(ctx.machine);
}

// Host keys arrive as the PC-9801 keys in the same place.
void check_keys(k2::Context& ctx) {
    struct Case { SDL_Scancode host; Uint16 mod; uint8_t scan; };
    // The digit 1 appears with and without Alt, 0x52 against 0x01, so the modifier carried in the
    // event must decide between them.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, 0, 0x1C}, {SDL_SCANCODE_KP_ENTER, 0, 0x1C}, {SDL_SCANCODE_PAGEDOWN, 0, 0x36},
        {SDL_SCANCODE_PAGEUP, 0, 0x37}, {SDL_SCANCODE_HOME, 0, 0x3E}, {SDL_SCANCODE_END, 0, 0x3F},
        {SDL_SCANCODE_RSHIFT, 0, 0x33}, {SDL_SCANCODE_GRAVE, 0, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0, 0x1A},
        {SDL_SCANCODE_APOSTROPHE, 0, 0x27}, {SDL_SCANCODE_KP_5, 0, 0x47}, {SDL_SCANCODE_F10, 0, 0x6B},
        {SDL_SCANCODE_LALT, 0, 0x73}, {SDL_SCANCODE_1, KMOD_LALT, 0x52}, {SDL_SCANCODE_5, KMOD_LALT, 0x56},
        {SDL_SCANCODE_1, 0, 0x01},
    };
    for (const Case& c : cases) {
        push_key(c.host, true, c.mod);
        poll_later(ctx);
        // A scan code splits into a group of eight and a position in it: 0x1C is group 3, key 4.
        EXPECT_TRUE(k2::key_held(ctx.machine, c.scan / 8, c.scan % 8)) << SDL_GetScancodeName(c.host);
        push_key(c.host, false, c.mod);
        poll_later(ctx);
        EXPECT_FALSE(k2::is_held(ctx.machine, c.scan)) << SDL_GetScancodeName(c.host);
    }
    push_key(SDL_SCANCODE_SPACE, true);  // a tap between two looks: seen held with its press
    push_key(SDL_SCANCODE_SPACE, false);
    push_key(SDL_SCANCODE_1, true);
    push_key(SDL_SCANCODE_1, false);
    EXPECT_EQ(k2::read_command_key(ctx.machine), static_cast<char>(0xC7)) << "1 and SPACE both seen, 1 the later entry";
    EXPECT_TRUE(k2::any_key_down(ctx.machine)) << "latched keys stay held for the rest of the look";
    k2::wait_retrace(ctx.machine);
    EXPECT_FALSE(k2::any_key_down(ctx.machine)) << "and are let go at the next retrace";
    push_key(SDL_SCANCODE_RALT, true);  // KANA locks, and stays locked when let go
    push_key(SDL_SCANCODE_RALT, false);
    poll_later(ctx);
    EXPECT_TRUE(ctx.machine.keys.kana_locked);
    // Comes last because nothing here lets ESC go again, and any later command key would be read
    // with it held.
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // closing the window: ESC held
    SDL_PushEvent(&quit);
    poll_later(ctx);
    EXPECT_TRUE(k2::is_held(ctx.machine, 0x00));
    EXPECT_EQ(k2::read_command_key(ctx.machine), 'Q');
}

constexpr int kNoWindow = 77;  // exit code of the child that could open no window

// Runs in a child process, so that what the X libraries keep until exit stays out of the
// leak check of the tests.
void check_window() {
    auto ctx = std::make_unique<k2::Context>();
    ctx->machine.backend = k2::make_sdl_backend(ctx->machine);
    // No window is no failure: the parent turns this exit code into a skip.
    if (!ctx->machine.backend) _exit(kNoWindow);
    k2::SdlWindow* window = k2::sdl_window_of(ctx->machine);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->has_audio()) << "SDL audio with the dummy driver";

    // The entries are all different, and none has three zero levels: entry 0 is 0, 0, 15 and entry
    // 3 is 3, 15, 12. A wrong colour index therefore shows, and no entry can pass for the black
    // border.
    for (int i = 0; i < 16; ++i) k2::set_palette_entry(ctx->machine, i, i, (i * 5) % 16, 15 - i);
    for (int y = 0; y < 400; y += 10) k2::fill_rect(ctx->machine, 0, y, 640, y + 9, y / 10 % 16);
    k2::draw_box(ctx->machine, 100, 100, 300, 200, {15, 3, 9});
    k2::graphics_display(ctx->machine, 1);
    k2::console_write(ctx->machine, "\x1b[5;10HKORVEL II \x1b[7m test \x1b[0m");
    k2::text_cell(ctx->machine, 40, 10) = {0x87, 0x01};
    ctx->machine.console.cursor_shown = false;
    k2::Frame composed;
    // The reference picture, composed once. Nothing is drawn after this, so it serves for the
    // three window sizes.
    k2::compose_frame(ctx->machine, composed);

    struct Case { int width, height, scale, left, top; };
    // The scale is the largest whole one that fits, and the rest is split evenly. For 1500 x 900
    // it is 2: left (1500 - 1280) / 2 = 110, top (900 - 800) / 2 = 50.
    const Case cases[] = {{1280, 800, 2, 0, 0}, {1000, 900, 1, 180, 250}, {1500, 900, 2, 110, 50}};
    for (const Case& c : cases) {
        // The first case is not resized, so it also checks that the window opens at 1280 x 800 on
        // this screen.
        if (c.width != 1280) window->set_window_size(c.width, c.height);
        ctx->machine.backend->present(ctx->machine);
        k2::Frame shown;
        int width = 0, height = 0;
        ASSERT_TRUE(window->read_window(shown, width, height));
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        // Counted rather than expected pixel by pixel, which could report over a million failures
        // for one wrong picture.
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int fx = (x - c.left) / c.scale, fy = (y - c.top) / c.scale;
                // Division rounds toward zero, so x = 109 with left 110 and scale 2 gives fx = 0.
                // Only the comparison with c.left keeps that pixel in the border.
                bool inside = x >= c.left && y >= c.top && fx < 640 && fy < 400;
                uint32_t expected = inside ? at(composed, 640, fx, fy) : 0u;
                // The top byte of the pixel read back is not part of the colour and is masked off.
                if ((at(shown, width, x, y) & 0xFFFFFF) != expected) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << " x " << c.height;
    }
    check_keys(*ctx);
    ctx->machine.backend.reset();
}

TEST(Window, ShowsTheComposedFrameScaledAndLetterBoxed) {
    // Made before the fork, so the child inherits DISPLAY while this process keeps the server and
    // ends it.
    VirtualDisplay display;
    if (!display.why_not().empty()) GTEST_SKIP() << display.why_not();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        check_window();
        // _exit skips destructors, so the child's copy of `display` does not kill the server, and
        // the child never goes on to run further tests. A failed ASSERT in check_window returns to
        // here as well.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed on a signal fails here, before its exit code is looked at.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoWindow) GTEST_SKIP() << "SDL opened no window on the virtual display";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the window showed something else (failures above)";
}

// Runs in a child: full screen (F11) on a display of the size given, the picture white. The
// picture fills at least 90% of the display's height (its width where the display is narrower
// than the picture's shape) with its shape kept, centred. The host's
// own messages (no sound here: the audio driver does not exist) reach the standard error stream
// and nothing of them the PC-9801's text layer.
void check_full_screen(int display_width, int display_height, bool monitor_shape) {
    auto ctx = std::make_unique<k2::Context>();
    k2::bind_console_echo(ctx->machine);
    testing::internal::CaptureStderr();
    ctx->machine.backend = k2::make_sdl_backend(ctx->machine, {.monitor_shape = monitor_shape});
    const std::string said = testing::internal::GetCapturedStderr();
    if (!ctx->machine.backend) _exit(kNoWindow);
    EXPECT_NE(said.find("korvel2: no sound ("), std::string::npos) << said;
    int written = 0;
    for (int row = 0; row < k2::kTextRows; ++row)
        for (int column = 0; column < k2::kTextColumns; ++column) written += k2::text_cell(ctx->machine, column, row).code != 0x20;
    EXPECT_EQ(written, 0) << "the host wrote on the PC-9801's screen";
    k2::set_palette_entry(ctx->machine, 15, 15, 15, 15);
    k2::fill_rect(ctx->machine, 0, 0, 640, 400, 15);
    k2::graphics_display(ctx->machine, 1);
    k2::SdlWindow* window = k2::sdl_window_of(ctx->machine);
    push_key(SDL_SCANCODE_F11, true);
    push_key(SDL_SCANCODE_F11, false);
    k2::Frame shown;
    int width = 0, height = 0;
    for (int i = 0; i < 400; ++i) {  // until the window manager has made it full screen, and a little more
        poll_later(*ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ctx->machine.presented_retrace = ~0ull;
        ctx->machine.backend->present(ctx->machine);
        if (i % 20 == 19) {
            ASSERT_TRUE(window->read_window(shown, width, height));
            if (width == display_width && i > 200) break;
        }
    }
    ASSERT_EQ(width, display_width) << "full screen";
    ASSERT_EQ(height, display_height);
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((at(shown, width, x, y) & 0xFFFFFF) != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    const int w = right - left + 1, h = bottom - top + 1;
    const int shape_height = monitor_shape ? 480 : 400;
    // The bound side fills the display: its height on a display wider than the picture's shape,
    // its width on one narrower (1024 x 768 with square pixels: 1024 x 640).
    const bool height_bound = display_width * shape_height >= display_height * 640;
    if (height_bound) {
        EXPECT_GE(h * 10, display_height * 9) << w << " x " << h;
    } else {
        EXPECT_GE(w * 10, display_width * 9) << w << " x " << h;
    }
    EXPECT_LE(std::abs(w * shape_height - h * 640), 2 * 640) << w << " x " << h << ": the picture's shape";
    EXPECT_LE(std::abs(left - (width - 1 - right)), 1) << "centred across: " << left << ", " << right;
    EXPECT_LE(std::abs(top - (height - 1 - bottom)), 1) << "centred down: " << top << ", " << bottom;
    ctx->machine.backend.reset();
}

TEST(Window, FullScreenFillsTheDisplayWithThePicturesShape) {
    if (const std::string missing = k2test::missing_x_tool(); !missing.empty()) GTEST_SKIP() << missing;
    struct Case {
        int width, height;
        bool monitor_shape;
    };
    const Case cases[] = {{1024, 768, false}, {1366, 768, false}, {1920, 1080, false}, {1366, 768, true}};
    for (const Case& c : cases) {
        const k2test::ManagedDisplay screen(std::to_string(c.width) + "x" + std::to_string(c.height) + "x24");
        if (!screen.why_not().empty()) GTEST_SKIP() << screen.why_not();
        const std::string& display = screen.display();
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            check_full_screen(c.width, c.height, c.monitor_shape);
            _exit(testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNoWindow) GTEST_SKIP() << "SDL opened no window on the virtual display";
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.width << " x " << c.height << (c.monitor_shape ? ", 4:3" : "") << " (failures above)";
    }
}

}  // namespace
