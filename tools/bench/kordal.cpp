// The cost of one program run: a short bot and a bot of weight about 2000 whose one path runs
// through every byte, in nanoseconds a run and a byte, and the bytes a run allocates; and the
// cost of one tick's stepping of two programs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "kordal/interpreter.hpp"
#include "kordal/loader.hpp"
#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "shell/context.hpp"
#include "bench_programs.hpp"

namespace {

std::atomic<long> allocated_bytes{0};

}  // namespace

// Every allocation of the benchmark program is counted. (GCC takes the malloc inside a replaced
// operator new for a mismatch with the free inside the replaced delete.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocated_bytes.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// A plain bot: chase the ball, repel when close, brake when fast.
const std::string kShort = "(bx>mx)[{di=1}{di=5}](by<my)[{di=(di+2)}](bx,by)(((bx-mx),(by-my))<200)[{re=0}]((vx,vy)>500)[{bk=0}]@";

// Repeats a block of steering arithmetic that is always entered until the weight is near 2000.
std::string heavy_program() {
    const std::string chunk =
        "x1=((bx-mx)#(by-my))x2=(s(x1)\"500)x3=(c(x1)\"500)x4=(x2,x3)"
        "(0)[{di=(x2@x3)re=(x4<100)x5+=(x4/7)x6=`(x1+pi)}]";
    std::string source;
    for (;;) {
        std::string next = source + chunk;
        const auto* b = reinterpret_cast<const uint8_t*>(next.data());
        if (k2::measure_program({b, next.size() + 1}) > 2000) break;
        source = next;
    }
    return source + "@";
}

std::unique_ptr<k2::Context> prepared(const std::string& source) {
    auto ctx = std::make_unique<k2::Context>();
    k2::build_distance_tables(ctx->physics.distance);
    ctx->physics.bodies[0] = {400, -120, -35, 12, 0, 0};
    ctx->physics.bodies[1] = {-400, 80, 20, -9, 0, 0};
    ctx->physics.bodies[k2::kBall] = {150, 300, 600, -700, 0, 0};
    k2::bench::load_source(*ctx, 1, source);
    return ctx;
}

void run_benchmark(benchmark::State& state, const std::string& source) {
    auto ctx = prepared(source);
    const auto weight = static_cast<double>(ctx->programs.slot[1].text.size());
    const long before = allocated_bytes.load();
    for (auto _ : state) {
        k2::run_program(*ctx, 1, k2::program_keys(*ctx));
        benchmark::DoNotOptimize(ctx->physics.controls[1]);
    }
    const long made = allocated_bytes.load() - before;
    state.counters["weight"] = weight;
    // The run reads the compacted text once: its size less the 6 bytes of the weight's margin.
    state.counters["ns_per_byte"] = benchmark::Counter((weight - 6) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_allocated_per_run"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}

// One tick's stepping of two programs: the words both runs share, then each run. The idle
// program "@" shows what a tick costs around the statements.
void step_benchmark(benchmark::State& state, const std::string& source) {
    auto ctx = prepared(source);
    k2::bench::load_source(*ctx, 0, source);
    ctx->players[0].is_human = false;
    ctx->players[1].is_human = false;
    for (auto _ : state) {
        k2::step_players(*ctx);
        benchmark::DoNotOptimize(ctx->physics.controls);
    }
}

void BM_RunShortProgram(benchmark::State& state) { run_benchmark(state, kShort); }
void BM_RunWeight2000Program(benchmark::State& state) { run_benchmark(state, heavy_program()); }
void BM_StepTwoIdlePrograms(benchmark::State& state) { step_benchmark(state, "@"); }
void BM_StepTwoShortPrograms(benchmark::State& state) { step_benchmark(state, kShort); }

BENCHMARK(BM_RunShortProgram);
BENCHMARK(BM_RunWeight2000Program);
BENCHMARK(BM_StepTwoIdlePrograms);
BENCHMARK(BM_StepTwoShortPrograms);

}  // namespace
