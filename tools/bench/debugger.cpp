// The debugger's costs against the plain play of the same match: a 10-point match of Striker
// against Chaser (seed 5, 24 rounds, about 8,000 ticks), played again
// - plainly (the lab's verify does this),
// - in a debug session that runs it to its end with continue (no breakpoints; every run watched),
// - in a session that goes to round 20 and then back one tick (the back costs the difference of
//   the last two figures).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "match/resimulation.hpp"
#include "tools/lab/debug_line.hpp"
#include "tools/lab/debug_session.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

const k2::MatchRecord& the_match() {
    static const k2::MatchRecord record = k2::lab::record_match(
        {std::string(KORVEL2_SOURCE_DIR) + "/examples/striker.kdl", std::string(KORVEL2_SOURCE_DIR) + "/examples/chaser.kdl"}, 5,
        true);
    return record;
}

void session(benchmark::State& state, const std::string& commands) {
    const k2::MatchRecord& record = the_match();
    for (auto _ : state) {
        std::istringstream in(commands);
        std::ostringstream out;
        k2::lab::StreamLineReader reader(in, out);
        k2::lab::DebugSession s(record, reader, out);
        benchmark::DoNotOptimize(s.run(std::nullopt));
    }
}

void BM_PlainReplay(benchmark::State& state) {
    const k2::MatchRecord& record = the_match();
    for (auto _ : state) {
        k2::Resimulation sim(record);
        sim.run_to_end();
        benchmark::DoNotOptimize(sim.round());
    }
}
BENCHMARK(BM_PlainReplay)->Unit(benchmark::kMillisecond);

void BM_DebugContinueToEnd(benchmark::State& state) { session(state, "continue\nquit\n"); }
BENCHMARK(BM_DebugContinueToEnd)->Unit(benchmark::kMillisecond);

void BM_DebugToRound20(benchmark::State& state) { session(state, "until 20:100\nquit\n"); }
BENCHMARK(BM_DebugToRound20)->Unit(benchmark::kMillisecond);

void BM_DebugToRound20ThenBackOneTick(benchmark::State& state) { session(state, "until 20:100\nback\nquit\n"); }
BENCHMARK(BM_DebugToRound20ThenBackOneTick)->Unit(benchmark::kMillisecond);

}  // namespace
