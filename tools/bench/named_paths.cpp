// What a large directory costs a command-line run, side by side with a small one. Each
// iteration runs the same headless one-match process (`korvel2 striker.kdl chaser.kdl -s+ -f+
// -m1 -l1`, seed 1) once in each setup, in alternating order, and takes the ratio of their CPU
// times (user and system); the counters give it as min, median and max, with each setup's
// median CPU milliseconds. Argument: N, the entries that make the large setup large.
//
// - BM_OneMatchBesideNFiles: the programs' directory also holds N programs with long names,
//   against one that holds the two programs alone. Choosing a named program lists nothing.
// - BM_StartUpBelowAParentOfNLongNames: the programs lie in a directory with a long name in
//   mixed case ("Long Mixed Case Bots") whose parent holds N long names, against the same
//   directory below a parent that holds it alone. Naming it works out no alias of its parent.
//
// KORVEL2_BENCH_BINARY runs another build's program instead of this build's.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/bench/child_cpu.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMixedCaseDir = "Long Mixed Case Bots";

// A fresh directory below the temporary directory with an 8.3 name in lower case ("kd" and six
// digits), which a run finds by one stat instead of a scan of the temporary directory.
std::string make_base() {
    const std::string tmp = fs::temp_directory_path().string();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string dir = tmp + "/kd" + std::to_string((static_cast<long>(getpid()) * 1000 + attempt) % 1000000);
        if (::mkdir(dir.c_str(), 0700) == 0) return dir;
        if (errno != EEXIST) break;
    }
    return "";
}

void add_programs(const std::string& dir) {
    fs::create_directories(dir);
    for (const char* program : {"striker.kdl", "chaser.kdl"})
        fs::copy_file(fs::path(KORVEL2_SOURCE_DIR) / "examples" / program, fs::path(dir) / program);
}

void add_long_names(const std::string& dir, int64_t n, const char* stem) {
    for (int64_t i = 0; i < n; ++i) std::ofstream(dir + "/" + stem + std::to_string(i) + ".kdl") << "a=1\n";
}

// Runs the match in `large` and in `small` in turn and reports the ratio large / small.
void compare(benchmark::State& state, const std::string& large, const std::string& small) {
    setenv("KORVEL2_VIDEO", "none", 1);
    setenv("KORVEL2_SEED", "1", 1);
    const char* other = std::getenv("KORVEL2_BENCH_BINARY");
    const std::vector<std::string> match = {other != nullptr ? other : KORVEL2_BINARY, "striker.kdl", "chaser.kdl",
                                            "-s+", "-f+", "-m1", "-l1"};
    std::vector<double> ratios, large_ms, small_ms;
    for (auto _ : state) {
        const bool large_first = ratios.size() % 2 == 0;
        const double first = bench::cpu_ms_of(match, large_first ? large : small);
        const double second = bench::cpu_ms_of(match, large_first ? small : large);
        if (first < 0 || second < 0) {
            state.SkipWithError("the match did not end with exit code 0");
            return;
        }
        const double l = large_first ? first : second, s = large_first ? second : first;
        ratios.push_back(l / std::max(s, 1e-3));
        large_ms.push_back(l);
        small_ms.push_back(s);
    }
    for (auto* v : {&ratios, &large_ms, &small_ms}) std::sort(v->begin(), v->end());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    state.counters["large_cpu_ms"] = large_ms[large_ms.size() / 2];
    state.counters["small_cpu_ms"] = small_ms[small_ms.size() / 2];
}

void BM_OneMatchBesideNFiles(benchmark::State& state) {
    const std::string base = make_base();
    if (base.empty()) return state.SkipWithError("no temporary directory");
    add_programs(base + "/large");
    add_long_names(base + "/large", state.range(0), "long_program_name_");
    add_programs(base + "/small");
    compare(state, base + "/large", base + "/small");
    fs::remove_all(base);
}
BENCHMARK(BM_OneMatchBesideNFiles)->ArgName("N")->Arg(3000)->Arg(10000)->Iterations(41)->Unit(benchmark::kMillisecond);

void BM_StartUpBelowAParentOfNLongNames(benchmark::State& state) {
    const std::string base = make_base();
    if (base.empty()) return state.SkipWithError("no temporary directory");
    add_programs(base + "/large/" + kMixedCaseDir);
    add_long_names(base + "/large", state.range(0), "A Rather Long Entry Name ");
    add_programs(base + "/small/" + kMixedCaseDir);
    compare(state, base + "/large/" + kMixedCaseDir, base + "/small/" + kMixedCaseDir);
    fs::remove_all(base);
}
BENCHMARK(BM_StartUpBelowAParentOfNLongNames)->ArgName("N")->Arg(3000)->Arg(10000)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace
