#include "arith/random.hpp"

namespace k2 {

void seed_random(RandomState& rng, uint32_t seed) {
    // Spread the seed so that neighbouring seeds start far apart; 0 is not a valid xorshift state.
    uint32_t s = seed * 2654435761u + 0x9E3779B9u;
    rng.state = s == 0 ? 1u : s;
}

}  // namespace k2
