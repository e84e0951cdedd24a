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
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_game.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A child process with its output thrown away, ended (SIGTERM) and reaped with the object.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));  // ahead of the same names
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& own : env) replaced = replaced || entry.substr(0, entry.find('=') + 1) == own.substr(0, own.find('=') + 1);
            if (!replaced) envp.push_back(*e);
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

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

// Waits until the window manager has taken the screen (it sets the root's supporting-WM check);
// a busy machine can take many seconds to start it. False if it never does.
bool wait_for_manager(const std::string& display) {
    for (int i = 0; i < 600; ++i) {
        if (output_of("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(WindowFit, TheWholeWindowIsOnTheScreenAtTheLargestScaleThatFits) {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xwininfo", "/usr/bin/xprop"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, openbox, x11-utils)";
    struct Case {
        int width, height;
        int least_scale;  // the window opens at this scale or more
        int most_scale;
    };
    const Case cases[] = {
        {1366, 768, 1, 1},   // a laptop: 2x (800 high) does not fit
        {1024, 768, 1, 1},
        {2560, 1440, 3, 3},
        {1920, 1200, 2, 2},  // 2x with its frame: 3x is far too high
    };
    int number = 200 + static_cast<int>(getpid() % 300);
    for (const Case& c : cases) {
        const std::string display = ":" + std::to_string(number++);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height) + "x24";
        Child server({"/usr/bin/Xvfb", display, "-screen", "0", size, "-nolisten", "tcp"}, {});
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fs::exists(socket)) << "Xvfb did not come up on " << display;
        Child manager({"/usr/bin/openbox", "--sm-disable"}, {"DISPLAY=" + display});
        // The game measures the usable area when its window opens: the frame must be known then.
        // A window manager that never takes the screen is this machine's trouble, not the game's.
        if (!wait_for_manager(display)) GTEST_SKIP() << size << ": openbox did not take the screen within 30 s";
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
}

// KORVEL2_SCALE chooses the scale, whatever fits.
TEST(WindowFit, TheScaleCanBeChosen) {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xwininfo", "/usr/bin/xprop"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, openbox, x11-utils)";
    const std::string display = ":" + std::to_string(520 + getpid() % 300);
    Child server({"/usr/bin/Xvfb", display, "-screen", "0", "2560x1440x24", "-nolisten", "tcp"}, {});
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(socket));
    Child manager({"/usr/bin/openbox", "--sm-disable"}, {"DISPLAY=" + display});
    if (!wait_for_manager(display)) GTEST_SKIP() << "openbox did not take the screen within 30 s";
    const k2test::GameProcess game(
        {.environment = {"DISPLAY=" + display, "KORVEL2_VIDEO=sdl", "SDL_AUDIODRIVER=dummy", "KORVEL2_SCALE=1"}});
    const std::optional<Placed> p = find_window(display);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->width, 640);
    EXPECT_EQ(p->height, 400);
}

}  // namespace
