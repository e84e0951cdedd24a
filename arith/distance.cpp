/*
 * Fills base and slope at steps of 100 thousandths, then folds both into by_ratio.
 */
#include "arith/distance.hpp"

#include <cmath>

namespace k2 {

void build_distance_tables(DistanceTables& t) {
    for (int i = 0; i <= 10; ++i) {
        t.base[i] = static_cast<int16_t>(std::hypot(100.0 * i, 1000.0) / 2);
    }
    for (int j = 0; j < 10; ++j) {
        t.slope[j] = static_cast<int16_t>((t.base[j + 1] - t.base[j]) * 50 / 100 / 2);
    }
    // Read just for e = 1000, where r is 0, so base[10] = 707 stands.
    t.slope[10] = 0;
    for (int e = 0; e <= 1000; ++e) {
        const int k = e / 100;
        const int r = e % 100;
        t.by_ratio[static_cast<size_t>(e)] = static_cast<int16_t>(t.base[k] + r * t.slope[k] / 50);
    }
}

}  // namespace k2
