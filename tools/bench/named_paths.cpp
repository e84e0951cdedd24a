// What a crowded directory costs a command-line match: the program is run as a user runs it, on
// two programs in a directory whose parent holds 3,000 other files, and side by side on the same
// two programs in a directory whose parent holds nothing else. Each iteration runs the pair once
// in each setup (in alternating order); the counters give the ratio crowded / empty of the pairs'
// times as min, median and max. The paths are found by their names, so the ratio stays near 1.
// KORVEL2_BENCH_BINARY runs another build's program instead of this build's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kCrowd = 3000;  // files beside the programs' directory
constexpr const char* kSeed = "KORVEL2_SEED=1";

// base/empty/bots and base/crowd/bots, each with the two example programs; base/crowd also holds
// kCrowd program files with long names.
class Setups {
public:
    Setups() {
        std::string pattern = (fs::temp_directory_path() / "k2XXXXXX").string();
        base_ = ::mkdtemp(pattern.data());
        for (const char* setup : {"empty", "crowd"}) {
            fs::create_directories(base_ + "/" + setup + "/bots");
            for (const char* program : {"striker.kdl", "chaser.kdl"})
                fs::copy_file(fs::path(KORVEL2_SOURCE_DIR) / "examples" / program, base_ + "/" + setup + "/bots/" + program);
        }
        for (int i = 0; i < kCrowd; ++i) std::ofstream(base_ + "/crowd/long_program_name_" + std::to_string(i) + ".kdl") << "a=1\n";
    }
    ~Setups() { fs::remove_all(base_); }
    std::string bots(const char* setup) const { return base_ + "/" + setup + "/bots"; }

private:
    std::string base_;
};

// Seconds that `korvel2 striker.kdl chaser.kdl -s+ -f+` takes in `dir`.
double run_match(const std::string& dir) {
    const char* other = std::getenv("KORVEL2_BENCH_BINARY");  // another build's program, to compare
    std::vector<std::string> arguments = {other != nullptr ? other : KORVEL2_BINARY, "striker.kdl", "chaser.kdl", "-s+", "-f+", "-m4", "-l10"};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"KORVEL2_VIDEO=none", kSeed};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).rfind("KORVEL2_", 0) != 0) variables.push_back(*e);
    std::vector<char*> env;
    for (auto& v : variables) env.push_back(v.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) == 0) ::waitpid(pid, &status, 0);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? seconds : -1.0;
}

void BM_MatchBesideACrowdedDirectory(benchmark::State& state) {
    Setups setups;
    std::vector<double> ratios;
    for (auto _ : state) {
        bool crowd_first = ratios.size() % 2 == 1;
        double first = run_match(setups.bots(crowd_first ? "crowd" : "empty"));
        double second = run_match(setups.bots(crowd_first ? "empty" : "crowd"));
        if (first < 0 || second < 0) {
            state.SkipWithError("the match did not end with exit code 0");
            return;
        }
        ratios.push_back(crowd_first ? first / second : second / first);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
}
BENCHMARK(BM_MatchBesideACrowdedDirectory)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace
