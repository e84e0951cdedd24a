// The beeper (8253 counter 1 driving the speaker): on at a frequency, or off. Every change is
// kept in Machine::beep_log as (retrace, frequency; 0 silent) while record_beeps is on.
#pragma once

namespace k2 {

struct Context;
struct Machine;

inline constexpr int kBeeperClock = 2'457'600;  // Hz, the counter's input clock

void beep_on(Context& ctx, int freq);
void beep_off(Context& ctx);

// The same for the retrace thread, which holds only the machine.
void beeper_on(Machine& machine, int freq);
void beeper_off(Machine& machine);

// The frequency the speaker sounds now (the counter's divisor applied), 0 when silent.
double beeper_output_hz(const Machine& machine);

}  // namespace k2
