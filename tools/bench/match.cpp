// Speed of the match engine: one physics step, and whole headless fast-mode matches between two
// programs (empty ones, and ones of about 500 weight), in ticks per second. Also counts the heap
// allocations of a match: the history is allocated once per match, and no tick allocates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <new>
#include <string>
#include <vector>

#include "kordal/loader.hpp"
#include "match/history.hpp"
#include "match/physics.hpp"
#include "match/rules.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/backend.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

// Heap allocations of the whole benchmark program, for the allocation counters. The
// replacements pair malloc with free, which the compiler cannot see across the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<uint64_t> g_allocations{0};

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One physics step of a lively position: both players thrusting, one repelling now and then,
// so that contacts and wall bounces occur along the way.
void BM_physics_step(benchmark::State& state) {
    auto ctx = std::make_unique<k2::Context>();
    k2::build_distance_tables(ctx->physics.distance);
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

// The physics alone of a match between two programs that do nothing: 200 rounds of 910 ticks
// (what such a match plays) with no controls, each round from the starting marks with the
// ball leaving straight up or down. The floor under the whole match's time.
void BM_physics_of_an_idle_match(benchmark::State& state) {
    constexpr int kRounds = 200, kTicksPerRound = 910;
    auto ctx = std::make_unique<k2::Context>();
    k2::build_distance_tables(ctx->physics.distance);
    k2::seed_random(ctx->random, 1);
    auto& ph = ctx->physics;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (k2::BodyState& b : ph.bodies) b = k2::BodyState{};
            ph.touch_vx = {0, 0, 0};
            ph.touch_vy = {0, 0, 0};
            ph.bodies[0].x = 400;
            ph.bodies[1].x = -400;
            const int magnitude = (k2::next_random(ctx->random) * 3600 / 32768 + 720) / 6;
            const int sign = (k2::next_random(ctx->random) * 2 / 32768) * 2 - 1;
            ph.bodies[2].vy = static_cast<int16_t>(magnitude * sign);
            for (int tick = 0; tick < kTicksPerRound; ++tick) {
                k2::physics_step(*ctx);
                k2::measure_touch(*ctx);
            }
        }
        benchmark::DoNotOptimize(ph.bodies);
    }
    state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRounds * kTicksPerRound,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_physics_of_an_idle_match)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A program that does nothing: it mirrors the other side's previous controls.
constexpr const char* kEmptyProgram = "@\n";

// A program of about 500 weight: steering by angle toward a point behind the ball, braking,
// repelling near the ball, and some bookkeeping in user variables.
constexpr const char* kBusyProgram =
    ";player = Busy\n"
    "x0=(bx-mx)y0=(by-my)x1=((x0),(y0))x2=(bx-150-mx)y2=(by-my)\n"
    "(x1<220)[{(bx<mx)[{di=((bx-260-mx)@(by-my))}{di=((x0)@(y0))}]}{di=((x2)@(y2))}]\n"
    "(x1<170)[{(dx<0)[{re=0}{re=1}]}{re=1}]\n"
    "((ex-bx),(ey-by)<260)[{(mx<ex)[{bk=1}{bk=0}]}{bk=1}]\n"
    "(vx,vy>600)[{(x1>400)[{bk=1}{bk=0}]}{}]\n"
    "z0+=1(z0>1000)[{z0=0}{}]\n"
    "w0=(dx/30)w1=(dy/30)x3=(bx+w0*8)y3=(by+w1*8)\n"
    "(y3>vw)[{y3=(vw+vw-y3)}{}]\n"
    "((x3-mx),(y3-my)<400)[{(x3>mx)[{di=((x3-mx)@(y3-my))}{}]}{}]\n"
    "(my>500)[{di=3}{}](my<-500)[{di=7}{}]\n"
    "@\n";

std::string write_program(const std::string& dir, const std::string& name, const char* text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct MatchSetup {
    std::string dir;
    std::string left, right;
};

MatchSetup prepare(const char* program) {
    char pattern[] = "/tmp/kbXXXXXX";   // a DOS 8.3 name
    MatchSetup setup;
    setup.dir = mkdtemp(pattern) ? pattern : "/tmp";
    setup.left = write_program(setup.dir, "left.kdl", program);
    setup.right = write_program(setup.dir, "right.kdl", program);
    return setup;
}

// One whole match in fast mode, no waits, no outputs; returns the ticks it ran.
int64_t run_match(const MatchSetup& setup, uint32_t seed) {
    auto ctx = std::make_unique<k2::Context>();
    ctx->files = k2::make_host_files("", setup.dir, "/usr/bin/korvel2");
    k2::open_platform(ctx->machine);
    k2::install_retrace_handler(ctx->machine);
    k2::build_distance_tables(ctx->physics.distance);
    ctx->settings.fast_mode = 1;
    ctx->settings.sudden_exec = 1;
    ctx->settings.max_score = 10;
    k2::load_program(*ctx, 0, setup.right);
    k2::load_program(*ctx, 1, setup.left);
    for (k2::PlayerInfo& p : ctx->players) p.player_name = "bench";
    setenv("KORVEL2_SEED", std::to_string(seed).c_str(), 1);
    k2::play_match(*ctx);
    const int64_t ticks = ctx->match.ticks_played;
    k2::close_platform(ctx->machine);
    return ticks;
}

int16_t weight_of(const char* program) {
    const std::string text(program);
    return k2::measure_program(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void whole_match(benchmark::State& state, const char* program) {
    const MatchSetup setup = prepare(program);
    int64_t ticks = 0, matches = 0;
    uint64_t allocations = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load();
        ticks += run_match(setup, seed++);
        allocations += g_allocations.load() - before;
        ++matches;
    }
    state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["ticks_per_match"] = static_cast<double>(ticks) / static_cast<double>(matches);
    state.counters["allocations_per_match"] = static_cast<double>(allocations) / static_cast<double>(matches);
    state.counters["weight"] = weight_of(program);
    std::filesystem::remove_all(setup.dir);
}

void BM_match_empty_programs(benchmark::State& state) { whole_match(state, kEmptyProgram); }
BENCHMARK(BM_match_empty_programs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_match_weight_500_programs(benchmark::State& state) { whole_match(state, kBusyProgram); }
BENCHMARK(BM_match_weight_500_programs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Heap allocations inside the tick loops of whole rounds (the round-end message included), per
// round and per tick: the tick loop itself must not allocate.
void BM_round_loop_allocations(benchmark::State& state) {
    const MatchSetup setup = prepare(kBusyProgram);
    auto ctx = std::make_unique<k2::Context>();
    ctx->files = k2::make_host_files("", setup.dir, "/usr/bin/korvel2");
    k2::open_platform(ctx->machine);
    k2::install_retrace_handler(ctx->machine);
    k2::build_distance_tables(ctx->physics.distance);
    ctx->settings.fast_mode = 1;
    k2::load_program(*ctx, 0, setup.right);
    k2::load_program(*ctx, 1, setup.left);
    k2::allocate_history(*ctx);
    uint64_t allocations = 0;
    int64_t ticks = 0, rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        k2::start_round(*ctx);
        const int32_t before_ticks = ctx->match.ticks_played;
        state.ResumeTiming();
        const uint64_t before = g_allocations.load();
        k2::run_round(*ctx);
        allocations += g_allocations.load() - before;
        ticks += ctx->match.ticks_played - before_ticks;
        ++rounds;
    }
    state.counters["allocations_per_round"] = static_cast<double>(allocations) / static_cast<double>(rounds);
    state.counters["ticks_per_round"] = static_cast<double>(ticks) / static_cast<double>(rounds);
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
    k2::free_history(*ctx);
    k2::close_platform(ctx->machine);
    std::filesystem::remove_all(setup.dir);
}
BENCHMARK(BM_round_loop_allocations)->Unit(benchmark::kMillisecond)->Iterations(50);

// The tick rate of busy programs as a share of the tick rate of empty ones: the cost of running
// two programs of about 500 weight every tick.
void BM_match_tick_rate_ratio(benchmark::State& state) {
    const MatchSetup empty = prepare(kEmptyProgram);
    const MatchSetup busy = prepare(kBusyProgram);
    double empty_seconds = 0, busy_seconds = 0;
    int64_t empty_ticks = 0, busy_ticks = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        empty_ticks += run_match(empty, seed);
        auto t1 = std::chrono::steady_clock::now();
        busy_ticks += run_match(busy, seed);
        auto t2 = std::chrono::steady_clock::now();
        empty_seconds += std::chrono::duration<double>(t1 - t0).count();
        busy_seconds += std::chrono::duration<double>(t2 - t1).count();
        ++seed;
    }
    const double empty_rate = static_cast<double>(empty_ticks) / empty_seconds;
    const double busy_rate = static_cast<double>(busy_ticks) / busy_seconds;
    state.counters["empty_ticks_per_second"] = empty_rate;
    state.counters["busy_ticks_per_second"] = busy_rate;
    state.counters["busy_to_empty_ratio"] = busy_rate / empty_rate;
    std::filesystem::remove_all(empty.dir);
    std::filesystem::remove_all(busy.dir);
}
BENCHMARK(BM_match_tick_rate_ratio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
