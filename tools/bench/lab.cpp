// The lab's match files: verify of a 10-point match between two real bots (the match played
// again from its file and every round checked) beside playing the same match headless in the
// game's fast mode, the reference. Seeds 1..4; the counters give the file's size without the
// programs' texts and the ticks of the match. Then the bot writer's commands, each beside what
// it stands for: trace beside play (goal: at most 2), test of 100 kept matches beside playing
// them (goal: at most 1), check of a 200-line bot (goal: under 2 s).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "match/match_file.hpp"
#include "tools/bench/side_by_side.hpp"
#include "tools/check/program_check.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/lab/lab_retest.hpp"
#include "tools/lab/lab_trace.hpp"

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

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// trace of every round with every variable (the default) beside play of the same match; a
// match of seed 1..4, 10 points, Striker against hard_a.
void BM_TraceBesidePlay(benchmark::State& state) {
    const auto seed = static_cast<uint32_t>(state.range(0));
    const k2::MatchRecord m = k2::lab::play_recorded(match_arguments(), seed);
    bench::SideBySide s;
    int i = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        s.measure(i++, 1, [&] { bytes = k2::lab::trace_csv(m, 0, "").size(); },
                  [&] { benchmark::DoNotOptimize(k2::lab::play_recorded(match_arguments(), seed)); });
    }
    s.report(state, "trace", "play");
    state.counters["ticks"] = static_cast<double>(ticks_of(m));
    state.counters["csv_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TraceBesidePlay)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Iterations(8)->Unit(benchmark::kMillisecond);

// 100 kept matches (seeds 1..100, 5 points, Striker against Chaser on the left), played again by
// test with Striker's brake inverted (the stored run steps beside it to the first tick that
// differs), beside playing the same 100 matches in the same process. And the commands a bot
// writer runs: `korvel2_lab test DIR` once beside `korvel2_lab play` a hundred times.
std::vector<k2::MatchRecord> kept_matches() {
    std::vector<k2::MatchRecord> kept;
    for (uint32_t seed = 1; seed <= 100; ++seed)
        kept.push_back(k2::lab::play_recorded({"-m5", source("examples/striker.kdl"), source("examples/chaser.kdl")}, seed));
    return kept;
}

std::string inverted_striker() {
    std::string text = slurp(source("examples/striker.kdl"));
    text.replace(text.find("[{bk=0}{bk=1}]"), 14, "[{bk=1}{bk=0}]");
    return text;
}

void BM_TestBesidePlaying100(benchmark::State& state) {
    const std::vector<k2::MatchRecord> kept = kept_matches();
    k2::lab::Substitution inverted{1, "", {}};
    inverted.program.program_name = "inverted.kdl";
    const std::string text = inverted_striker();
    inverted.program.source.assign(text.begin(), text.end());
    bench::SideBySide s;
    int i = 0;
    for (auto _ : state) {
        s.measure(i++, 100,
                  [&] {
                      for (const k2::MatchRecord& m : kept) benchmark::DoNotOptimize(k2::lab::retest_match(m, {inverted}));
                  },
                  [&] {
                      for (uint32_t seed = 1; seed <= 100; ++seed)
                          benchmark::DoNotOptimize(k2::lab::play_recorded(
                              {"-m5", source("examples/striker.kdl"), source("examples/chaser.kdl")}, seed));
                  });
    }
    s.report(state, "test_match", "play_match");
}
BENCHMARK(BM_TestBesidePlaying100)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TestCommandBesidePlayCommands100(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "k2bench_suite";
    fs::remove_all(dir);
    fs::create_directories(dir / "suite");
    const std::vector<k2::MatchRecord> kept = kept_matches();
    for (size_t k = 0; k < kept.size(); ++k)
        std::ofstream(dir / "suite" / ("m" + std::to_string(1000 + k) + ".k2m")) << k2::write_match_file(kept[k]);
    std::ofstream(dir / "inverted.kdl") << inverted_striker();
    const std::string lab = KORVEL2_LAB;
    const std::string test = "cd " + dir.string() + " && " + lab + " test suite --left inverted.kdl >/dev/null 2>&1";
    std::string plays = "cd " + dir.string() + " && for s in $(seq 1 100); do " + lab + " play -m5 inverted.kdl " +
                        source("examples/chaser.kdl") + " --seed $s --save p.k2m >/dev/null 2>&1; done";
    bench::SideBySide s;
    int i = 0;
    for (auto _ : state) s.measure(i++, 100, [&] { (void)std::system(test.c_str()); }, [&] { (void)std::system(plays.c_str()); });
    s.report(state, "test_command", "play_commands");
    fs::remove_all(dir);
}
BENCHMARK(BM_TestCommandBesidePlayCommands100)->Iterations(3)->Unit(benchmark::kMillisecond);

// check of a bot of 200 lines: Striker's statements, then 180 lines of conditions on every
// system variable with their own blocks (the exploration's whole budget: 4 built-ins, both
// seats, the edges and 1,500 random states).
void BM_CheckOf200Lines(benchmark::State& state) {
    std::string text = slurp(source("examples/striker.kdl"));
    text.resize(text.rfind('@'));
    static constexpr const char* kNames[] = {"mx", "my", "vx", "vy", "ex", "ey", "fx", "fy", "bx", "by", "dx", "dy", "ti", "nc"};
    for (int line = 0; text.size() < 200 * 40 || line < 180; ++line) {
        const std::string v = kNames[line % 14];
        text += "(" + v + "<" + std::to_string(line * 7 - 600) + ")[{x" + std::to_string(10 + line % 10) + "=((" + v + "*3)/(ms+" +
                std::to_string(line % 5 + 1) + "))}{w" + std::to_string(line % 20) + "+=1}]\n";
    }
    text += "@\n";
    const std::vector<uint8_t> source_bytes(text.begin(), text.end());
    k2::check::CheckOptions options;
    // The lab's four built-ins, from their sources (the data file lies beside the lab, not here).
    for (const char* name : {"easy_5", "normal_5", "hard_5", "hard_a"}) {
        k2::SideRecord side;
        side.program_name = source(std::string("assets/opponents/") + name + ".kdl");
        const std::string bytes = slurp(side.program_name);
        side.source.assign(bytes.begin(), bytes.end());
        options.opponents.push_back(side);
    }
    size_t findings = 0;
    for (auto _ : state) findings = k2::check::check_program(source_bytes, "big.kdl", options).findings.size();
    state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
    state.counters["opponents"] = static_cast<double>(options.opponents.size());
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckOf200Lines)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
