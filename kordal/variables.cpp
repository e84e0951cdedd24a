#include "kordal/variables.hpp"

#include "kordal/names.hpp"
#include "match/player_stepping.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

// The fixed constants; ms and mr are set before every run.
constexpr std::array<int16_t, kConstants> kFixedConstants = {
    0,     // ms
    128,   // bd
    720,   // mv
    1200,  // hw
    600,   // vw
    240,   // gs
    3141,  // pi
    0,     // mr
    0, 0,  // unnamed
};

int16_t negate(int16_t v) { return static_cast<int16_t>(static_cast<uint16_t>(-static_cast<int32_t>(v))); }

}  // namespace

int16_t mirror_direction(int16_t d) {
    if (d == 0) return 0;
    const auto low = static_cast<int8_t>(static_cast<uint8_t>(d & 0xFF));
    return static_cast<int16_t>((13 - low) % 8 + 1);
}

void load_system_variables(Context& ctx) { load_system_variables(ctx, program_keys(ctx)); }

void load_system_variables(Context& ctx, const ProgramKeys& input) {
    const int p = ctx.programs.run.current_player;
    const int other = 1 - p;
    const bool right = p == 0;
    const auto& bodies = ctx.physics.bodies;
    auto& v = ctx.programs.system;
    auto mirrored = [right](int16_t x) { return right ? negate(x) : x; };

    const BodyState& own = bodies[static_cast<size_t>(p)];
    const BodyState& opponent = bodies[static_cast<size_t>(other)];
    const BodyState& ball = bodies[kBall];
    v[sv_mx] = mirrored(own.x);
    v[sv_my] = own.y;
    v[sv_vx] = mirrored(own.vx);
    v[sv_vy] = own.vy;
    v[sv_ex] = mirrored(opponent.x);
    v[sv_ey] = opponent.y;
    v[sv_fx] = mirrored(opponent.vx);
    v[sv_fy] = opponent.vy;
    v[sv_bx] = mirrored(ball.x);
    v[sv_by] = ball.y;
    v[sv_dx] = mirrored(ball.vx);
    v[sv_dy] = ball.vy;

    const PreviousControls& before = ctx.programs.previous_controls[static_cast<size_t>(other)];
    v[sv_bk] = before.brake != 0 ? 0 : 1;
    v[sv_re] = before.repulsion != 0 ? 0 : 1;
    v[sv_di] = right ? before.direction : mirror_direction(before.direction);

    const MatchState& m = ctx.match;
    const Settings& s = ctx.settings;
    v[sv_ti] = static_cast<int16_t>(m.clock / 50);
    v[sv_ro] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(m.round_number)));
    v[sv_mp] = m.score[static_cast<size_t>(p)];
    v[sv_ep] = m.score[static_cast<size_t>(other)];
    v[sv_nc] = static_cast<int16_t>(static_cast<uint16_t>(m.tick - 90));
    v[sv_ri] = static_cast<int16_t>(p);
    v[sv_fm] = s.fast_mode != 0 ? 0 : 1;
    v[sv_dl] = s.wait_time;

    const HeldControls& keys = input.controls;
    v[sv_kd] = right ? mirror_direction(keys.direction) : keys.direction;
    v[sv_kr] = keys.repulsion ? 0 : 1;
    v[sv_kb] = keys.brake ? 0 : 1;
    v[sv_kn] = input.highest;
    v[sv_vs] = static_cast<int16_t>(ctx.machine.tick_count.load(std::memory_order_relaxed));

    const bool normal = s.game_type == 1;
    ctx.programs.constants = kFixedConstants;
    ctx.programs.constants[cn_ms] = normal ? s.max_score : 32767;
    ctx.programs.constants[cn_mr] = normal ? s.max_round : 32767;
}

void store_program_outputs(Context& ctx) {
    const int p = ctx.programs.run.current_player;
    const auto& v = ctx.programs.system;
    PlayerControls& controls = ctx.physics.controls[static_cast<size_t>(p)];
    controls.brake = v[sv_bk] == 0 ? 1 : 0;
    controls.repulsion = v[sv_re] == 0 ? 1 : 0;
    controls.direction = p == 1 ? v[sv_di] : mirror_direction(v[sv_di]);
}

}  // namespace k2
