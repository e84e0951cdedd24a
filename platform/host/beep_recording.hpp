// KORVEL2_SOUND: what the beeper played, as a WAV file (mono, 16-bit, 48000 samples a second):
// the speaker's square wave at the frequency the counter's divisor gives, from the machine's
// first retrace to its last, silence where the beeper was off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.hpp"

namespace k2 {

inline constexpr int kRecordingRate = 48000;  // samples a second

// The WAV file's bytes for the beeper's changes up to retrace `end`.
std::string beep_wav(const std::vector<BeepEvent>& changes, uint64_t end);

// Writes the machine's recording to the file KORVEL2_SOUND named; false when it cannot.
bool write_beep_recording(Machine& machine, const std::string& path);

}  // namespace k2
