// The window backend: the composed 640 x 400 frame in a resizable window, scaled and framed in
// black as platform/host/picture_scale says (a whole scale in a window by default, the largest
// size of the picture's shape in full screen, by a whole prescale and one smooth step); the
// keyboard by position (platform/host_keys.hpp); the beeper as a square wave through SDL audio.
// Closing the window counts as ESC held. The window opens at the size the scale choice gives for
// the screen's usable area, centred there; a frame goes to the screen only when it differs from
// the one shown (or the window was exposed).
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/backend.hpp"
#include "platform/host/frame.hpp"
#include "platform/host/host_keyboard.hpp"
#include "platform/host/host_keys.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/picture_scale.hpp"
#include "platform/host/sdl_library.hpp"
#include "platform/host/sdl_window.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/sound.hpp"

namespace k2 {

namespace {

constexpr int kSampleRate = 48000;
constexpr int16_t kAmplitude = 4000;  // of 32767: the beeper is loud enough at a fifth

class SdlBackend final : public Backend, public SdlWindow {
public:
    SdlBackend(Machine& machine, const SdlLibrary& sdl, const ScaleChoice& choice) : machine_(machine), sdl_(sdl), choice_(choice) {}
    ~SdlBackend() override;

    bool open();
    void pump(Machine& m) override;
    void present(Machine& m) override;
    bool interactive() const override { return true; }
    bool read_window(Frame& pixels, int& width, int& height) override;
    void set_window_size(int width, int height) override;
    bool has_audio() const override { return audio_ != 0; }

private:
    void draw();  // the last composed frame, scaled and letter-boxed, into the renderer
    bool open_renderer();
    std::string open_audio();  // why there is no sound, empty when there is
    void fit_window();
    // The picture prescaled by whole factors into scaled_, for the smooth step; false when the
    // texture cannot be made (then the plain texture is scaled instead).
    bool prescaled(int scale_x, int scale_y);
    void key_down(Machine& m, const SDL_KeyboardEvent& key);
    static void audio_callback(void* self, Uint8* stream, int length);

    Machine& machine_;
    const SdlLibrary& sdl_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;   // the frame, 640 x 400, scaled by copying pixels
    SDL_Texture* scaled_ = nullptr;    // the frame prescaled, scaled smoothly
    int scaled_x_ = 0, scaled_y_ = 0;  // scaled_'s prescale
    bool scaled_stale_ = true;         // the frame changed since scaled_ was filled
    std::vector<uint32_t> scaled_pixels_;
    ScaleChoice choice_;
    SDL_AudioDeviceID audio_ = 0;
    Frame frame_;
    FrameSource source_;  // what the frame last presented was made of
    bool exposed_ = true; // the window must be drawn again whatever the frame
    std::string title_;   // the window title last given to SDL (Machine::window_title)
    HostKeyboard keyboard_;
    double phase_ = 0;  // of the square wave, in periods; the audio thread's own
    std::chrono::steady_clock::time_point last_pump_{};
};

SdlBackend::~SdlBackend() {
    if (audio_ != 0) sdl_.CloseAudioDevice(audio_);
    if (scaled_) sdl_.DestroyTexture(scaled_);
    if (texture_) sdl_.DestroyTexture(texture_);
    if (renderer_) sdl_.DestroyRenderer(renderer_);
    if (window_) sdl_.DestroyWindow(window_);
    // SDL stays initialised until the process ends: quitting would unload the window system's
    // libraries, and with them what a leak check needs to tell their memory from ours.
}

// While it lives, the standard error stream goes nowhere: the messages the display and sound
// libraries print of their own while they start (ALSA's, D-Bus's, XDG_RUNTIME_DIR) never reach
// the user's terminal. What the program has to say about them it says afterwards.
class QuietErrors {
public:
    QuietErrors() {
        std::fflush(stderr);
        saved_ = dup(2);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, 2);
        if (nowhere >= 0) close(nowhere);
    }
    ~QuietErrors() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, 2);
        close(saved_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int saved_ = -1;
};

bool SdlBackend::open() {
    std::string no_sound;  // why there is no sound, said once the libraries are quiet again
    {
        QuietErrors quiet;
        sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM stay the platform's
        if (sdl_.Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
        // Without a display SDL falls back to drivers that show nothing; only take them when asked.
        const std::string driver = sdl_.GetCurrentVideoDriver() ? sdl_.GetCurrentVideoDriver() : "";
        if ((driver == "offscreen" || driver == "dummy") && !sdl_.getenv("SDL_VIDEODRIVER")) return false;
        window_ = sdl_.CreateWindow("KORVEL II", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth, kScreenHeight,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (!window_) return false;
        if (!open_renderer()) return false;
        no_sound = open_audio();
    }
    if (!no_sound.empty()) host_note("korvel2: no sound (" + no_sound + "): the game plays silently\n");
    fit_window();
    return true;
}

bool SdlBackend::open_renderer() {
    renderer_ = sdl_.CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);  // no vsync: the retrace clock paces
    if (!renderer_) renderer_ = sdl_.CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    sdl_.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // read when a texture is made
    texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    return texture_ != nullptr;
}

std::string SdlBackend::open_audio() {
    // No sound is no reason to give up the window.
    if (sdl_.InitSubSystem(SDL_INIT_AUDIO) != 0) return sdl_.GetError();
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    want.userdata = this;
    audio_ = sdl_.OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_ == 0) return sdl_.GetError();
    sdl_.PauseAudioDevice(audio_, 0);
    return "";
}

void SdlBackend::fit_window() {
    sdl_.ShowWindow(window_);
    // The window manager's frame is known once it has framed the window.
    int top = 0, left = 0, bottom = 0, right = 0;
    for (int i = 0; i < 50; ++i) {
        sdl_.PumpEvents();
        if (sdl_.GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0) break;
        top = left = bottom = right = 0;
        sdl_.Delay(10);
    }
    SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
    const int display = std::max(0, sdl_.GetWindowDisplayIndex(window_));
    if (sdl_.GetDisplayUsableBounds(display, &usable) != 0) sdl_.GetDisplayBounds(display, &usable);
    const int room_w = usable.w - left - right, room_h = usable.h - top - bottom;
    std::string notes;
    const PictureSize size = window_size(choice_, {room_w, room_h}, notes);
    if (!notes.empty()) host_note(notes);
    const int width = size.width, height = size.height;
    sdl_.SetWindowSize(window_, width, height);
    sdl_.SetWindowPosition(window_, usable.x + left + std::max(0, (room_w - width) / 2),
                           usable.y + top + std::max(0, (room_h - height) / 2));
    sdl_.PumpEvents();
    exposed_ = true;
}

void SdlBackend::audio_callback(void* self, Uint8* stream, int length) {
    auto* backend = static_cast<SdlBackend*>(self);
    auto* samples = reinterpret_cast<int16_t*>(stream);
    const int count = length / 2;
    const double hz = beeper_output_hz(backend->machine_);
    for (int i = 0; i < count; ++i) {
        if (hz <= 0) {
            samples[i] = 0;
            continue;
        }
        backend->phase_ += hz / kSampleRate;
        backend->phase_ -= std::floor(backend->phase_);
        samples[i] = backend->phase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    }
}

// SDL's scancodes are the USB usage ids of the key table.
static_assert(SDL_SCANCODE_A == static_cast<int>(UsbKey::a) && SDL_SCANCODE_KP_EQUALS == static_cast<int>(UsbKey::kp_equals) &&
              SDL_SCANCODE_F17 == static_cast<int>(UsbKey::f17) && SDL_SCANCODE_INTERNATIONAL5 == static_cast<int>(UsbKey::international5) &&
              SDL_SCANCODE_RALT == static_cast<int>(UsbKey::ralt));

void SdlBackend::key_down(Machine& m, const SDL_KeyboardEvent& key) {
    const auto host = static_cast<UsbKey>(key.keysym.scancode);
    if (host == kFullScreenKey) {
        if (!key.repeat) {
            bool full = (sdl_.GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            sdl_.SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return;
    }
    keyboard_.key_down(m, host, key.repeat != 0, (key.keysym.mod & KMOD_LALT) != 0);
}

void SdlBackend::pump(Machine& m) {
    // The host's events at most once a millisecond: a fast match polls the keys every tick.
    const auto now = std::chrono::steady_clock::now();
    if (now - last_pump_ < std::chrono::milliseconds(1)) return;
    last_pump_ = now;
    SDL_Event event;
    while (sdl_.PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: force_escape(m); break;
            case SDL_KEYDOWN: key_down(m, event.key); break;
            case SDL_KEYUP: keyboard_.key_up(m, static_cast<UsbKey>(event.key.keysym.scancode)); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keyboard_.release_all(m);
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    exposed_ = true;
                    machine_.presented_retrace = ~0ull;
                }
                break;
            default: break;
        }
    }
}

void SdlBackend::present(Machine& m) {
    if (m.window_title != title_) {
        title_ = m.window_title;
        sdl_.SetWindowTitle(window_, title_.empty() ? "KORVEL II" : title_.c_str());
    }
    if (!source_.changed(m) && !exposed_) return;  // the screen shows it already
    exposed_ = false;
    compose_frame(m, frame_);
    sdl_.UpdateTexture(texture_, nullptr, frame_.data(), kScreenWidth * 4);
    scaled_stale_ = true;
    draw();
    sdl_.RenderPresent(renderer_);
}

void SdlBackend::draw() {
    int width = 0, height = 0;
    sdl_.GetRendererOutputSize(renderer_, &width, &height);
    const bool full_screen = (sdl_.GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    const PictureLayout layout = picture_layout({width, height}, drawing_mode(choice_, full_screen), choice_.monitor_shape);
    const SDL_Rect target{layout.target.x, layout.target.y, layout.target.width, layout.target.height};
    sdl_.RenderSetViewport(renderer_, nullptr);  // the whole output: a switch to full screen can leave the old one
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_.RenderClear(renderer_);
    SDL_Texture* source = texture_;
    if (layout.smooth && prescaled(layout.prescale_x, layout.prescale_y)) source = scaled_;
    sdl_.RenderCopy(renderer_, source, nullptr, &target);
}

bool SdlBackend::prescaled(int scale_x, int scale_y) {
    if (scaled_ == nullptr || scale_x != scaled_x_ || scale_y != scaled_y_) {
        if (scaled_) sdl_.DestroyTexture(scaled_);
        sdl_.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // read when a texture is made
        scaled_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth * scale_x,
                                     kScreenHeight * scale_y);
        sdl_.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        scaled_x_ = scale_x;
        scaled_y_ = scale_y;
        scaled_stale_ = true;
        if (scaled_ == nullptr) return false;
    }
    if (scaled_stale_) {
        if (frame_.empty()) compose_frame(machine_, frame_);
        prescale_picture(frame_, scale_x, scale_y, scaled_pixels_);
        sdl_.UpdateTexture(scaled_, nullptr, scaled_pixels_.data(), kScreenWidth * scale_x * 4);
        scaled_stale_ = false;
    }
    return true;
}

bool SdlBackend::read_window(Frame& pixels, int& width, int& height) {
    // What the window shows is the last frame drawn; it is read before it goes to the screen,
    // since after presenting the renderer's buffer holds nothing defined.
    sdl_.GetRendererOutputSize(renderer_, &width, &height);
    pixels.assign(static_cast<size_t>(width * height), 0);
    draw();
    bool read = sdl_.RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) == 0;
    sdl_.RenderPresent(renderer_);
    return read;
}

void SdlBackend::set_window_size(int width, int height) {
    sdl_.SetWindowSize(window_, width, height);
    SDL_Event event;
    for (int i = 0; i < 50; ++i) {  // let the window system answer
        sdl_.PumpEvents();
        int w = 0, h = 0;
        sdl_.GetRendererOutputSize(renderer_, &w, &h);
        if (w == width && h == height) break;
        sdl_.Delay(10);
    }
    while (sdl_.PollEvent(&event)) {
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the D-Bus library SDL loads keeps a buffer until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

std::shared_ptr<Backend> make_sdl_backend(Machine& m, const ScaleChoice& choice) {
    const SdlLibrary* sdl = sdl_library();
    if (sdl == nullptr) return nullptr;
    auto backend = std::make_shared<SdlBackend>(m, *sdl, choice);
    if (!backend->open()) return nullptr;
    return backend;
}

SdlWindow* sdl_window_of(Machine& m) { return dynamic_cast<SdlWindow*>(m.backend.get()); }

}  // namespace k2
