// How fast the DOS view of a host directory is: the player selection lists a directory on every
// move into it, and every path the game opens is resolved component by component.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/host_files.hpp"
#include "settings/config.hpp"
#include "shell/context.hpp"

namespace {

namespace fs = std::filesystem;

// A directory of `count` program files, half of them with long names, and ten subdirectories.
class Fixture {
public:
    explicit Fixture(int count) {
        std::string pattern = (fs::temp_directory_path() / "k2XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        for (int i = 0; i < count; ++i) {
            std::string name = i % 2 == 0 ? "bot" + std::to_string(i) + ".kdl" : "long_bot_name_" + std::to_string(i) + ".kdl";
            std::ofstream(dir_ + "/" + name) << "a=1\n";
        }
        for (int i = 0; i < 10; ++i) fs::create_directory(dir_ + "/dir" + std::to_string(i));
        files_ = k2::make_host_files("B=" + dir_, dir_, dir_ + "/korvel2");
    }
    ~Fixture() { fs::remove_all(dir_); }
    const k2::HostFiles& files() const { return files_; }

private:
    std::string dir_;
    k2::HostFiles files_;
};

void BM_FindProgramFiles(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(k2::find_files(fixture.files(), "B:\\*.kdl", 0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindProgramFiles)->Arg(50)->Arg(250)->Arg(1000);

void BM_OpenThroughAlias(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    std::string alias;
    for (const auto& n : k2::list_host_names(fixture.files().roots[1]))
        if (n.host == "long_bot_name_1.kdl") alias = "B:\\" + n.dos;
    for (auto _ : state) {
        std::FILE* f = k2::open_dos_file(fixture.files(), alias, "rb");
        if (f == nullptr) state.SkipWithError("the alias does not open");
        else std::fclose(f);
    }
}
BENCHMARK(BM_OpenThroughAlias)->Arg(250);

void BM_ParseConfigLine(benchmark::State& state) {
    k2::Context ctx;
    for (auto _ : state) {
        benchmark::DoNotOptimize(k2::parse_config_line(ctx, "sort_option = alpabetical_2"));
        benchmark::DoNotOptimize(k2::parse_config_line(ctx, "  ; a comment line"));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ParseConfigLine);

}  // namespace
