// The table-driven distance approximation that the physics and kordal programs share: the
// length of a vector of 16-bit components, from the ratio of its shorter to its longer
// component.
#pragma once

#include <array>
#include <cstdint>

namespace k2 {

inline constexpr int kDistanceClamp = 22000;   // the answer when either component is beyond +-22000

// Built once at start-up (build_distance_tables); all zero until then, and so is every distance.
struct DistanceTables {
    std::array<int16_t, 11> base{}, slope{};
    // base[e / 100] + (e % 100) * slope[e / 100] / 50 for the ratio e = 0..1000 of the shorter
    // to the longer component in thousandths: the two tables above read in one step.
    std::array<int16_t, 1001> by_ratio{};
};

void build_distance_tables(DistanceTables& tables);

// Approximate length of the vector (a, b), on ints holding 16-bit values: even, truncated,
// within about 5.5% below the true length; kDistanceClamp when either is beyond +-22000.
inline int distance_of(const DistanceTables& tables, int a, int b) {
    const unsigned p = static_cast<unsigned>(a < 0 ? -a : a);
    const unsigned q = static_cast<unsigned>(b < 0 ? -b : b);
    const unsigned s = p < q ? p : q;
    const unsigned l = p < q ? q : p;
    if (l > static_cast<unsigned>(kDistanceClamp)) return kDistanceClamp;
    if (l == 0) return 0;
    const unsigned e = s * 1000u / l;  // 0..1000
    // g <= 707 and l <= 22000: the product and the result (at most 31108) stay in range.
    return static_cast<int>(static_cast<unsigned>(tables.by_ratio[e]) * l / 1000u * 2u);
}

inline int16_t approx_distance(const DistanceTables& tables, int16_t a, int16_t b) {
    return static_cast<int16_t>(distance_of(tables, a, b));
}

}  // namespace k2
