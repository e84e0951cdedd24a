/*
 * Keeps the beeper's divisor, frequency and on/off state in the machine and logs each change, with
 * silence as frequency 0.
 */
#include "platform/machine/sound.hpp"

#include "platform/machine/machine.hpp"

namespace k2 {

namespace {

void log_change(Machine& m, int frequency) {
    if (!m.record_beeps) return;
    // Held for the look at the last entry as well as the append, since both threads log; a
    // repeated frequency or a leading silence adds nothing.
    std::lock_guard<std::mutex> hold(m.beep_log_lock);
    if (!m.beep_log.empty() && m.beep_log.back().frequency == frequency) return;
    if (m.beep_log.empty() && frequency == 0) return;
    m.beep_log.push_back(BeepEvent{m.retraces.load(), frequency});
}

}  // namespace

int beeper_divisor(int freq) {
    // Adding freq / 2 rounds to nearest: 50 Hz gives 49152, while 37 Hz gives 66422, too large, so
    // 0.
    const long divisor = freq > 0 ? (kBeeperClock + freq / 2) / freq : 0;
    return divisor > 0xFFFF ? 0 : static_cast<int>(divisor);
}

double divisor_output_hz(int divisor) { return static_cast<double>(kBeeperClock) / (divisor == 0 ? 65536 : divisor); }

void beeper_on(Machine& m, int freq) {
    m.beep_divisor = beeper_divisor(freq);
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
    return divisor_output_hz(m.beep_divisor);
}

}  // namespace k2
