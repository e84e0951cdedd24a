// Speed of the match engine: one physics step.
#include <benchmark/benchmark.h>

#include <memory>

#include "match/physics.hpp"
#include "shell/context.hpp"

namespace {

// One physics step of a lively position: both players thrusting toward the ball, one repelling
// now and then, so collisions and wall bounces occur along the way.
void BM_physics_step(benchmark::State& state) {
    auto ctx = std::make_unique<k2::Context>();
    k2::build_distance_tables(*ctx);
    k2::seed_random(ctx->random, 1);
    auto& ph = ctx->physics;
    ph.bodies[0].x = 400;
    ph.bodies[1].x = -400;
    ph.bodies[2].vy = 500;
    int64_t n = 0;
    for (auto _ : state) {
        ph.controls[0].direction = static_cast<int16_t>(1 + (n >> 6) % 8);
        ph.controls[1].direction = static_cast<int16_t>(1 + (n >> 5) % 8);
        ph.controls[1].repulsion = static_cast<uint8_t>((n >> 7) & 1);
        k2::physics_step(*ctx);
        k2::measure_touch(*ctx);
        benchmark::DoNotOptimize(ph.bodies);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_physics_step);

}  // namespace
