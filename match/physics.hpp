// The physics of the three bodies: one step per game tick, integer arithmetic on 16-bit values
// (distances from arith/distance).
//
// World units: x -1200..1200, y -600..600 (y grows downwards); a body moves velocity / 30 a tick.
// Body 0 is the right player, 1 the left player, 2 the ball.
#pragma once

#include <cstdint>

#include "arith/world.hpp"
#include "state/match_state.hpp"

namespace k2 {

struct Context;

// Physical constants of the physics alone (the shared ones are in arith/world.hpp).
inline constexpr int kBrakingSpeedLimit = 360;
inline constexpr int kVelocityDivisor = 30;
inline constexpr int kForceRamp = 24;          // ticks until a switched force settles

// Advances the bodies of ctx.physics by one tick with the current controls. A direction outside
// 0..8 ends the program through fatal_error. Draws four numbers from ctx.random per player.
void physics_step(Context& ctx);

// Turns the contact flag left by physics_step into the contact strength in touch_strength
// (0..about 200: the largest velocity change of a body since the last contact, per 720).
void measure_touch(Context& ctx);

}  // namespace k2
