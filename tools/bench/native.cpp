// The interpreter against compiled code: a tick of Striker against Chaser (examples/) played by
// the programs, and the same tick with both programs' logic written by hand in C++ below. Before
// timing, the two are played side by side and must give the same controls tick for tick.
//
// Batches of 4000 ticks each way, side by side (side_by_side.hpp), from seed 1.
//   whole tick:     goal check, physics step, contact measure, both sides' stepping
//   stepping alone: both sides' stepping over positions recorded from the same match (the copy of
//                   each position into the bodies, timed alone, is taken off both)
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "kordal/loader.hpp"
#include "datafile/scramble.hpp"
#include "kordal/trig.hpp"
#include "kordal/variables.hpp"
#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "arith/random.hpp"
#include "match/rules.hpp"
#include "shell/context.hpp"
#include "side_by_side.hpp"

namespace {

constexpr uint32_t kSeed = 1;
constexpr int kCheckTicks = 50000;   // ticks the two ways must agree on before any timing
constexpr int kBatchTicks = 4000;    // ticks per batch and way

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string& examples_dir() {
    static const std::string dir = std::string(KORVEL2_SOURCE_DIR) + "/examples/";
    return dir;
}

// Keeps the low 16 bits, as the programs' arithmetic does.
int16_t w16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// What a program sees of the match in its own frame (the right player's x values negated).
struct Frame {
    int16_t mx, my, vx, vy, bx, by;
};

Frame frame_of(const k2::Context& ctx, int player) {
    const int s = player == 0 ? -1 : 1;
    const k2::BodyState& me = ctx.physics.bodies[static_cast<size_t>(player)];
    const k2::BodyState& ball = ctx.physics.bodies[k2::kBall];
    return {w16(s * me.x), me.y, w16(s * me.vx), me.vy, w16(s * ball.x), ball.y};
}

void set_controls(k2::Context& ctx, int player, int16_t di, int16_t re, int16_t bk) {
    k2::PlayerControls& c = ctx.physics.controls[static_cast<size_t>(player)];
    c.brake = bk == 0 ? 1 : 0;
    c.repulsion = re == 0 ? 1 : 0;
    c.direction = player == 1 ? di : k2::mirror_direction(di);
}

// examples/striker.kdl by hand.
void native_striker(k2::Context& ctx, int player) {
    const Frame f = frame_of(ctx, player);
    const int16_t x0 = w16(f.bx - f.mx), x1 = w16(f.by - f.my);
    int16_t di, re;
    if (f.bx < w16(f.mx + 60)) {
        const int16_t x2 = w16(w16(f.bx - 250) - f.mx);
        const int16_t x3 = w16(x1 < 0 ? x1 + 180 : x1 - 180);
        di = k2::direction_of(x2, x3);
        re = 1;
    } else {
        di = k2::direction_of(x0, x1);
        re = f.bx > 800 && k2::approx_distance(ctx.physics.distance, x0, x1) < 200 ? 0 : 1;
    }
    const int16_t bk = k2::approx_distance(ctx.physics.distance, f.vx, f.vy) > 650 && k2::approx_distance(ctx.physics.distance, x0, x1) > 400 ? 0 : 1;
    set_controls(ctx, player, di, re, bk);
}

// examples/chaser.kdl by hand.
void native_chaser(k2::Context& ctx, int player) {
    const Frame f = frame_of(ctx, player);
    set_controls(ctx, player, k2::direction_of(w16(f.bx - f.mx), w16(f.by - f.my)), 1, 1);
}

// step_players for the two hand-written sides: Striker right, Chaser left.
void native_step(k2::Context& ctx) {
    native_striker(ctx, 0);
    native_chaser(ctx, 1);
    for (size_t p = 0; p < 2; ++p) {
        const k2::PlayerControls& c = ctx.physics.controls[p];
        k2::PreviousControls& before = ctx.programs.previous_controls[p];
        before.direction = c.direction;
        before.repulsion = c.repulsion != 0;
        before.brake = c.brake != 0;
    }
}

void interpreted_step(k2::Context& ctx) { k2::step_players(ctx); }

// The bodies at their marks, the ball sent up or down at random, as a round starts.
void start_position(k2::Context& ctx) {
    auto& ph = ctx.physics;
    for (k2::BodyState& b : ph.bodies) b = k2::BodyState{};
    ph.touch_vx = {0, 0, 0};
    ph.touch_vy = {0, 0, 0};
    ph.bodies[0].x = 400;
    ph.bodies[1].x = -400;
    const int magnitude = (k2::next_random(ctx.random) * 3600 / 32768 + 720) / 6;
    const int sign = (k2::next_random(ctx.random) * 2 / 32768) * 2 - 1;
    ph.bodies[k2::kBall].vy = static_cast<int16_t>(magnitude * sign);
}

template <void (*Step)(k2::Context&)>
void tick(k2::Context& ctx) {
    if (k2::goal_check(ctx) != -1) start_position(ctx);
    k2::physics_step(ctx);
    k2::measure_touch(ctx);
    Step(ctx);
}

std::unique_ptr<k2::Context> new_match(bool programs) {
    auto ctx = std::make_unique<k2::Context>();
    k2::build_distance_tables(ctx->physics.distance);
    k2::seed_random(ctx->random, kSeed);
    ctx->settings.fast_mode = 1;
    if (programs) {
        // Built-in loads from the text: no file to find, and the same text the examples hold.
        for (int p = 0; p < 2; ++p) {
            const std::string stored = k2::scramble_text(read_file(examples_dir() + (p == 0 ? "striker.kdl" : "chaser.kdl")));
            k2::load_program(*ctx, p, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()));
        }
    }
    for (k2::PlayerInfo& info : ctx->players) info.is_human = false;
    start_position(*ctx);
    return ctx;
}

bool same_controls(const k2::Context& a, const k2::Context& b) {
    for (size_t p = 0; p < 2; ++p) {
        const k2::PlayerControls &x = a.physics.controls[p], &y = b.physics.controls[p];
        if (x.direction != y.direction || x.repulsion != y.repulsion || x.brake != y.brake) return false;
    }
    return true;
}

// Plays the two ways side by side; false at the first tick whose controls differ.
bool agree(k2::Context& interpreted, k2::Context& native, int ticks) {
    for (int t = 0; t < ticks; ++t) {
        tick<interpreted_step>(interpreted);
        tick<native_step>(native);
        if (!same_controls(interpreted, native)) return false;
    }
    return true;
}

void BM_tick_interpreted_over_native(benchmark::State& state) {
    auto interpreted = new_match(true);
    auto native = new_match(false);
    if (!agree(*interpreted, *native, kCheckTicks)) {
        state.SkipWithError("the hand-written Striker and Chaser do not give the programs' controls");
        return;
    }
    bench::SideBySide timing;
    int iteration = 0;
    for (auto _ : state) {
        timing.measure(
            iteration++, kBatchTicks, [&] { for (int t = 0; t < kBatchTicks; ++t) tick<interpreted_step>(*interpreted); },
            [&] { for (int t = 0; t < kBatchTicks; ++t) tick<native_step>(*native); });
    }
    if (!same_controls(*interpreted, *native)) state.SkipWithError("the two ways parted while timed");
    timing.report(state, "interpreted", "native");
}
BENCHMARK(BM_tick_interpreted_over_native)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_stepping_interpreted_over_native(benchmark::State& state) {
    auto interpreted = new_match(true);
    auto native = new_match(false);
    if (!agree(*interpreted, *native, kCheckTicks)) {
        state.SkipWithError("the hand-written Striker and Chaser do not give the programs' controls");
        return;
    }
    // Positions of the match as it goes on, with the controls of the tick before.
    struct Position {
        std::array<k2::BodyState, 3> bodies;
        std::array<k2::PreviousControls, 2> previous;
    };
    std::vector<Position> positions(kBatchTicks);
    for (Position& p : positions) {
        tick<interpreted_step>(*interpreted);
        p.bodies = interpreted->physics.bodies;
        p.previous = interpreted->programs.previous_controls;
    }
    auto place = [](k2::Context& ctx, const Position& p) {
        ctx.physics.bodies = p.bodies;
        ctx.programs.previous_controls = p.previous;
    };
    bench::SideBySide timing;
    int iteration = 0;
    for (auto _ : state) {
        timing.measure(
            iteration++, kBatchTicks,
            [&] {
                for (const Position& p : positions) {
                    place(*interpreted, p);
                    interpreted_step(*interpreted);
                }
            },
            [&] {
                for (const Position& p : positions) {
                    place(*native, p);
                    native_step(*native);
                }
            },
            [&] {
                return bench::seconds_of([&] {
                    for (const Position& p : positions) {
                        place(*native, p);
                        benchmark::DoNotOptimize(native->physics.bodies);
                    }
                });
            });
    }
    timing.report(state, "interpreted", "native");
}
BENCHMARK(BM_stepping_interpreted_over_native)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
