// One run of a program and the two steps around it: loading the system variables and the
// constants, and taking the controls back.
#include "kordal/variables.hpp"

#include <cstddef>
#include <cstring>

#include "arith/world.hpp"
#include "arith/wrap16.hpp"
#include "kordal/decoded.hpp"
#include "kordal/interpreter.hpp"
#include "kordal/names.hpp"
#include "kordal/program_keys.hpp"
#include "kordal/run_observer.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

// The fixed constants; ms and mr come from the settings at every run.
constexpr std::array<int16_t, kConstants> kFixedConstants = {
    0,                 // ms
    kContactDistance,  // bd
    kSpeedLimit,       // mv
    kHalfWidth,        // hw
    kHalfHeight,       // vw
    kGoalSize,         // gs
    kPiTimes1000,      // pi
    0,                 // mr
    0, 0,  // unnamed
};

// The mirror of a nonzero direction word by its low byte, taken as a signed 8-bit value.
constexpr std::array<int8_t, 256> make_mirrored_by_low_byte() {
    std::array<int8_t, 256> mirrored{};
    for (int b = 0; b < 256; ++b) {
        const int low = b < 128 ? b : b - 256;
        mirrored[static_cast<size_t>(b)] = static_cast<int8_t>((13 - low) % 8 + 1);
    }
    return mirrored;
}
constexpr std::array<int8_t, 256> kMirroredByLowByte = make_mirrored_by_low_byte();
static_assert(kMirroredByLowByte[1] == 5 && kMirroredByLowByte[8] == 6 && kMirroredByLowByte[0xFF] == 7);

// 0 for a set flag, 1 for a clear one: the language's truth values.
int16_t truth(bool set) { return set ? 0 : 1; }

// The four words x, y, vx, vy lie in a row in BodyState and in the system variables alike.
static_assert(offsetof(BodyState, vy) == 3 * sizeof(int16_t));
static_assert(sv_my == sv_mx + 1 && sv_vx == sv_mx + 2 && sv_vy == sv_mx + 3);
static_assert(sv_ex == sv_mx + 4 && sv_bx == sv_mx + 8);

// Writes x, y, vx, vy of a body into `to` in the player's frame: the right player's x and vx
// are negated, as (v ^ -1) + 1 with the word's wrap.
template <bool Mirrored>
void load_body(int16_t* to, const BodyState& body) {
    constexpr std::array<int, 4> kFlip = {Mirrored ? -1 : 0, 0, Mirrored ? -1 : 0, 0};
    std::array<int16_t, 4> words;
    std::memcpy(words.data(), &body.x, sizeof words);
    for (size_t i = 0; i < words.size(); ++i) to[i] = static_cast<int16_t>((words[i] ^ kFlip[i]) - kFlip[i]);
}

// The constants: the fixed ones, and ms and mr from the settings.
void load_constants(Context& ctx) {
    const Settings& s = ctx.settings;
    const bool normal = s.game_type == 1;
    std::array<int16_t, kConstants> c = kFixedConstants;
    c[cn_ms] = normal ? s.max_score : 32767;
    c[cn_mr] = normal ? s.max_round : 32767;
    ctx.programs.constants = c;
}

// The system variables and the constants of player P (0 right, 1 left), written straight into
// the shared tables: each value goes from the record it comes from to its word, never through a
// copy of words just stored (a wide load of narrow stores still on their way waits for them).
template <int P>
void load_frame(Context& ctx, const ProgramKeys& keys) {
    constexpr int kOther = 1 - P;
    constexpr bool kRight = P == 0;
    auto& v = ctx.programs.system;
    const auto& bodies = ctx.physics.bodies;
    load_body<kRight>(&v[sv_mx], bodies[P]);
    load_body<kRight>(&v[sv_ex], bodies[kOther]);
    load_body<kRight>(&v[sv_bx], bodies[kBall]);

    const PreviousControls& before = ctx.programs.previous_controls[kOther];
    v[sv_bk] = truth(before.brake != 0);
    v[sv_re] = truth(before.repulsion != 0);
    v[sv_di] = kRight ? before.direction : mirror_direction(before.direction);

    const MatchState& m = ctx.match;
    const Settings& s = ctx.settings;
    v[sv_ti] = static_cast<int16_t>(m.clock / 50);
    v[sv_ro] = wrap16(m.round_number);
    v[sv_mp] = m.score[P];
    v[sv_ep] = m.score[kOther];
    v[sv_nc] = wrap16(m.tick - 90);
    v[sv_ri] = P;
    v[sv_fm] = truth(s.fast_mode != 0);
    v[sv_dl] = s.wait_time;

    v[sv_kd] = kRight ? mirror_direction(keys.controls.direction) : keys.controls.direction;
    v[sv_kr] = truth(keys.controls.repulsion);
    v[sv_kb] = truth(keys.controls.brake);
    v[sv_kn] = keys.highest;
    v[sv_vs] = static_cast<int16_t>(ctx.machine.tick_count.load(std::memory_order_relaxed));

    load_constants(ctx);
}

// Takes bk, re and di back into player P's controls.
template <int P>
void store_outputs(Context& ctx) {
    const auto& v = ctx.programs.system;
    const int16_t brake = v[sv_bk], repulsion = v[sv_re], direction = v[sv_di];
    PlayerControls& controls = ctx.physics.controls[P];
    controls.brake = brake == 0 ? 1 : 0;
    controls.repulsion = repulsion == 0 ? 1 : 0;
    controls.direction = P == 1 ? direction : mirror_direction(direction);
}

// One run of player P's program; `load` fills the system variables and the constants.
template <int P, typename LoadFrame>
void run_side(Context& ctx, const LoadFrame& load) {
    InterpreterState& run = ctx.programs.run;
    ProgramSlot& slot = ctx.programs.slot[P];
    run.current_player = P;
    run.nest_level = 0;
    run.position = 0;
    run.term_depth = 0;
    const uint8_t* text = slot.text.data();
    const auto size = static_cast<uint32_t>(slot.text.size());
    run.text = text;
    run.size = size;
    run.internal = slot.internal.data();
    run.user = slot.user.data();
    load();
    if (run.observer != nullptr) run.observer->before_run(ctx);
    // A run whose first statement is "@" (the idle program) ends where it starts.
    if (size == 0 || text[0] != '@') {
        if (ctx.programs.reader == ProgramReader::decoded && slot.decoded.decoded()) {
            run_decoded(ctx, slot.decoded);
        } else {
            exec_block(ctx);
        }
    } else if (run.observer != nullptr) {
        run.observer->before_statement(ctx);   // the "@" that ends the idle program's run
    }
    store_outputs<P>(ctx);
    if (run.observer != nullptr) run.observer->after_run(ctx);
}

}  // namespace

int16_t mirror_direction(int16_t d) { return d == 0 ? 0 : kMirroredByLowByte[static_cast<uint8_t>(d)]; }

void run_program(Context& ctx, int player, const ProgramKeys& keys) {
    if (player == 0) {
        run_side<0>(ctx, [&] { load_frame<0>(ctx, keys); });
    } else {
        run_side<1>(ctx, [&] { load_frame<1>(ctx, keys); });
    }
}

void run_program_in_frame(Context& ctx, int player, const std::array<int16_t, kSystemVariables>& system) {
    const auto load = [&] {
        ctx.programs.system = system;
        load_constants(ctx);
    };
    if (player == 0) {
        run_side<0>(ctx, load);
    } else {
        run_side<1>(ctx, load);
    }
}

}  // namespace k2
