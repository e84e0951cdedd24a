// KORVEL2_SOUND records what the beeper plays: a scripted collision, heard in the WAV file at
// the frequencies of its touch sound, and silence with the touch sound off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/backend.hpp"
#include "platform/host/beep_recording.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"
#include "tests/support/temp_path.hpp"

namespace {

std::vector<int16_t> wav_samples(const std::string& path, int& rate) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string wav = bytes.str();
    EXPECT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    auto u16 = [&](size_t at) { return static_cast<unsigned>(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8); };
    EXPECT_EQ(u16(20), 1u);  // PCM
    EXPECT_EQ(u16(22), 1u);  // mono
    EXPECT_EQ(u16(34), 16u);
    rate = static_cast<int>(u16(24) | u16(26) << 16);
    std::vector<int16_t> samples;
    for (size_t at = 44; at + 1 < wav.size(); at += 2) samples.push_back(static_cast<int16_t>(u16(at)));
    return samples;
}

// The frequency of the square wave in the samples [from, to): rising edges counted between the
// first and the last; 0 when there are fewer than two.
double tone_hz(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
    std::vector<size_t> edges;
    for (size_t i = from + 1; i < to && i < s.size(); ++i)
        if (s[i - 1] <= 0 && s[i] > 0) edges.push_back(i);
    if (edges.size() < 2) return 0;
    return static_cast<double>(edges.size() - 1) * rate / static_cast<double>(edges.back() - edges.front());
}

// A collision of strength 100 at the first retrace, then the retraces after it, recorded.
std::vector<int16_t> record_collision(int touch_sound, int& rate) {
    const std::string path = k2test::temp_path("collision.wav");
    setenv("KORVEL2_SOUND", path.c_str(), 1);
    auto ctx = std::make_unique<k2::Context>();
    k2::open_platform(ctx->machine);
    unsetenv("KORVEL2_SOUND");
    ctx->settings.touch_sound = static_cast<int16_t>(touch_sound);
    k2::install_retrace_handler(ctx->machine);
    ctx->machine.touch_strength = 100;
    k2::wait_frames(ctx->machine, 10);
    k2::close_platform(ctx->machine);
    return wav_samples(path, rate);
}

TEST(BeepRecording, ACollisionSoundsAtTheTouchSoundsFrequencies) {
    int rate = 0;
    const std::vector<int16_t> samples = record_collision(3, rate);
    ASSERT_EQ(rate, k2::kRecordingRate);
    const double per_retrace = rate * (k2::kRetraceNs / 1e9);
    ASSERT_NEAR(static_cast<double>(samples.size()), 10 * per_retrace, 2);
    // The rising touch sound of a collision of strength 100: a tone each retrace, then silence.
    const double expected[] = {0, 4100, 6150, 9225, 13836, 20754, 0, 0};
    for (size_t r = 0; r < std::size(expected); ++r) {
        // Inside the retrace, clear of its edges.
        const auto from = static_cast<size_t>((static_cast<double>(r) + 0.1) * per_retrace);
        const auto to = static_cast<size_t>((static_cast<double>(r) + 0.9) * per_retrace);
        const double hz = tone_hz(samples, from, to, rate);
        if (expected[r] == 0) EXPECT_EQ(hz, 0) << "retrace " << r;
        else EXPECT_NEAR(hz, expected[r], expected[r] * 0.01) << "retrace " << r;
    }
}

TEST(BeepRecording, TheTouchSoundOffIsSilence) {
    int rate = 0;
    const std::vector<int16_t> samples = record_collision(0, rate);
    ASSERT_FALSE(samples.empty());
    for (int16_t s : samples) ASSERT_EQ(s, 0);
}

}  // namespace
