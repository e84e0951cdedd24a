// Timing two ways of doing the same work side by side in one run: each benchmark iteration
// times one batch each way, alternating which goes first, and the counters give the ratio of
// every batch as min, median and max, with the median time of a unit of work each way.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

inline double seconds_of(auto&& batch) {
    const auto t0 = std::chrono::steady_clock::now();
    batch();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct SideBySide {
    static constexpr int kOverheadWarmup = 16;
    std::vector<double> ratios, first_ns, second_ns;
    double overhead_floor = -1;   // seconds; below 0 until the overhead is first timed

    // Runs `first` and `second` (each one batch of `units` units of work) in alternating order;
    // `overhead`, when given, is timed alone and taken off both. The overhead is fixed work, so
    // the least time it has taken (over kOverheadWarmup timings before the first batch and one
    // with each batch) is its cost: one timing slowed by the machine would otherwise take more
    // than a short batch's own time off it, and the batch's ratio would go to infinity.
    void measure(int iteration, double units, auto&& first, auto&& second, auto&& overhead) {
        if (overhead_floor < 0) {
            overhead_floor = overhead();
            for (int i = 1; i < kOverheadWarmup; ++i) overhead_floor = std::min(overhead_floor, overhead());
        }
        overhead_floor = std::min(overhead_floor, overhead());
        const double off = overhead_floor;
        double a = 0, b = 0;
        if (iteration % 2 == 0) {
            a = seconds_of(first);
            b = seconds_of(second);
        } else {
            b = seconds_of(second);
            a = seconds_of(first);
        }
        a = std::max(a - off, 1e-12);
        b = std::max(b - off, 1e-12);
        ratios.push_back(a / b);
        first_ns.push_back(a * 1e9 / units);
        second_ns.push_back(b * 1e9 / units);
    }
    void measure(int iteration, double units, auto&& first, auto&& second) {
        measure(iteration, units, first, second, [] { return 0.0; });
    }

    // ratio_min, ratio_median, ratio_max of first / second, and `<name>_ns` of a unit each way.
    void report(benchmark::State& state, const std::string& first_name, const std::string& second_name) {
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        std::sort(ratios.begin(), ratios.end());
        if (ratios.empty()) return;
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_median"] = median(ratios);
        state.counters["ratio_max"] = ratios.back();
        state.counters[first_name + "_ns"] = median(first_ns);
        state.counters[second_name + "_ns"] = median(second_ns);
    }
};

}  // namespace bench
