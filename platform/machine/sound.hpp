// The beeper (8253 counter 1 driving the speaker): on at a frequency, or off. Every change is
// kept in Machine::beep_log as (retrace, frequency; 0 silent) while record_beeps is on.
#pragma once

#include <atomic>

#include "platform/machine/machine.hpp"

namespace k2 {

inline constexpr int kBeeperClock = 2'457'600;  // Hz, the counter's input clock

void beeper_on(Machine& machine, int freq);
// Silences the beeper and logs the change; beeper_off calls it when there is anything to do.
void silence_beeper(Machine& machine);

// The retrace handler (on the clock thread, which holds only the machine) and every tick of a
// match turn the beeper off, nearly always while it is off already: then, with no log kept,
// nothing would change and nothing is written. (Only beeper_on and silence_beeper write the
// beeper, and each leaves beep_frequency 0 exactly when beep_sounding is false.)
inline void beeper_off(Machine& machine) {
    if (machine.record_beeps || machine.beep_sounding.load(std::memory_order_relaxed)) silence_beeper(machine);
}

inline void beep_on(Machine& m, int freq) { beeper_on(m, freq); }
inline void beep_off(Machine& m) { beeper_off(m); }

// The frequency the speaker sounds now (the counter's divisor applied), 0 when silent.
double beeper_output_hz(const Machine& machine);

// The counter's divisor for a frequency, rounded to nearest (one that does not fit in 16 bits is
// written as 0), and the frequency a divisor gives (0 counts as 65536).
int beeper_divisor(int freq);
double divisor_output_hz(int divisor);

}  // namespace k2
