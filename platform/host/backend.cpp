#include "platform/host/backend.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/host/beep_recording.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/display_backend.hpp"
#include "platform/host/key_script.hpp"
#include "platform/host/picture_scale.hpp"
#include "platform/host/sdl_window.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/sound.hpp"
#include "platform/machine/timer.hpp"

namespace k2 {

namespace {

// Counted by the signal handler, read by poll_host: the values a signal handler may touch. The
// handler counts the signal's own kind first, then the total, so that a poll that finds the
// total unchanged has no new signal of either kind to look at.
std::atomic<int> g_interrupts{0};   // SIGINT
std::atomic<int> g_terminates{0};   // SIGTERM
std::atomic<int> g_stop_signals{0}; // both
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler touches only lock-free atomics");

extern "C" void on_stop_signal(int signal) {
    (signal == SIGINT ? g_interrupts : g_terminates).fetch_add(1);
    g_stop_signals.fetch_add(1);
}

// ESC held for a stop signal not yet seen; the total seen when there is none.
void check_stop_signals(Machine& m) {
    if (m.stop_signals != &g_stop_signals) return;  // not watched
    const int total = g_stop_signals.load();  // before the kinds: see on_stop_signal
    if (g_interrupts.load() != m.interrupts_seen || g_terminates.load() != m.terminates_seen) force_escape(m);
    else m.stop_signals_checked = total;
}

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;  // the host calls that a signal comes in on carry on
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// KORVEL2_SCALE and KORVEL2_ASPECT: how the window and full screen scale the picture; a value
// refused is said in a line.
ScaleChoice window_scale_choice() {
    std::string notes;
    const ScaleChoice choice = scale_choice(env("KORVEL2_SCALE"), env("KORVEL2_ASPECT"), notes);
    if (!notes.empty()) host_note(notes);
    return choice;
}

}  // namespace

void open_platform(Machine& m) {
    m.sound_file = env("KORVEL2_SOUND");
    m.record_beeps = !m.sound_file.empty();
    bind_console_echo(m);
    const std::string display = display_video_name();
    std::string video = env("KORVEL2_VIDEO");
    if (!video.empty() && video != display && video != "none") {
        host_note("KORVEL2_VIDEO=" + video + ": not " + display + " or none; the default is taken\n");
        video.clear();
    }
    if (video == display || (video.empty() && display_available())) {
        m.backend = open_display_backend(m, window_scale_choice());
        if (!m.backend) host_note(no_display_note());
    }
    // Headless without a script, the first wait for a key gets ESC: say so, unless headless was asked for.
    m.keys.announce_assumed_escape = video != "none";
    if (env("KORVEL2_CLOCK") == "real") start_real_clock(m);
    std::string keys = env("KORVEL2_KEYS");
    if (!keys.empty()) m.script = load_key_script(keys);
    m.stop_signals_checked = g_stop_signals.load();  // before the kinds: see on_stop_signal
    m.interrupts_seen = g_interrupts.load();
    m.terminates_seen = g_terminates.load();
    m.stop_signals = &g_stop_signals;
    catch_stop_signals();
}

void close_platform(Machine& m) {
    unbind_console_echo(m);
    stop_real_clock(m);
    beep_off(m);
    if (!m.sound_file.empty() && !write_beep_recording(m, m.sound_file))
        host_note("KORVEL2_SOUND=" + m.sound_file + ": cannot be written\n");
    m.sound_file.clear();
    m.backend.reset();
}

void forget_interrupts(Machine& m) { m.interrupts_seen = g_interrupts.load(); }

bool nothing_more_to_come(const Machine& m) {
    if (m.script) return key_script_done(m);
    return !m.backend || !m.backend->interactive();
}

void serve_host(Machine& m) {
    advance_paced_clock(m);
    raise_handler_fault(m);
    if (m.handler_touch_sound.load(std::memory_order_relaxed) != *m.touch_sound)
        m.handler_touch_sound = *m.touch_sound;  // only the program's thread writes it
    check_stop_signals(m);
    if (m.backend) m.backend->pump(m);
    if (m.script) run_key_script(m);
    if (m.backend && m.presented_retrace != m.retraces.load()) {
        m.presented_retrace = m.retraces.load();
        m.backend->present(m);
    }
}

}  // namespace k2
