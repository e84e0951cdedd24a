// The window backend under a virtual X server (Xvfb). Skipped, with the reason, where Xvfb is
// missing or no window opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/backend.hpp"
#include "platform/console.hpp"
#include "platform/graphics.hpp"
#include "platform/palette.hpp"
#include "platform/sdl_window.hpp"
#include "shell/context.hpp"

// Compares what a real window shows with the composed frame, pixel by pixel. The test starts its
// own X server, then forks a child that draws a scene, presents it at three window sizes and reads
// the window back. The server has to be up before the fork, because the child inherits DISPLAY and
// the SDL drivers through the environment. The child's exit code tells the parent whether to pass,
// fail or skip.
extern char** environ;

namespace {

class VirtualDisplay {
public:
    VirtualDisplay() {
        const char* xvfb = "/usr/bin/Xvfb";
        if (!std::filesystem::exists(xvfb)) {
            why_not_ = "Xvfb is not installed (Debian package xvfb)";
            return;
        }
        // Mixing in the process id makes a clash between test runs side by side unlikely: the
        // range is 90 to 489, and pid 1234 gives 90 + 34 = 124.
        number_ = 90 + static_cast<int>(getpid() % 400);
        std::string display = ":" + std::to_string(number_);
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number_);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {xvfb, display.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", nullptr};
        int failed = posix_spawn(&pid_, xvfb, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed) {
            why_not_ = "Xvfb could not be started";
            // posix_spawn leaves the pid unspecified on failure; zero keeps the destructor from
            // signalling some other process.
            pid_ = 0;
            return;
        }
        // Waits up to about five seconds (100 x 50 ms) for the server's socket to appear.
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!std::filesystem::exists(socket)) {
            why_not_ = "Xvfb did not come up";
            return;
        }
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    ~VirtualDisplay() {
        // A pid of 0 would make kill signal the test's whole process group.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& why_not() const { return why_not_; }

private:
    pid_t pid_ = 0;
    int number_ = 0;
    std::string why_not_;
};

uint32_t at(const k2::Frame& f, int width, int x, int y) { return f[static_cast<size_t>(y * width + x)]; }

constexpr int kNoWindow = 77;  // exit code of the child that could open no window

// Runs in a child process, so that what the X libraries keep until exit stays out of the
// leak check of the tests.
void check_window() {
    auto ctx = std::make_unique<k2::Context>();
    ctx->machine.backend = k2::make_sdl_backend(*ctx);
    if (!ctx->machine.backend) _exit(kNoWindow);
    k2::SdlWindow* window = k2::sdl_window_of(*ctx);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->has_audio()) << "SDL audio with the dummy driver";

    // Entry 7 gets 7, 35 % 16 = 3 and 8; the first number alone makes the sixteen entries differ,
    // so a mixed-up colour shows.
    for (int i = 0; i < 16; ++i) k2::set_palette_entry(*ctx, i, i, (i * 5) % 16, 15 - i);
    for (int y = 0; y < 400; y += 10) k2::fill_rect(*ctx, 0, y, 640, y + 9, y / 10 % 16);
    k2::draw_box(*ctx, 100, 100, 300, 200, {15, 3, 9});
    k2::graphics_display(*ctx, 1);
    k2::console_write(*ctx, "\x1b[5;10HKORVEL II \x1b[7m test \x1b[0m");
    k2::text_cell(*ctx, 40, 10) = {0x87, 0x01};
    ctx->machine.console.cursor_shown = false;
    k2::Frame composed;
    k2::compose_frame(*ctx, composed);

    struct Case { int width, height, scale, left, top; };
    // The scale is the largest whole factor that fits both ways, and the margins split the rest:
    // 1500 x 900 takes 2, leaving (1500 - 1280) / 2 = 110 and (900 - 800) / 2 = 50.
    const Case cases[] = {{1280, 800, 2, 0, 0}, {1000, 900, 1, 180, 250}, {1500, 900, 2, 110, 50}};
    for (const Case& c : cases) {
        if (c.width != 1280) window->set_window_size(c.width, c.height);
        ctx->machine.backend->present(*ctx);
        k2::Frame shown;
        int width = 0, height = 0;
        ASSERT_TRUE(window->read_window(shown, width, height));
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int fx = (x - c.left) / c.scale, fy = (y - c.top) / c.scale;
                // Division truncates towards zero, so x = 109 with left 110 also gives fx 0; the
                // comparisons with left and top keep the border out.
                bool inside = x >= c.left && y >= c.top && fx < 640 && fy < 400;
                uint32_t expected = inside ? at(composed, 640, fx, fy) : 0u;
                if ((at(shown, width, x, y) & 0xFFFFFF) != expected) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << " x " << c.height;
    }
    ctx->machine.backend.reset();
}

TEST(Window, ShowsTheComposedFrameScaledAndLetterBoxed) {
    VirtualDisplay display;
    if (!display.why_not().empty()) GTEST_SKIP() << display.why_not();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        check_window();
        // Failures recorded in the child stay in its own memory, so the exit code has to report
        // them. _exit also keeps the child from running on into the parent's remaining tests.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoWindow) GTEST_SKIP() << "SDL opened no window on the virtual display";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the window showed something else (failures above)";
}

}  // namespace
