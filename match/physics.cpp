#include "match/physics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "arith/distance.hpp"
#include "arith/random.hpp"
#include "arith/wrap16.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

struct Thrust {
    int16_t x, y;
};

// Acceleration added by a thrust direction; diagonals are 48 / sqrt 2, rounded down.
constexpr Thrust kThrust[] = {
    {0, 0},      // 0 none
    {48, 0},     // 1 right
    {34, -34},   // 2 up-right
    {0, -48},    // 3 up
    {-34, -34},  // 4 up-left
    {-48, 0},    // 5 left
    {-34, 34},   // 6 down-left
    {0, 48},     // 7 down
    {34, 34},    // 8 down-right
};
static_assert(std::size(kThrust) == 9, "one row per direction code 0..8");

// Uniform draw scaled to 0..range-1 as rand() * range / 32768 (32-bit product; never negative,
// so the division is a shift).
int scaled_draw(Context& ctx, int range) {
    return static_cast<int>(static_cast<unsigned>(next_random(ctx.random)) * static_cast<unsigned>(range) >> 15);
}

// The pairs of bodies, in the order their contacts are resolved.
constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};

// The bodies during one step: a local copy, stored back once at the end of the step.
using Motion = std::array<BodyState, kBodies>;

// Difference and distance of one pair of bodies.
struct Pair {
    int dx, dy, d;
};

// Difference and distance of pair `pair`, bodies i and j, from the positions of m.
template <int pair>
Pair pair_of(const PhysicsState& ph, const Motion& m) {
    constexpr int i = kPairs[pair][0], j = kPairs[pair][1];
    const int16_t dx = wrap16(m[i].x - m[j].x);
    const int16_t dy = wrap16(m[i].y - m[j].y);
    const int d = distance_of(ph.distance, dx, dy);
    return {dx, dy, d < 1 ? 1 : d};
}

// The same for the contact test alone: a pair with a component of 130 or more is at least 130
// apart (the approximate length is never more than 1 below the longer component), beyond
// contact, and its distance is not worked out.
constexpr int kBeyondContact = kContactDistance + 2;
template <int pair>
Pair pair_for_contact(const PhysicsState& ph, const Motion& m) {
    constexpr int i = kPairs[pair][0], j = kPairs[pair][1];
    const int16_t dx = wrap16(m[i].x - m[j].x);
    const int16_t dy = wrap16(m[i].y - m[j].y);
    if (std::max(std::abs(int{dx}), std::abs(int{dy})) >= kBeyondContact) return {dx, dy, kBeyondContact};
    return pair_of<pair>(ph, m);
}

// The force coefficient of each player from its repulsion flag and ramp.
void update_forces(PhysicsState& ph) {
    for (int i = 0; i < 2; ++i) {
        ForceState& f = ph.force[i];
        const int16_t flag = ph.controls[i].repulsion;
        f.ramp = static_cast<uint16_t>(f.ramp + 1 > kForceRamp ? kForceRamp : f.ramp + 1);
        if (flag != f.last_repulsion) {
            f.ramp = 0;
            f.last_repulsion = flag;
        }
        f.coefficient = flag != 0 ? wrap16(f.ramp / 6 - 8) : wrap16(12 - f.ramp / 3);
    }
}

// The pull (or push) between player i and the ball with its random spread; the draw order is
// part of the game: J1, J2, the ball's x jitter, its y jitter.
template <int i>
void apply_ball_force(Context& ctx, Motion& m, const Pair& to_ball, int coefficient) {
    const int d32 = to_ball.d >> 5;                   // d / 32: a pair distance is at least 1
    const int q = wrap16(d32 * d32 + 1);             // never 0: no square is -1 modulo 65536
    const int j1 = scaled_draw(ctx, 8) + 6;
    const int fx = wrap16(wrap16(wrap16(to_ball.dx * coefficient) / q * j1) / 10);
    m[i].ax = wrap16(m[i].ax - fx);
    const int j2 = scaled_draw(ctx, 8) + 6;
    const int fy = wrap16(wrap16(wrap16(to_ball.dy * coefficient) / q * j2) / 10);
    m[i].ay = wrap16(m[i].ay - fy);
    m[kBall].ax = wrap16(m[kBall].ax + fx + scaled_draw(ctx, 5) - 2);
    m[kBall].ay = wrap16(m[kBall].ay + fy + scaled_draw(ctx, 5) - 2);
}

[[noreturn]] void bad_direction(int16_t direction) {
    fatal_error({"@di = ", std::to_string(direction), fatal_text(FatalText::direction),
                 fatal_text(FatalText::bad_value)});
}

void apply_thrust(const PhysicsState& ph, Motion& m) {
    for (int i = 0; i < 2; ++i) {
        const int16_t direction = ph.controls[i].direction;
        if (direction < 0 || direction > 8) bad_direction(direction);
        m[i].ax = wrap16(m[i].ax + kThrust[direction].x);
        m[i].ay = wrap16(m[i].ay + kThrust[direction].y);
    }
}

// One unit toward 0: the friction of a body that does not brake. Without a branch: a slow body's
// velocity changes sign from tick to tick, which the processor cannot foresee.
constexpr int toward_zero(int v) { return wrap16(v - (v > 0) + (v < 0)); }

void integrate(const PhysicsState& ph, Motion& m) {
    const DistanceTables& distance = ph.distance;
    for (int i = 0; i < kBodies; ++i) {
        int vx = wrap16(m[i].vx + m[i].ax);
        int vy = wrap16(m[i].vy + m[i].ay);
        const bool braking = i < 2 && ph.controls[i].brake != 0;
        if (braking) {
            vx = wrap16(vx - vx / 10);
            vy = wrap16(vy - vy / 10);
        } else {
            vx = toward_zero(vx);
            vy = toward_zero(vy);
        }
        // The approximate length is at most 1.414 times the longer component (the ratio table
        // tops out at 707 per 500): a velocity whose longer component is short enough is under
        // the limit without being measured.
        const int limit = braking ? kBrakingSpeedLimit : kSpeedLimit;
        const int longer = std::max(std::abs(vx), std::abs(vy));
        if (longer * 1414 > limit * 1000) {
            const int speed = distance_of(distance, vx, vy);
            if (speed > limit) {
                vx = wrap16(vx * limit / speed);
                vy = wrap16(vy * limit / speed);
            }
        }
        m[i].vx = static_cast<int16_t>(vx);
        m[i].vy = static_cast<int16_t>(vy);
        m[i].x = wrap16(m[i].x + vx / kVelocityDivisor);
        m[i].y = wrap16(m[i].y + vy / kVelocityDivisor);
    }
}

// Elastic contact of equal masses along the line of centres of bodies i and j, then half the way
// to a separation of 121.6 for each body; false when they are apart or not approaching.
template <int i, int j>
bool collide_pair(Motion& m, const Pair& p) {
    const int d = p.d;
    if (d > kContactDistance) return false;
    const int32_t closing = (m[i].vx - m[j].vx) * p.dx + (m[i].vy - m[j].vy) * p.dy;
    const int o = wrap16(2 * closing / d);
    if (o >= 0) return false;
    const int ix = o * p.dx / 2 / d;
    const int iy = o * p.dy / 2 / d;
    m[i].vx = wrap16(m[i].vx - ix);
    m[i].vy = wrap16(m[i].vy - iy);
    m[j].vx = wrap16(m[j].vx + ix);
    m[j].vy = wrap16(m[j].vy + iy);
    // (d - 121.6) / 2 truncated toward zero, in tenths: never an exact integer, so this equals
    // the floating-point form for every d.
    const int c = (10 * d - 1216) / 20;
    const int sx = -c * p.dx / d;
    const int sy = -c * p.dy / d;
    m[i].x = wrap16(m[i].x + sx);
    m[i].y = wrap16(m[i].y + sy);
    m[j].x = wrap16(m[j].x - sx);
    m[j].y = wrap16(m[j].y - sy);
    return true;
}

// Reflection strictly beyond a wall; a body exactly on it stays.
bool bounce_walls(Motion& m) {
    bool touched = false;
    for (int i = 0; i < kBodies; ++i) {
        if (m[i].x < -kHalfWidth) { m[i].x = wrap16(-2 * kHalfWidth - m[i].x); m[i].vx = wrap16(-m[i].vx); touched = true; }
        if (m[i].x > kHalfWidth) { m[i].x = wrap16(2 * kHalfWidth - m[i].x); m[i].vx = wrap16(-m[i].vx); touched = true; }
        if (m[i].y < -kHalfHeight) { m[i].y = wrap16(-2 * kHalfHeight - m[i].y); m[i].vy = wrap16(-m[i].vy); touched = true; }
        if (m[i].y > kHalfHeight) { m[i].y = wrap16(2 * kHalfHeight - m[i].y); m[i].vy = wrap16(-m[i].vy); touched = true; }
    }
    return touched;
}

}  // namespace

void physics_step(Context& ctx) {
    PhysicsState& ph = ctx.physics;
    ctx.machine.touch_strength.store(0, std::memory_order_relaxed);
    Motion m = ph.bodies;
    for (BodyState& body : m) {
        body.ax = 0;
        body.ay = 0;
    }
    update_forces(ph);
    // Before the forces only the pairs with the ball are read.
    const Pair right_ball = pair_of<1>(ph, m);
    const Pair left_ball = pair_of<2>(ph, m);
    apply_ball_force<0>(ctx, m, right_ball, ph.force[0].coefficient);
    apply_ball_force<1>(ctx, m, left_ball, ph.force[1].coefficient);
    apply_thrust(ph, m);
    integrate(ph, m);
    // Every pair from the new positions, not recomputed between the contacts.
    const Pair players = pair_for_contact<0>(ph, m);
    const Pair right_after = pair_for_contact<1>(ph, m);
    const Pair left_after = pair_for_contact<2>(ph, m);
    bool touched = collide_pair<0, 1>(m, players);
    touched |= collide_pair<0, 2>(m, right_after);
    touched |= collide_pair<1, 2>(m, left_after);
    touched |= bounce_walls(m);
    ph.bodies = m;
    // The contact flag is raised once for the whole step; the retrace handler may clear it at
    // any frame, which is the same as clearing it just before or after the step.
    if (touched) ctx.machine.touch_strength.store(1, std::memory_order_relaxed);
}

void measure_touch(Context& ctx) {
    PhysicsState& ph = ctx.physics;
    // One value on its own, shared with the retrace handler: no ordering with other data.
    int strength = ctx.machine.touch_strength.load(std::memory_order_relaxed);
    if (strength == 0) return;
    for (int i = 0; i < kBodies; ++i) {
        const BodyState& b = ph.bodies[i];
        const unsigned a = static_cast<unsigned>(std::abs(ph.touch_vx[i] - b.vx));
        const unsigned c = static_cast<unsigned>(std::abs(ph.touch_vy[i] - b.vy));
        const unsigned larger = a > c ? a : c;
        const unsigned blended = (a + c) * 5u / 7u;
        const int t = static_cast<int>(larger > blended ? larger : blended);
        if (t > strength) strength = t;
        ph.touch_vx[i] = b.vx;
        ph.touch_vy[i] = b.vy;
    }
    ctx.machine.touch_strength.store(wrap16(strength * 100 / 720), std::memory_order_relaxed);
}

}  // namespace k2
