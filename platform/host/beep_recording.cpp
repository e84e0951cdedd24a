/*
 * Turns the logged beeper changes into a complete WAV image in memory, then writes it out in one
 * go. Times arrive as retrace counts and become sample positions through sample_at, for the
 * changes and the end alike. The changes must be in rising retrace order, since the walk through
 * them never goes back.
 */
#include "platform/host/beep_recording.hpp"

#include <cmath>
#include <fstream>

#include "platform/machine/sound.hpp"
#include "platform/machine/timer.hpp"

namespace k2 {

namespace {

constexpr int16_t kLevel = 8000;  // of 32767

// Low byte first, as WAV wants: -8000 arrives as 0xE0C0 and goes out as C0 E0.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The first sample of retrace r.
uint64_t sample_at(uint64_t retrace) {
    return static_cast<uint64_t>(static_cast<long double>(retrace) * kRetraceNs * kRecordingRate / 1'000'000'000);
}

}  // namespace

std::string beep_wav(const std::vector<BeepEvent>& changes, uint64_t end) {
    const uint64_t samples = sample_at(end);
    std::string out;
    out.reserve(44 + samples * 2);
    out += "RIFF";
    put32(out, static_cast<uint32_t>(36 + samples * 2));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);                     // PCM
    put16(out, 1);                     // mono
    put32(out, kRecordingRate);
    put32(out, kRecordingRate * 2);    // bytes a second
    put16(out, 2);                     // bytes a sample
    put16(out, 16);                    // bits a sample
    out += "data";
    put32(out, static_cast<uint32_t>(samples * 2));
    double phase = 0;  // of the square wave, in periods
    size_t next = 0;
    double hz = 0;
    for (uint64_t s = 0; s < samples; ++s) {
        // A loop, since several changes can fall on one sample; the last of them sets the pitch.
        while (next < changes.size() && sample_at(changes[next].retrace) <= s) {
            const int frequency = changes[next++].frequency;
            hz = frequency > 0 ? divisor_output_hz(beeper_divisor(frequency)) : 0;
        }
        int16_t v = 0;
        if (hz > 0) {
            // The phase carries over from one pitch to the next, so the wave doesn't restart at a
            // change. At 1000 Hz it gains 1/48 a sample, about 24 samples high, then 24 low.
            phase += hz / kRecordingRate;
            phase -= std::floor(phase);
            v = phase < 0.5 ? kLevel : static_cast<int16_t>(-kLevel);
        }
        put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

bool write_beep_recording(Machine& machine, const std::string& path) {
    std::vector<BeepEvent> changes;
    {
        // Held only for the copy, not while the file is built and written.
        std::lock_guard<std::mutex> hold(machine.beep_log_lock);
        changes = machine.beep_log;
    }
    std::ofstream out(path, std::ios::binary);
    out << beep_wav(changes, machine.retraces.load());
    return static_cast<bool>(out);
}

}  // namespace k2
