#include "platform/machine/timer.hpp"

#include <chrono>
#include <thread>

#include "platform/host/backend.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/sound.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "platform/host/host_text.hpp"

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

[[noreturn]] void bad_touch_sound() { fatal_error({utf8_to_sjis("touch_sound の値が不正です。(inc_crtv_intr)")}); }

bool real(const Context& ctx) { return ctx.machine.clock == ClockKind::real_clock && ctx.machine.real_clock; }

// Virtual clock: lets the next retrace happen now.
void virtual_retrace(Context& ctx) {
    Machine& m = ctx.machine;
    m.virtual_ns = static_cast<int64_t>(m.retraces.load() + 1) * kRetraceNs;
    m.retraces.fetch_add(1);
    if (m.handler_installed) inc_crtv_intr(ctx);
    poll_host(ctx);
}

void sleep_a_little() { std::this_thread::sleep_for(std::chrono::microseconds(500)); }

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
        if (clock::now() - deadline > std::chrono::milliseconds(200)) deadline = clock::now();  // after a stall
    }
}

void inc_crtv_intr(Context& ctx) {
    if (!retrace_step(ctx.machine, ctx.settings.touch_sound)) bad_touch_sound();
}

void install_retrace_handler(Context& ctx) {
    forget_interrupts(ctx);  // the Ctrl-Cs typed while a child program had the terminal
    ctx.machine.handler_touch_sound = ctx.settings.touch_sound;
    ctx.machine.handler_installed = true;
}

void remove_retrace_handler(Context& ctx) { ctx.machine.handler_installed = false; }

void start_real_clock(Context& ctx) {
    if (ctx.machine.real_clock) return;
    ctx.machine.clock = ClockKind::real_clock;
    ctx.machine.real_clock = std::make_shared<RealClock>(ctx.machine);
}

void stop_real_clock(Context& ctx) {
    ctx.machine.real_clock.reset();
    ctx.machine.clock = ClockKind::virtual_clock;
}

void raise_handler_fault(Context& ctx) {
    // Called on every host poll: a plain load sees the (rare) fault, and only then is it taken
    // over in one indivisible step.
    std::atomic<bool>& fault = ctx.machine.handler_fault;
    if (fault.load(std::memory_order_relaxed) && fault.exchange(false)) bad_touch_sound();
}

void wait_retrace(Context& ctx) {
    poll_host(ctx);
    if (!real(ctx)) {
        virtual_retrace(ctx);
        return;
    }
    const uint64_t start = ctx.machine.retraces.load();
    while (ctx.machine.retraces.load() == start) {
        sleep_a_little();
        poll_host(ctx);
    }
}

void wait_frames(Context& ctx, int n) {
    for (int i = 0; i < n; ++i) {
        wait_retrace(ctx);
        clear_key_buffer(ctx);
    }
}

void wait_frames_or_key(Context& ctx, int n) {
    flush_keys(ctx);
    forget_taps(ctx);
    if (ctx.settings.fast_mode == 1) return;
    for (int i = 0; i < n; ++i) {
        wait_retrace(ctx);
        if (any_key_down(ctx)) return;
    }
}

void wait_ms(Context& ctx, int ms) {
    if (ms <= 0) {
        poll_host(ctx);
        return;
    }
    Machine& m = ctx.machine;
    if (!real(ctx)) {
        const int64_t target = m.virtual_ns + static_cast<int64_t>(ms) * 1'000'000;
        while (static_cast<int64_t>(m.retraces.load() + 1) * kRetraceNs <= target) virtual_retrace(ctx);
        m.virtual_ns = target;
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        poll_host(ctx);
        sleep_a_little();
    }
    poll_host(ctx);
}

void wait_for_tick_byte(Context& ctx, int n) {
    while (ctx.machine.tick_byte.load() < n) {
        if (!ctx.machine.handler_installed) return;  // nothing counts: waiting would never end
        wait_retrace(ctx);
    }
}

int64_t virtual_time_ns(const Context& ctx) { return ctx.machine.virtual_ns; }

}  // namespace k2
