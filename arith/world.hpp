// The world of a match in numbers, shared by the physics and by kordal, which offers them to
// programs as the constants bd, mv, hw, vw, gs and pi. World units: x -1200..1200,
// y -600..600 (y grows downwards).
#pragma once

namespace k2 {

inline constexpr int kContactDistance = 128;   // between body centres (bd)
inline constexpr int kSpeedLimit = 720;        // the ball, and players not braking (mv)
inline constexpr int kHalfWidth = 1200;        // (hw)
inline constexpr int kHalfHeight = 600;        // (vw)
inline constexpr int kGoalSize = 240;          // half width of a goal mouth, depth of the zone (gs)
inline constexpr int kPiTimes1000 = 3141;      // a half turn in milliradians (pi)

}  // namespace k2
