#include "platform/machine/timer.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/host/backend.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_sleep.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/sound.hpp"

namespace k2 {

// The retrace thread of the real clock: one tick every kRetraceNs on a monotonic deadline.
class RealClock {
public:
    explicit RealClock(Machine& machine) : machine_(machine), thread_([this] { run(); }) {}
    ~RealClock() {
        stop_ = true;
        thread_.join();
    }
    RealClock(const RealClock&) = delete;
    RealClock& operator=(const RealClock&) = delete;

private:
    void run();

    Machine& machine_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

namespace {

// Shift as the 16-bit hardware does: a count of 16 or more (or negative) gives 0.
int16_t shift_left_16(int value, int count) {
    if (count < 0 || count >= 16) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(value << count));
}

// One retrace of the handler on the machine; false when touch_sound is no known sound.
bool retrace_step(Machine& m, int touch_sound) {
    m.tick_byte.fetch_add(1);
    m.tick_count.fetch_add(1);
    const int16_t t = m.touch_strength.exchange(0);  // read and clear in one step
    int16_t& s = m.touch_state;
    switch (touch_sound) {
        case 0: break;
        case 1: {  // falling octaves
            if (t != 0) s = static_cast<int16_t>(t / 20);
            int16_t f = shift_left_16(7, s);
            if (f > 40) beeper_on(m, f);
            else beeper_off(m);
            s = static_cast<int16_t>(s - 1 < 0 ? 0 : s - 1);
            break;
        }
        case 2: {  // falling by thirds
            if (t != 0) s = shift_left_16(7, t / 20);
            if (s > 40) beeper_on(m, s);
            else beeper_off(m);
            s = static_cast<int16_t>(s / 3);
            break;
        }
        case 3: {  // rising
            if (t > 60) s = static_cast<int16_t>(10000 / t + 4000);
            if (s > 40) beeper_on(m, s);
            else beeper_off(m);
            s = s > 14000 ? int16_t{0} : static_cast<int16_t>(s / 2 * 3);
            break;
        }
        case 4:  // click
            if (t > 60) beeper_on(m, 50);
            else beeper_off(m);
            break;
        default: return false;
    }
    return true;
}

[[noreturn]] void bad_touch_sound() { fatal_error({"touch_sound ", fatal_text(FatalText::invalid_value), "(inc_crtv_intr)"}); }

bool real(const Machine& m) { return m.clock == ClockKind::real_clock && m.real_clock; }
bool paced(const Machine& m) { return m.clock == ClockKind::paced_clock; }

int64_t host_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Paced clock: the host time at which the next retrace is due.
int64_t next_paced_retrace_ns(const Machine& m) {
    return m.paced_origin_ns + static_cast<int64_t>(m.retraces.load() + 1) * kRetraceNs;
}

// The stall after which the retraces go on from now instead of catching up (as RealClock::run).
constexpr int64_t kPacedStallNs = 200'000'000;

// Virtual clock: lets the next retrace happen now.
void virtual_retrace(Machine& m) {
    m.virtual_ns = static_cast<int64_t>(m.retraces.load() + 1) * kRetraceNs;
    m.retraces.fetch_add(1);
    if (m.handler_installed) inc_crtv_intr(m);
    poll_host(m);
}

// The longest sleep of a wait for some milliseconds between two looks at the host.
constexpr auto kWaitSlice = std::chrono::milliseconds(2);

}  // namespace

void RealClock::run() {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now();
    while (!stop_) {
        deadline += std::chrono::nanoseconds(kRetraceNs);
        std::this_thread::sleep_until(deadline);
        if (machine_.handler_installed && !machine_.handler_fault) {
            if (!retrace_step(machine_, machine_.handler_touch_sound)) machine_.handler_fault = true;
        }
        machine_.retraces.fetch_add(1);
        machine_.retraces.notify_all();  // a wait for the retrace sleeps until this
        if (clock::now() - deadline > std::chrono::milliseconds(200)) deadline = clock::now();  // after a stall
    }
}

void inc_crtv_intr(Machine& m) {
    if (!retrace_step(m, *m.touch_sound)) bad_touch_sound();
}

void install_retrace_handler(Machine& m) {
    forget_interrupts(m);  // the Ctrl-Cs typed while a child program had the terminal
    m.handler_touch_sound = *m.touch_sound;
    m.handler_installed = true;
}

void remove_retrace_handler(Machine& m) { m.handler_installed = false; }

void start_real_clock(Machine& m) {
    if (m.real_clock || paced(m)) return;
    if constexpr (!kHostThreads) {
        start_paced_clock(m);
        return;
    }
    m.clock = ClockKind::real_clock;
    m.real_clock = std::make_shared<RealClock>(m);
}

void stop_real_clock(Machine& m) {
    m.real_clock.reset();
    m.clock = ClockKind::virtual_clock;
}

void start_paced_clock(Machine& m) {
    if (m.real_clock || paced(m)) return;
    m.paced_origin_ns = host_now_ns() - static_cast<int64_t>(m.retraces.load()) * kRetraceNs;
    m.clock = ClockKind::paced_clock;
}

void advance_paced_clock(Machine& m) {
    if (!paced(m)) return;
    const int64_t now = host_now_ns();
    if (now - next_paced_retrace_ns(m) > kPacedStallNs)
        m.paced_origin_ns = now - static_cast<int64_t>(m.retraces.load() + 1) * kRetraceNs;
    while (next_paced_retrace_ns(m) <= now) {
        if (m.handler_installed) inc_crtv_intr(m);
        m.retraces.fetch_add(1);
    }
}

void raise_handler_fault(Machine& m) {
    // Called on every host poll: a plain load sees the (rare) fault, and only then is it taken
    // over in one indivisible step.
    std::atomic<bool>& fault = m.handler_fault;
    if (fault.load(std::memory_order_relaxed) && fault.exchange(false)) bad_touch_sound();
}

void wait_retrace(Machine& m) {
    poll_host(m);
    if (paced(m)) {
        const uint64_t start = m.retraces.load();
        while (m.retraces.load() == start && paced(m)) {
            host_sleep(std::max<int64_t>(0, next_paced_retrace_ns(m) - host_now_ns()));
            advance_paced_clock(m);
            poll_host(m);
        }
        return;
    }
    if (!real(m)) {
        virtual_retrace(m);
        return;
    }
    // Asleep until the clock thread counts the retrace: an idle screen costs nothing between
    // retraces. The host is looked at again right after.
    const uint64_t start = m.retraces.load();
    while (m.retraces.load() == start && real(m)) m.retraces.wait(start);
    poll_host(m);
}

void wait_frames(Machine& m, int n) {
    for (int i = 0; i < n; ++i) {
        wait_retrace(m);
        clear_key_buffer(m);
    }
}

void wait_frames_or_key(Machine& m, int n) {
    flush_keys(m);
    forget_taps(m);
    if (*m.fast_mode == 1) return;
    for (int i = 0; i < n; ++i) {
        wait_retrace(m);
        if (any_key_down(m)) return;
    }
}

void wait_ms(Machine& m, int ms) {
    if (ms <= 0) {
        poll_host(m);
        return;
    }
    if (!real(m) && !paced(m)) {
        const int64_t target = m.virtual_ns + static_cast<int64_t>(ms) * 1'000'000;
        while (static_cast<int64_t>(m.retraces.load() + 1) * kRetraceNs <= target) virtual_retrace(m);
        m.virtual_ns = target;
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        poll_host(m);
        const auto slice = std::min<std::chrono::steady_clock::duration>(until - now, kWaitSlice);
        if (paced(m)) {
            host_sleep(std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count());
            advance_paced_clock(m);
        } else {
            std::this_thread::sleep_for(slice);
        }
    }
    poll_host(m);
}

void wait_for_tick_byte(Machine& m, int n) {
    while (m.tick_byte.load() < n) {
        if (!m.handler_installed) return;  // nothing counts: waiting would never end
        wait_retrace(m);
    }
}

int64_t virtual_time_ns(const Machine& m) { return m.virtual_ns; }

}  // namespace k2
