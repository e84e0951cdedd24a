/*
 * Integer sine, cosine and arc tangent in milliradians, by linear interpolation in tables that
 * build_trig_tables must have filled first. The sine and cosine fold an angle into one quarter
 * turn and restore the sign; angle_milli folds a vector into a ratio of at most 1000. direction_of
 * needs no tables.
 */
#include "kordal/trig.hpp"

#include "arith/world.hpp"

#include <cmath>
#include <cstdlib>

namespace k2 {
namespace {

// Interpolates a table at t >= 0: base[t / 158] + (t % 158) * slope[t / 158] / 50.
template <typename Base, typename Slope>
int interpolate(const Base& base, const Slope& slope, int t) {
    // For the sine at t = 200, i is 1 and the rest 42: 157 + 42 * 48 / 50 = 197.
    const int i = t / kTableStep;
    return base[static_cast<size_t>(i)] + (t % kTableStep) * slope[static_cast<size_t>(i)] / 50;
}

// The first remainder may be negative; adding a full turn and reducing again brings it to
// 0..kFullTurn - 1.
int wrap_turn(int16_t a) { return ((a % kFullTurn) + kFullTurn) % kFullTurn; }

}  // namespace

void build_trig_tables(TrigTables& tables) {
    for (int j = 0; j < 11; ++j) {
        tables.sin_base[static_cast<size_t>(j)] = static_cast<int16_t>(std::trunc(1000.0 * std::sin(158.0 * j / 1000.0)));
    }
    for (int k = 0; k < 10; ++k) {
        // The cosine is the sine's rate of change, taken 52 milliradians into each step and stored
        // per 50, which interpolate divides out.
        tables.sin_slope[static_cast<size_t>(k)] = static_cast<int16_t>(std::trunc(50.0 * std::cos((158.0 * k + 52.0) / 1000.0)));
    }
    for (int i = 0; i < 8; ++i) {
        tables.atan_base[static_cast<size_t>(i)] = static_cast<int16_t>(std::trunc(1000.0 * std::atan(158.0 * i / 1000.0)));
    }
    for (size_t j = 0; j < 7; ++j) {
        // Each slope needs the next base, hence one base more than slopes.
        tables.atan_slope[j] = static_cast<int16_t>((tables.atan_base[j + 1] - tables.atan_base[j]) * 50 / 158);
    }
}

int16_t sin_milli(const TrigTables& tables, int16_t angle) {
    const int a = wrap_turn(angle);
    const int q = a * 4 / kFullTurn;
    static constexpr int kOffset[4] = {0, 3142, 3142, 6283};  // t = |offset - a|
    const int t = std::abs(kOffset[q] - a);
    const int v = interpolate(tables.sin_base, tables.sin_slope, t);
    return static_cast<int16_t>(q < 2 ? v : -v);
}

int16_t cos_milli(const TrigTables& tables, int16_t angle) {
    const int a = wrap_turn(angle);
    const int q = a * 4 / kFullTurn;
    static constexpr int kOffset[4] = {1571, 1571, 4713, 4713};  // t = |offset - a|
    static constexpr int kSign[4] = {1, -1, -1, 1};
    const int t = std::abs(kOffset[q] - a);
    return static_cast<int16_t>(kSign[q] * interpolate(tables.sin_base, tables.sin_slope, t));
}

int16_t angle_milli(const TrigTables& tables, int16_t x16, int16_t y16) {
    int x = x16, y = y16;
    if (x < -10000 || x > 10000 || y < -10000 || y > 10000) {
        x /= 2;
        y /= 2;
    }
    // The zero cases come after the halving, which can turn a 1 into 0, and keep the division
    // below from a zero divisor. The vector 0,0 gives angle 0.
    if (y == 0) return static_cast<int16_t>(x < 0 ? kPiTimes1000 : 0);
    if (x == 0) return static_cast<int16_t>(y > 0 ? 1571 : -1571);
    const int a = std::abs(x), b = std::abs(y);
    const bool flat = a > b;
    // Dividing the smaller by the larger keeps r within the table. For 300,400 r is 750, v is 640
    // and the result 1571 - 640 = 931.
    const int r = flat ? b * 1000 / a : a * 1000 / b;
    const int v = interpolate(tables.atan_base, tables.atan_slope, r);
    int result;
    if (flat) {
        if (x > 0) result = y > 0 ? v : -v;
        else result = y > 0 ? kPiTimes1000 - v : v - kPiTimes1000;
    } else {
        if (x > 0) result = y > 0 ? 1571 - v : v - 1571;
        else result = y > 0 ? 1571 + v : -1571 - v;
    }
    return static_cast<int16_t>(result);
}

// 29/70 is close to the tangent of an eighth of a half turn, so the eight directions get nearly
// equal sectors: 1000,300 compares 150 with 207 and gives 1, while 1000,500 gives 8. The vector
// 0,0 gives 0.
int16_t direction_of(int16_t x, int16_t y) {
    const int a = std::abs(x / 2), b = std::abs(y / 2);
    if (b < a * 29 / 70) return static_cast<int16_t>(x > 0 ? 1 : 5);
    if (a < b * 29 / 70) return static_cast<int16_t>(y > 0 ? 7 : 3);
    if (x > 0) return static_cast<int16_t>(y > 0 ? 8 : 2);
    if (x < 0) return static_cast<int16_t>(y > 0 ? 6 : 4);
    return 0;
}

}  // namespace k2
