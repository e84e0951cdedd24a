#include "platform/machine/sound.hpp"

#include "platform/machine/machine.hpp"

namespace k2 {

namespace {

void log_change(Machine& m, int frequency) {
    if (!m.record_beeps) return;
    std::lock_guard<std::mutex> hold(m.beep_log_lock);
    if (!m.beep_log.empty() && m.beep_log.back().frequency == frequency) return;
    if (m.beep_log.empty() && frequency == 0) return;
    m.beep_log.push_back(BeepEvent{m.retraces.load(), frequency});
}

}  // namespace

void beeper_on(Machine& m, int freq) {
    // The divisor, rounded to nearest; one that does not fit in 16 bits is written as 0.
    long divisor = freq > 0 ? (kBeeperClock + freq / 2) / freq : 0;
    if (divisor > 0xFFFF) divisor = 0;
    m.beep_divisor = static_cast<int>(divisor);
    m.beep_frequency = freq;
    m.beep_sounding = true;
    log_change(m, freq);
}

void silence_beeper(Machine& m) {
    m.beep_sounding = false;
    m.beep_frequency = 0;
    log_change(m, 0);
}

double beeper_output_hz(const Machine& m) {
    if (!m.beep_sounding) return 0;
    int divisor = m.beep_divisor;
    return static_cast<double>(kBeeperClock) / (divisor == 0 ? 65536 : divisor);
}

}  // namespace k2
