// The decoded form against the byte reader, and heavy programs against idle ones, side by side
// (side_by_side.hpp):
//   straight-line kordal: nanoseconds per byte of a program of weight about 2000 that runs
//                         every byte, decoded and by the byte reader;
//   weight 29,000:        ticks a second of two bots of weight about 29,000 against two idle
//                         programs ("@"), each tick a goal check, a physics step, a contact
//                         measure and both sides' stepping, from seed 1.
#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <string>

#include "kordal/interpreter.hpp"
#include "kordal/loader.hpp"
#include "kordal/program_keys.hpp"
#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "match/rules.hpp"
#include "arith/random.hpp"
#include "shell/context.hpp"
#include "bench_programs.hpp"
#include "side_by_side.hpp"

namespace {

// Steering arithmetic with no selection: every byte runs.
constexpr const char* kChunk =
    "x1=((bx-mx)#(by-my))x2=(s(x1)\"500)x3=(c(x1)\"500)x4=(x2,x3)di=(x2@x3)re=(x4<100)x5+=(x4/7)x6=`(x1+pi)";

int16_t weight_of(const std::string& source) {
    return k2::measure_program(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(source.data()), source.size()));
}

// The chunk repeated as often as the weight stays at most `weight`, then "@".
std::string straight_line(int weight) {
    std::string source;
    while (weight_of(source + kChunk + "@") <= weight) source += kChunk;
    return source + "@";
}

std::unique_ptr<k2::Context> new_context(const std::string& source) {
    auto ctx = std::make_unique<k2::Context>();
    k2::build_distance_tables(ctx->physics.distance);
    k2::seed_random(ctx->random, 1);
    ctx->settings.fast_mode = 1;
    k2::bench::load_source(*ctx, 0, source);
    k2::bench::load_source(*ctx, 1, source);
    for (k2::PlayerInfo& info : ctx->players) info.is_human = false;
    ctx->physics.bodies[0] = {400, -120, -35, 12, 0, 0};
    ctx->physics.bodies[1] = {-400, 80, 20, -9, 0, 0};
    ctx->physics.bodies[k2::kBall] = {150, 300, 600, -700, 0, 0};
    return ctx;
}

void BM_straight_line_decoded_over_bytes(benchmark::State& state) {
    const std::string source = straight_line(2000);
    auto decoded = new_context(source);
    auto bytes = new_context(source);
    bytes->programs.reader = k2::ProgramReader::bytes;
    const k2::ProgramKeys keys{};   // nothing held
    const double runs = 2000;
    const double run_bytes = static_cast<double>(weight_of(source) - 6);   // what a run reads
    bench::SideBySide timing;
    int iteration = 0;
    for (auto _ : state) {
        timing.measure(
            iteration++, runs * run_bytes, [&] { for (int r = 0; r < runs; ++r) k2::run_program(*decoded, 1, keys); },
            [&] { for (int r = 0; r < runs; ++r) k2::run_program(*bytes, 1, keys); });
    }
    state.counters["weight"] = weight_of(source);
    timing.report(state, "decoded_per_byte", "bytes_per_byte");
}
BENCHMARK(BM_straight_line_decoded_over_bytes)->Iterations(100)->Unit(benchmark::kMillisecond);

void tick(k2::Context& ctx) {
    if (k2::goal_check(ctx) != -1) {
        ctx.physics.bodies[k2::kBall] = {0, 0, 0, 300, 0, 0};
    }
    k2::physics_step(ctx);
    k2::measure_touch(ctx);
    k2::step_players(ctx);
}

void BM_weight_29000_ticks_over_idle(benchmark::State& state) {
    const std::string source = straight_line(29000);
    auto heavy = new_context(source);
    auto idle = new_context("@");
    constexpr int kTicks = 200;
    bench::SideBySide timing;
    int iteration = 0;
    for (auto _ : state) {
        timing.measure(
            iteration++, kTicks, [&] { for (int t = 0; t < kTicks; ++t) tick(*heavy); },
            [&] { for (int t = 0; t < kTicks; ++t) tick(*idle); });
    }
    timing.report(state, "heavy_tick", "idle_tick");
    // Ticks a second from the median times.
    state.counters["heavy_ticks_per_second"] = 1e9 / state.counters["heavy_tick_ns"];
    state.counters["idle_ticks_per_second"] = 1e9 / state.counters["idle_tick_ns"];
    state.counters["weight"] = weight_of(source);
}
BENCHMARK(BM_weight_29000_ticks_over_idle)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
