// The browser backend: the composed 640 x 400 frame on the page's canvas, laid out as the
// window is (picture_scale.hpp: whole scale or fit, 16:10 or 4:3), the keyboard by
// position (the browser's key codes through usb_keys.hpp into the key map of host_keys.hpp),
// and the beeper as a Web Audio square wave. The page (module_page.js) queues the key events
// while the module runs or sleeps; pump drains that queue on the program's own thread, so no
// call ever goes into the module from outside while it is suspended. The retraces come from
// the paced clock (timer.hpp), whose waits yield to the page.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/backend.hpp"
#include "platform/host/display_backend.hpp"
#include "platform/host/frame.hpp"
#include "platform/host/host_keyboard.hpp"
#include "platform/host/host_keys.hpp"
#include "platform/host/host_sleep.hpp"
#include "platform/host/picture_scale.hpp"
#include "platform/host/usb_keys.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/sound.hpp"
#include "platform/machine/timer.hpp"

namespace k2 {

namespace {

// The page's side, each a thin call into Module.korvel2Host (module_page.js).
EM_JS(int, k2_web_page_there, (), { return Module.korvel2Host ? 1 : 0; });
EM_JS(void, k2_web_take_key, (int index, const char* code, int full_screen), {
    Module.korvel2Host.takeKey(index, UTF8ToString(code), full_screen !== 0);
});
EM_JS(int, k2_web_next_event, (), { return Module.korvel2Host.nextEvent(); });
// A retrace's frame: the picture when it changed (rgba), else null.
EM_JS(void, k2_web_present, (const uint8_t* rgba, int width, int height), {
    Module.korvel2Host.present(rgba ? HEAPU8.subarray(rgba, rgba + width * height * 4) : null, width, height);
});
// The canvas's room when it changed since the last call (1), else 0: into room[] the stage's
// width and height in device pixels, whether it is full screen, and the page's choice of scale
// (-1 none, 0 whole, 1 fit) and shape (-1 none, 0 16:10, 1 4:3).
EM_JS(int, k2_web_room, (int* room), {
    const r = Module.korvel2Host.room();
    if (!r) return 0;
    HEAP32.set([r.width, r.height, r.fullScreen ? 1 : 0, r.mode, r.monitor], room >> 2);
    return 1;
});
// Lays the canvas out: its backing store prescale_x x prescale_y times the picture, shown at the
// target rectangle (device pixels), smoothed there or not.
EM_JS(void, k2_web_place, (int x, int y, int width, int height, int prescale_x, int prescale_y, int smooth), {
    Module.korvel2Host.place({ x: x, y: y, width: width, height: height, prescaleX: prescale_x, prescaleY: prescale_y,
                               smooth: smooth !== 0 });
});
EM_JS(void, k2_web_beep, (double hz), { Module.korvel2Host.beep(hz); });
EM_JS(void, k2_web_title, (const char* title), { Module.korvel2Host.title(UTF8ToString(title)); });
// Whether the program has run longer than `ms` since it last yielded to the page (host_sleep).
EM_JS(int, k2_web_ran_longer_than, (double ms), { return Module.korvel2Host.ranLongerThan(ms) ? 1 : 0; });

// A queued event, as nextEvent encodes it: kind in bits 24-31, flags in 16-23, the row of
// kDomKeyCodes in 0-15; -1 when the queue is empty.
enum EventKind : int { key_down = 1, key_up = 2, focus_lost = 3 };
constexpr int kRepeatFlag = 1, kLeftAltFlag = 2;

// How long the program may run without yielding to the page (a match in fast mode), in
// milliseconds: the page stays responsive and its file saves and output go on.
constexpr double kLongestRunMs = 50;

class WebBackend final : public Backend {
public:
    explicit WebBackend(const ScaleChoice& choice);
    void pump(Machine& m) override;
    void present(Machine& m) override;
    bool interactive() const override { return true; }

private:
    void take_event(Machine& m, int event);
    void lay_out();  // the canvas for its room, by picture_scale, as the window is laid out

    ScaleChoice choice_;  // KORVEL2_SCALE and KORVEL2_ASPECT; the page's choices go over them

    HostKeyboard keyboard_;
    Frame frame_;
    std::vector<uint8_t> rgba_ = std::vector<uint8_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4);
    FrameSource source_;
    double beeping_hz_ = 0;  // what the page plays
    std::string title_;      // the page's title last given (Machine::window_title)
};

// Whether the key map or the backend takes the key: the page keeps every other key for itself.
bool game_takes(UsbKey key) {
    if (key == kFullScreenKey) return true;
    for (const HostKey& k : kHostKeys)
        if (k.host == key) return true;
    return false;
}

WebBackend::WebBackend(const ScaleChoice& choice) : choice_(choice) {
    for (size_t i = 0; i < std::size(kDomKeyCodes); ++i) {
        const DomKeyCode& row = kDomKeyCodes[i];
        if (game_takes(row.key))
            k2_web_take_key(static_cast<int>(i), std::string(row.code).c_str(), row.key == kFullScreenKey ? 1 : 0);
    }
}

void WebBackend::take_event(Machine& m, int event) {
    const int kind = event >> 24, flags = event >> 16 & 0xFF;
    const auto row = static_cast<size_t>(event & 0xFFFF);
    if (kind == focus_lost) {
        keyboard_.release_all(m);
        return;
    }
    if (row >= std::size(kDomKeyCodes)) return;
    const UsbKey key = kDomKeyCodes[row].key;
    if (key == kFullScreenKey) return;  // the page switches full screen in its own handler
    if (kind == key_down) keyboard_.key_down(m, key, (flags & kRepeatFlag) != 0, (flags & kLeftAltFlag) != 0);
    else if (kind == key_up) keyboard_.key_up(m, key);
}

void WebBackend::lay_out() {
    std::array<int, 5> room{};
    if (!k2_web_room(room.data())) return;
    ScaleChoice choice = choice_;
    if (room[3] >= 0) choice.kind = room[3] == 0 ? ScaleChoice::Kind::whole : ScaleChoice::Kind::fit;
    if (room[4] >= 0) choice.monitor_shape = room[4] == 1;
    const PictureLayout layout =
        picture_layout(PictureSize{room[0], room[1]}, drawing_mode(choice, room[2] != 0), choice.monitor_shape);
    k2_web_place(layout.target.x, layout.target.y, layout.target.width, layout.target.height, layout.prescale_x,
                 layout.prescale_y, layout.smooth ? 1 : 0);
}

void WebBackend::pump(Machine& m) {
    for (int event = k2_web_next_event(); event >= 0; event = k2_web_next_event()) take_event(m, event);
    lay_out();
    const double hz = beeper_output_hz(m);
    if (hz != beeping_hz_) {
        beeping_hz_ = hz;
        k2_web_beep(hz);
    }
    if (k2_web_ran_longer_than(kLongestRunMs)) host_sleep(0);
}

void WebBackend::present(Machine& m) {
    if (m.window_title != title_) {
        title_ = m.window_title;
        k2_web_title(title_.empty() ? "KORVEL II" : title_.c_str());
    }
    if (!source_.changed(m)) {  // the canvas shows it already
        k2_web_present(nullptr, kScreenWidth, kScreenHeight);
        return;
    }
    compose_frame(m, frame_);
    for (size_t i = 0; i < frame_.size(); ++i) {
        const uint32_t p = frame_[i];
        rgba_[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba_[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba_[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba_[i * 4 + 3] = 0xFF;
    }
    k2_web_present(rgba_.data(), kScreenWidth, kScreenHeight);
}

}  // namespace

const char* display_video_name() { return "web"; }

bool display_available() { return k2_web_page_there() != 0; }

std::shared_ptr<Backend> open_display_backend(Machine& m, const ScaleChoice& choice) {
    if (!display_available()) return nullptr;
    auto backend = std::make_shared<WebBackend>(choice);
    start_paced_clock(m);
    return backend;
}

std::string no_display_note() {
    return "korvel2: no page to show the game on (KORVEL2_VIDEO=web needs the browser edition's page): running headless, "
           "nothing shown\n";
}

}  // namespace k2
