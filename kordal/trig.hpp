// Integer trigonometry for programs: sine and cosine in thousandths of milliradian angles, the
// direction angle of a vector and its eight-way direction code, by table interpolation.
#pragma once

#include <cstdint>

#include "kordal/program_slot.hpp"

namespace k2 {

inline constexpr int kFullTurn = 6283;     // milliradians
inline constexpr int kTableStep = 158;     // milliradians (thousandths of the tangent) a step

// Builds the four interpolation tables with double precision, each value truncated.
void build_trig_tables(TrigTables& tables);

// 1000 sin(a / 1000), -999..999.
int16_t sin_milli(const TrigTables& tables, int16_t a);

// 1000 cos(a / 1000), -999..999.
int16_t cos_milli(const TrigTables& tables, int16_t a);

// The angle of the vector (x, y) in milliradians, -3141..3141, positive toward positive y.
int16_t angle_milli(const TrigTables& tables, int16_t x, int16_t y);

// The direction code (0 none, 1 +x, 2 +x-y, 3 -y, 4 -x-y, 5 -x, 6 -x+y, 7 +y, 8 +x+y) nearest to
// the vector (x, y).
int16_t direction_of(int16_t x, int16_t y);

}  // namespace k2
