#include "match/physics.hpp"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/host_text.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"

namespace k2 {
namespace {

// 16-bit wrap of an int result, as the 16-bit registers of the original hold it.
constexpr int16_t wrap16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(v))); }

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

// Uniform draw scaled to 0..range-1 as rand() * range / 32768 (32-bit product).
int scaled_draw(Context& ctx, int range) { return next_random(ctx.random) * range / 32768; }

// The pairs, in the order of PhysicsState::pair_positions.
constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};

// The positions of two bodies in one word, for the test of a moved pair.
uint64_t packed_positions(const BodyState& a, const BodyState& b) {
    return uint64_t{static_cast<uint16_t>(a.x)} | uint64_t{static_cast<uint16_t>(a.y)} << 16 |
           uint64_t{static_cast<uint16_t>(b.x)} << 32 | uint64_t{static_cast<uint16_t>(b.y)} << 48;
}

// Difference and distance of pair `pair`, bodies i and j: a pure function of the two positions,
// so it is recomputed only when one of the bodies has moved since the last time.
template <int pair>
void compute_pair(Context& ctx) {
    constexpr int i = kPairs[pair][0], j = kPairs[pair][1];
    PhysicsState& ph = ctx.physics;
    const BodyState& bi = ph.bodies[i];
    const BodyState& bj = ph.bodies[j];
    const uint64_t positions = packed_positions(bi, bj);
    if (ph.pair_known[pair] && ph.pair_positions[pair] == positions) return;
    const int16_t dx = wrap16(bi.x - bj.x);
    const int16_t dy = wrap16(bi.y - bj.y);
    int16_t d = approx_distance(ctx, dx, dy);
    if (d < 1) d = 1;
    ph.pair_dx[i][j] = dx;
    ph.pair_dx[j][i] = wrap16(-dx);
    ph.pair_dy[i][j] = dy;
    ph.pair_dy[j][i] = wrap16(-dy);
    ph.pair_dist[i][j] = d;
    ph.pair_dist[j][i] = d;
    ph.pair_positions[pair] = positions;
    ph.pair_known[pair] = true;
}

void compute_pairs(Context& ctx) {
    compute_pair<0>(ctx);
    compute_pair<1>(ctx);
    compute_pair<2>(ctx);
}

// Before the forces only the pairs with the ball are read; the players' pair is computed again
// after integration before anything reads it.
void compute_ball_pairs(Context& ctx) {
    compute_pair<1>(ctx);
    compute_pair<2>(ctx);
}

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

// The player-ball pull (or push) with its random spread; the draw order is part of the game.
void apply_ball_forces(Context& ctx) {
    PhysicsState& ph = ctx.physics;
    BodyState& ball = ph.bodies[kBall];
    for (int i = 0; i < 2; ++i) {
        BodyState& p = ph.bodies[i];
        const int d = ph.pair_dist[i][kBall];
        const int16_t q = wrap16((d / 32) * (d / 32) + 1);
        const int coefficient = ph.force[i].coefficient;
        const int j1 = scaled_draw(ctx, 8) + 6;
        const int16_t fx = wrap16(wrap16(wrap16(ph.pair_dx[i][kBall] * coefficient) / q * j1) / 10);
        p.ax = wrap16(p.ax - fx);
        const int j2 = scaled_draw(ctx, 8) + 6;
        const int16_t fy = wrap16(wrap16(wrap16(ph.pair_dy[i][kBall] * coefficient) / q * j2) / 10);
        p.ay = wrap16(p.ay - fy);
        ball.ax = wrap16(ball.ax + fx + scaled_draw(ctx, 5) - 2);
        ball.ay = wrap16(ball.ay + fy + scaled_draw(ctx, 5) - 2);
    }
}

[[noreturn]] void bad_direction(int16_t direction) {
    fatal_error({"@di = ", std::to_string(direction), utf8_to_sjis(" : ディレクション"),
                 utf8_to_sjis("の値が異常です。")});
}

void apply_thrust(PhysicsState& ph) {
    for (int i = 0; i < 2; ++i) {
        const int16_t direction = ph.controls[i].direction;
        if (direction < 0 || direction > 8) bad_direction(direction);
        ph.bodies[i].ax = wrap16(ph.bodies[i].ax + kThrust[direction].x);
        ph.bodies[i].ay = wrap16(ph.bodies[i].ay + kThrust[direction].y);
    }
}

// One unit toward 0: the friction of a body that does not brake.
constexpr int16_t toward_zero(int16_t v) { return v > 0 ? wrap16(v - 1) : v < 0 ? wrap16(v + 1) : v; }

void integrate(Context& ctx) {
    PhysicsState& ph = ctx.physics;
    for (int i = 0; i < kBodies; ++i) {
        BodyState& b = ph.bodies[i];
        b.vx = wrap16(b.vx + b.ax);
        b.vy = wrap16(b.vy + b.ay);
        const bool braking = i < 2 && ph.controls[i].brake != 0;
        if (braking) {
            b.vx = wrap16(b.vx - b.vx / 10);
            b.vy = wrap16(b.vy - b.vy / 10);
        } else {
            b.vx = toward_zero(b.vx);
            b.vy = toward_zero(b.vy);
        }
        const int speed = approx_distance(ctx, b.vx, b.vy);
        const int limit = braking ? kBrakingSpeedLimit : kSpeedLimit;
        if (speed > limit) {
            b.vx = wrap16(b.vx * limit / speed);
            b.vy = wrap16(b.vy * limit / speed);
        }
        b.x = wrap16(b.x + b.vx / kVelocityDivisor);
        b.y = wrap16(b.y + b.vy / kVelocityDivisor);
    }
}

// Elastic contact of equal masses along the line of centres, then half the way to a separation
// of 121.6 for each body. Distances and differences are those after integration, for all pairs.
bool collide(PhysicsState& ph) {
    bool touched = false;
    for (const auto& pair : kPairs) {
        BodyState& bi = ph.bodies[pair[0]];
        BodyState& bj = ph.bodies[pair[1]];
        const int d = ph.pair_dist[pair[0]][pair[1]];
        const int dx = ph.pair_dx[pair[0]][pair[1]];
        const int dy = ph.pair_dy[pair[0]][pair[1]];
        if (d > kContactDistance) continue;
        const int32_t closing = (bi.vx - bj.vx) * dx + (bi.vy - bj.vy) * dy;
        const int16_t o = wrap16(2 * closing / d);
        if (o >= 0) continue;
        touched = true;
        const int ix = o * dx / 2 / d;
        const int iy = o * dy / 2 / d;
        bi.vx = wrap16(bi.vx - ix);
        bi.vy = wrap16(bi.vy - iy);
        bj.vx = wrap16(bj.vx + ix);
        bj.vy = wrap16(bj.vy + iy);
        // (d - 121.6) / 2 truncated toward zero, in tenths: never an exact integer, so this
        // equals the floating-point form for every d.
        const int c = (10 * d - 1216) / 20;
        const int sx = -c * dx / d;
        const int sy = -c * dy / d;
        bi.x = wrap16(bi.x + sx);
        bi.y = wrap16(bi.y + sy);
        bj.x = wrap16(bj.x - sx);
        bj.y = wrap16(bj.y - sy);
    }
    return touched;
}

// Reflection strictly beyond a wall; a body exactly on it stays.
bool bounce_walls(PhysicsState& ph) {
    bool touched = false;
    for (BodyState& b : ph.bodies) {
        if (b.x < -kHalfWidth) { b.x = wrap16(-2 * kHalfWidth - b.x); b.vx = wrap16(-b.vx); touched = true; }
        if (b.x > kHalfWidth) { b.x = wrap16(2 * kHalfWidth - b.x); b.vx = wrap16(-b.vx); touched = true; }
        if (b.y < -kHalfHeight) { b.y = wrap16(-2 * kHalfHeight - b.y); b.vy = wrap16(-b.vy); touched = true; }
        if (b.y > kHalfHeight) { b.y = wrap16(2 * kHalfHeight - b.y); b.vy = wrap16(-b.vy); touched = true; }
    }
    return touched;
}

}  // namespace

void build_distance_tables(Context& ctx) {
    PhysicsState& ph = ctx.physics;
    for (int i = 0; i <= 10; ++i) {
        ph.dist_base[i] = static_cast<int16_t>(std::hypot(100.0 * i, 1000.0) / 2);
    }
    for (int j = 0; j < 10; ++j) {
        ph.dist_slope[j] = static_cast<int16_t>((ph.dist_base[j + 1] - ph.dist_base[j]) * 50 / 100 / 2);
    }
    ph.dist_slope[10] = 0;
    for (int e = 0; e <= 1000; ++e) {
        const int k = e / 100;
        const int r = e % 100;
        ph.dist_by_ratio[static_cast<size_t>(e)] = static_cast<int16_t>(ph.dist_base[k] + r * ph.dist_slope[k] / 50);
    }
    ph.pair_known = {};   // distances from other tables are stale
}

int16_t approx_distance(const Context& ctx, int16_t a, int16_t b) {
    if (a < -kDistanceClamp || b < -kDistanceClamp || a > kDistanceClamp || b > kDistanceClamp) {
        return kDistanceClamp;
    }
    const int p = std::abs(a);
    const int q = std::abs(b);
    if (p + q == 0) return 0;
    const int s = p < q ? p : q;
    const int l = p < q ? q : p;
    const int e = s * 1000 / l;  // 0..1000
    const int g = ctx.physics.dist_by_ratio[static_cast<size_t>(e)];
    return wrap16(g * l / 1000 * 2);
}

void physics_step(Context& ctx) {
    PhysicsState& ph = ctx.physics;
    ctx.machine.touch_strength.store(0, std::memory_order_relaxed);
    for (BodyState& b : ph.bodies) {
        b.ax = 0;
        b.ay = 0;
    }
    update_forces(ph);
    compute_ball_pairs(ctx);
    apply_ball_forces(ctx);
    apply_thrust(ph);
    integrate(ctx);
    compute_pairs(ctx);
    // The contact flag is raised once for the whole step; the retrace handler may clear it at
    // any frame, which is the same as clearing it just before or after the step.
    const bool collided = collide(ph);
    const bool bounced = bounce_walls(ph);
    if (collided || bounced) ctx.machine.touch_strength.store(1, std::memory_order_relaxed);
}

void measure_touch(Context& ctx) {
    PhysicsState& ph = ctx.physics;
    // One value on its own, shared with the retrace handler: no ordering with other data.
    int strength = ctx.machine.touch_strength.load(std::memory_order_relaxed);
    if (strength == 0) return;
    for (int i = 0; i < kBodies; ++i) {
        const BodyState& b = ph.bodies[i];
        const int a = std::abs(ph.touch_vx[i] - b.vx);
        const int c = std::abs(ph.touch_vy[i] - b.vy);
        const int larger = a > c ? a : c;
        const int blended = (a + c) * 5 / 7;
        const int t = larger > blended ? larger : blended;
        if (t > strength) strength = t;
        ph.touch_vx[i] = b.vx;
        ph.touch_vy[i] = b.vy;
    }
    ctx.machine.touch_strength.store(wrap16(strength * 100 / 720), std::memory_order_relaxed);
}

}  // namespace k2
