// Start-up plus exit of a one-match process: the CPU time (user and system, from the child's
// resource use) of build/korvel2 playing one headless fast-mode match of one round between two
// idle programs ("@"), whose match costs about half a millisecond; side by side with the CPU
// time of /bin/true, the floor of starting any process. Printed in milliseconds, min, median
// and max over the runs, in a directory named in lower case and in one named in mixed case.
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

using bench::cpu_ms_of;

// A fresh directory below /tmp for the runs: an 8.3 name in lower case ("ks" and 6 digits,
// found by a stat of its name; a longer one would be an alias and list all of /tmp), or by mkdtemp in mixed case, whose DOS name costs one scan of the names of
// /tmp. "" when none could be made.
std::string make_run_dir(bool mixed_case) {
    if (mixed_case) {
        char pattern[] = "/tmp/ksXXXXXX";
        return mkdtemp(pattern) ? pattern : "";
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string dir = "/tmp/ks" + std::to_string((static_cast<long>(getpid()) * 1000 + attempt) % 1000000);
        if (mkdir(dir.c_str(), 0700) == 0) return dir;
        if (errno != EEXIST) return "";
    }
    return "";
}

// Argument 0: the current directory's path in lower case; 1: in mixed case below /tmp.
void BM_startup_and_exit_of_one_match(benchmark::State& state) {
    const std::string dir = make_run_dir(state.range(0) != 0);
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    for (const char* name : {"left.kdl", "right.kdl"}) std::ofstream(dir + "/" + name) << "@\n";
    setenv("KORVEL2_VIDEO", "none", 1);
    setenv("KORVEL2_SEED", "1", 1);
    const std::vector<std::string> match = {KORVEL2_BINARY, "right.kdl", "left.kdl", "-s+", "-f+", "-m1", "-l1"};
    const std::vector<std::string> floor = {"/bin/true"};
    std::vector<double> game, bare;
    for (auto _ : state) {
        const double g = cpu_ms_of(match, dir);
        const double b = cpu_ms_of(floor, dir);
        if (g < 0 || b < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        game.push_back(g);
        bare.push_back(b);
    }
    std::filesystem::remove_all(dir);
    if (game.empty()) return;
    std::sort(game.begin(), game.end());
    std::sort(bare.begin(), bare.end());
    state.counters["korvel2_cpu_ms_min"] = game.front();
    state.counters["korvel2_cpu_ms_median"] = game[game.size() / 2];
    state.counters["korvel2_cpu_ms_max"] = game.back();
    state.counters["true_cpu_ms_min"] = bare.front();
    state.counters["true_cpu_ms_median"] = bare[bare.size() / 2];
    state.counters["true_cpu_ms_max"] = bare.back();
}
BENCHMARK(BM_startup_and_exit_of_one_match)->ArgName("mixed_case_dir")->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
