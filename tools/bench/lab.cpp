// The lab's match files: verify of a 10-point match between two real bots (the match played
// again from its file and every round checked) beside playing the same match headless in the
// game's fast mode, the reference. Seeds 1..4; the counters give the file's size without the
// programs' texts and the ticks of the match.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "match/match_file.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

std::string source(const std::string& relative) { return std::string(KORVEL2_SOURCE_DIR) + "/" + relative; }

std::vector<std::string> match_arguments() {
    return {"-m10", source("examples/striker.kdl"), source("assets/opponents/hard_a.kdl")};
}

size_t ticks_of(const k2::MatchRecord& m) {
    size_t n = 0;
    for (const k2::RoundRecord& r : m.rounds) n += r.ticks.size();
    return n;
}

size_t size_without_programs(const std::string& text) {
    size_t n = 0, start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text[start] != '|' && text[start] != '=') n += end - start + 1;
        start = end + 1;
    }
    return n;
}

void BM_VerifyMatchFile(benchmark::State& state) {
    const auto seed = static_cast<uint32_t>(state.range(0));
    const std::string text = k2::write_match_file(k2::lab::play_recorded(match_arguments(), seed));
    size_t differences = 0;
    for (auto _ : state) {
        const k2::MatchRecord m = k2::read_match_file(text);
        differences += k2::lab::verify_record(m).size();
    }
    const k2::MatchRecord m = k2::read_match_file(text);
    state.counters["ticks"] = static_cast<double>(ticks_of(m));
    state.counters["rounds"] = static_cast<double>(m.rounds.size());
    state.counters["file_bytes"] = static_cast<double>(text.size());
    state.counters["bytes_without_programs"] = static_cast<double>(size_without_programs(text));
    if (differences != 0) state.SkipWithError("the match did not verify");
}
BENCHMARK(BM_VerifyMatchFile)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

// The reference: the same match played headless in fast mode, kept in memory.
void BM_PlayMatch(benchmark::State& state) {
    const auto seed = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(k2::lab::play_recorded(match_arguments(), seed));
}
BENCHMARK(BM_PlayMatch)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace
