// The language server's speed and memory on a 300-line bot (Striker's body 18 times over, 311
// lines, weight 5,000 or so):
// - the diagnostics after a change: one incremental didChange (a digit typed into, or taken out
//   of, a number on line 150) to its publishDiagnostics, against the game's own load of the same
//   text (measure, compact, link braces, tokenize) as the reference path;
// - the exploration after a pause (the lab's check in match states, no matches);
// - the memory over 10,000 changes: resident size after 1,000 and after 10,000 changes.
// Each with 5 repetitions; min, median and max are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kordal/loader.hpp"
#include "kordal/run_observer.hpp"
#include "shell/context.hpp"
#include "tools/lsp/lsp_server.hpp"

namespace {

using nlohmann::json;

// Striker's statements (its lines 6 to 22) 18 times, between its header and "@".
std::string bot_of_300_lines() {
    std::ifstream in(std::string(KORVEL2_SOURCE_DIR) + "/examples/striker.kdl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string text = lines[0] + "\n" + lines[1] + "\n";
    for (int copy = 0; copy < 18; ++copy) {
        for (size_t i = 5; i + 1 < lines.size(); ++i) text += lines[i] + "\n";
    }
    return text + "@\n";
}

json message(const std::string& method, json params) { return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}; }

// A server with the bot open; `written` counts the bytes it wrote.
struct OpenServer {
    size_t written = 0;
    k2::lsp::Server server{[this](std::string_view body) { written += body.size(); }, k2::lsp::Explorer{}};
    int version = 1;
    int line = 0;   // a line whose first statement is "x0=(bx-mx)": a digit goes after its "x0"

    OpenServer() {
        server.receive(json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}.dump());
        const std::string text = bot_of_300_lines();
        server.receive(message("textDocument/didOpen", {{"textDocument", {{"uri", "file:///bench.kdl"}, {"version", version}, {"text", text}}}}).dump());
        // The copy of Striker's first statement nearest line 150.
        int n = 0;
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++n) {
            if (text.compare(at, 10, "x0=(bx-mx)") == 0 && n <= 150) line = n;
        }
    }

    // Types a digit after the "x0" that begins the line (it becomes x01, which is x1), or takes it
    // out again: every change is a program that loads.
    void change(bool type) {
        const json start = {{"line", line}, {"character", 2}};
        const json end = {{"line", line}, {"character", type ? 2 : 3}};
        const json edit = {{"range", {{"start", start}, {"end", end}}}, {"text", type ? "1" : ""}};
        const json document = {{"uri", "file:///bench.kdl"}, {"version", ++version}};
        server.receive(message("textDocument/didChange", {{"textDocument", document}, {"contentChanges", json::array({edit})}}).dump());
    }
};

void min_max(benchmark::internal::Benchmark* b) {
    b->Repetitions(5)->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

void BM_DiagnosticsAfterAChange(benchmark::State& state) {
    OpenServer s;
    bool type = true;
    for (auto _ : state) {
        s.change(type);
        type = !type;
    }
    benchmark::DoNotOptimize(s.written);
}
BENCHMARK(BM_DiagnosticsAfterAChange)->Unit(benchmark::kMillisecond)->Apply(min_max);

// The reference: the game's load of the same bytes (what the server does first at a change).
void BM_GameLoadOfTheSameText(benchmark::State& state) {
    const std::string text = bot_of_300_lines();
    const std::span<const uint8_t> source(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    auto ctx = std::make_unique<k2::Context>();
    for (auto _ : state) {
        std::vector<uint8_t> loaded = k2::compact_text(source, k2::measure_program(source));
        k2::link_braces(*ctx, loaded);
        k2::tokenize_names(loaded);
        benchmark::DoNotOptimize(loaded.data());
    }
}
BENCHMARK(BM_GameLoadOfTheSameText)->Unit(benchmark::kMillisecond)->Apply(min_max);

void BM_ExplorationAfterThePause(benchmark::State& state) {
    const std::string text = bot_of_300_lines();
    const std::span<const uint8_t> source(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const k2::lsp::Explorer explore = k2::lsp::check_explorer(false);
    for (auto _ : state) benchmark::DoNotOptimize(explore(source).size());
}
BENCHMARK(BM_ExplorationAfterThePause)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(min_max);

// Resident memory in kB (VmRSS).
long resident_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

void BM_MemoryOver10000Changes(benchmark::State& state) {
    for (auto _ : state) {
        OpenServer s;
        long after_1000 = 0;
        for (int i = 0; i < 10000; ++i) {
            s.change(i % 2 == 0);
            if (i + 1 == 1000) after_1000 = resident_kb();
        }
        const long after_10000 = resident_kb();
        state.counters["rss_after_1000_kB"] = static_cast<double>(after_1000);
        state.counters["rss_after_10000_kB"] = static_cast<double>(after_10000);
        state.counters["growth_kB"] = static_cast<double>(after_10000 - after_1000);
    }
}
BENCHMARK(BM_MemoryOver10000Changes)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(min_max);

}  // namespace
