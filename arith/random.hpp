// The match's random generator: uniform draws 0..32767, shared by the physics and the random
// operator of kordal programs. Its whole state is one record, so a seeded match replays exactly.
#pragma once

#include <cstdint>

namespace k2 {

struct RandomState {
    uint32_t state = 1;   // never 0 (xorshift); seed() keeps it so
};

// Sets the generator to a seed; equal seeds give equal sequences.
void seed_random(RandomState& rng, uint32_t seed);

// The next draw, uniform over 0..32767 (xorshift32, bits 8..22 of the new state). Inline: the
// physics draws eight numbers a tick.
inline int16_t next_random(RandomState& rng) {
    uint32_t x = rng.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng.state = x;
    return static_cast<int16_t>((x >> 8) & 0x7FFF);
}

}  // namespace k2
