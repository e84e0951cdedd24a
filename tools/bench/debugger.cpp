// The debugger's costs against the plain play of the same match, min/median/max of the
// repetitions (make bench runs 5).
//
// A 10-point match of Striker against Chaser (seed 5, 24 rounds, about 8,000 ticks), Striker
// with a block no run enters (line 23: ep never passes 90), played again
// - plainly, as the lab's verify does (keeping what it plays in a record, as the session does),
// - in a debug session that runs it to its end with continue (no breakpoints; every run watched):
//   at most 1.1 times the plain play,
// - the same with a line breakpoint on the block no run enters (the decoded form with its probes):
//   at most 1.2 times,
// - the same with a watchpoint on a variable no run changes (every statement through the byte
//   reader, the way a line breakpoint went before the probes),
// - in a session that goes to round 20 and then back one tick (the back costs the difference of
//   the two figures).
// And a 200-round match of Keeper against the idle program (seed 5, 200 time-up rounds, about
// 260,000 ticks): a session that goes to round 200, tick 100 and steps twice, and the same with a
// reverse step after it: the reverse step costs the difference (at most 50 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "match/resimulation.hpp"
#include "tools/lab/debug_line.hpp"
#include "tools/lab/debug_session.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

const std::string kExamples = std::string(KORVEL2_SOURCE_DIR) + "/examples/";

// examples/striker.kdl with "(ep>90)[ {x9=1} ]" before its "@": line 23 holds the block.
std::string deep_striker() {
    static const std::string path = [] {
        std::ifstream in(kExamples + "striker.kdl", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        source.insert(source.rfind('@'), "(ep>90)[\n  {x9=1}\n]\n");
        const std::string file = (std::filesystem::temp_directory_path() / "k2_bench_deep_striker.kdl").string();
        std::ofstream(file, std::ios::binary) << source;
        return file;
    }();
    return path;
}

const k2::MatchRecord& ten_points() {
    static const k2::MatchRecord record = k2::lab::record_match({deep_striker(), kExamples + "chaser.kdl"}, 5, true);
    return record;
}

const k2::MatchRecord& two_hundred_rounds() {
    static const k2::MatchRecord record = k2::lab::record_match(
        {kExamples + "keeper.kdl", std::string(KORVEL2_SOURCE_DIR) + "/tests/tools/lab/debugger/idle.kdl", "-m30", "-l200", "-d+"},
        5, true);
    return record;
}

void session(benchmark::State& state, const k2::MatchRecord& record, const std::string& commands) {
    for (auto _ : state) {
        std::istringstream in(commands);
        std::ostringstream out;
        k2::lab::StreamLineReader reader(in, out);
        k2::lab::DebugSession s(record, reader, out);
        benchmark::DoNotOptimize(s.run(std::nullopt));
    }
}

// As verify plays a match again: keeping what it plays in a record, which the session keeps too.
void BM_PlainReplay(benchmark::State& state) {
    for (auto _ : state) {
        k2::MatchRecord played;
        k2::Resimulation sim(ten_points(), k2::ResimOptions{.replay_log = false, .sink = &played, .prepare = {}});
        sim.run_to_end();
        benchmark::DoNotOptimize(played.rounds.size());
    }
}
BENCHMARK(BM_PlainReplay)->Unit(benchmark::kMillisecond);

void BM_DebugContinueToEnd(benchmark::State& state) { session(state, ten_points(), "continue\nquit\n"); }
BENCHMARK(BM_DebugContinueToEnd)->Unit(benchmark::kMillisecond);

void BM_DebugContinueUnreachedLineBreak(benchmark::State& state) {
    session(state, ten_points(), "break left:23\ncontinue\nquit\n");
}
BENCHMARK(BM_DebugContinueUnreachedLineBreak)->Unit(benchmark::kMillisecond);

void BM_DebugContinueUnchangedWatch(benchmark::State& state) {
    session(state, ten_points(), "watch left:x9\ncontinue\nquit\n");
}
BENCHMARK(BM_DebugContinueUnchangedWatch)->Unit(benchmark::kMillisecond);

void BM_DebugToRound20(benchmark::State& state) { session(state, ten_points(), "goto 20:100\nquit\n"); }
BENCHMARK(BM_DebugToRound20)->Unit(benchmark::kMillisecond);

void BM_DebugToRound20ThenBackOneTick(benchmark::State& state) { session(state, ten_points(), "goto 20:100\nback\nquit\n"); }
BENCHMARK(BM_DebugToRound20ThenBackOneTick)->Unit(benchmark::kMillisecond);

void BM_Round200StepTwice(benchmark::State& state) { session(state, two_hundred_rounds(), "goto 200:100\nstep\nstep\nquit\n"); }
BENCHMARK(BM_Round200StepTwice)->Unit(benchmark::kMillisecond);

void BM_Round200StepTwiceThenReverseStep(benchmark::State& state) {
    session(state, two_hundred_rounds(), "goto 200:100\nstep\nstep\nreverse-step\nquit\n");
}
BENCHMARK(BM_Round200StepTwiceThenReverseStep)->Unit(benchmark::kMillisecond);

}  // namespace
