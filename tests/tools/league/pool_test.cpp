// The league's worker processes: every job's result comes back to its own index, whatever
// worker played it, and a worker that dies loses only the job it was playing.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <vector>

#include "tools/league/league_pool.hpp"
#include "tools/league/league_run.hpp"

namespace {

using k2::league::MatchResult;
using k2::league::Outcome;

// The result each job gets, collected from the pool's reports.
struct Collected {
    std::vector<MatchResult> results;
    std::vector<int> reports;   // how often each job was reported
    explicit Collected(size_t n) : results(n), reports(n, 0) {}
    void operator()(uint64_t job, const MatchResult& r) {
        results[job] = r;
        ++reports[job];
    }
};

TEST(LeaguePool, EveryWantedJobComesBackOnceFromEveryWorker) {
    const uint64_t n = 101;
    auto wanted = [](uint64_t j) { return j % 10 != 3; };   // as a journal leaves some out
    for (int workers : {1, 3, 200}) {
        Collected got(n);
        k2::league::run_jobs(
            n, workers, wanted,
            [](uint64_t j) {
                // The job tells its result apart: its outcome, rounds and goals encode it.
                return MatchResult{j % 2 ? Outcome::left_won : Outcome::right_won, static_cast<int32_t>(1000 + j), 0,
                                   static_cast<int>(j % 7), static_cast<int>(j % 5)};
            },
            [&](uint64_t j, const MatchResult& r) { got(j, r); });
        for (uint64_t j = 0; j < n; ++j) {
            EXPECT_EQ(got.reports[j], wanted(j) ? 1 : 0) << workers << " workers, job " << j;
            if (!wanted(j)) continue;
            EXPECT_EQ(got.results[j].rounds, static_cast<int32_t>(1000 + j)) << workers;
            EXPECT_EQ(got.results[j].outcome, j % 2 ? Outcome::left_won : Outcome::right_won);
            EXPECT_EQ(got.results[j].right_goals, static_cast<int>(j % 7));
            EXPECT_EQ(got.results[j].left_goals, static_cast<int>(j % 5));
        }
    }
}

TEST(LeaguePool, AWorkerThatDiesFailsOnlyTheJobItWasPlaying) {
    // The worker that takes job 6 dies; the other takes every job left in the queue.
    Collected got(12);
    k2::league::run_jobs(
        12, 2, nullptr,
        [](uint64_t j) {
            if (j == 6) ::_exit(7);
            return MatchResult{Outcome::round_limit, 1, 0};
        },
        [&](uint64_t j, const MatchResult& r) { got(j, r); });
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(got.reports[i], 1) << i;
        EXPECT_EQ(got.results[i].outcome, i == 6 ? Outcome::failed : Outcome::round_limit) << i;
        if (i == 6) {
            EXPECT_EQ(got.results[i].exit_code, -1);
        }
    }
}

// A slow job holds back no other: while one worker plays it, the other takes every job left.
TEST(LeaguePool, WorkersTakeTheNextJobFromOneQueue) {
    Collected got(40);
    k2::league::run_jobs(
        40, 2, nullptr,
        [](uint64_t j) {
            if (j == 0) ::usleep(300000);
            return MatchResult{Outcome::right_won, static_cast<int32_t>(::getpid()), 0};
        },
        [&](uint64_t j, const MatchResult& r) { got(j, r); });
    // The pid in the rounds tells the worker: the one of the slow first job played nothing else.
    int with_slow = 0;
    for (const auto& r : got.results) with_slow += r.rounds == got.results[0].rounds;
    EXPECT_EQ(with_slow, 1);
}

// CPU seconds this process has used.
double own_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The timing counts a worker's computing as busy and its waiting as idle: one worker computes
// for 0.2 s of CPU, the other sleeps as long.
TEST(LeaguePool, TimingCountsComputingAsBusyAndWaitingAsIdle) {
    k2::league::PoolTiming timing;
    k2::league::run_jobs(
        2, 2, nullptr,
        [](uint64_t j) {
            if (j == 0) {
                const double until = own_cpu_seconds() + 0.2;
                while (own_cpu_seconds() < until) {
                }
            } else {
                ::usleep(200000);
            }
            return MatchResult{Outcome::right_won, 1, 0};
        },
        nullptr, &timing);
    ASSERT_EQ(timing.worker_cpu_seconds.size(), 2u);
    const auto [low, high] = std::minmax(timing.worker_cpu_seconds[0], timing.worker_cpu_seconds[1]);
    EXPECT_GE(high, 0.2);
    EXPECT_LT(low, 0.1);
    EXPECT_GE(timing.wall_seconds, 0.2);
    EXPECT_LE(low + high, 2 * timing.wall_seconds);
    const std::string text = k2::league::timing_text({2.0, {1.0, 2.0}}, 300);
    EXPECT_EQ(text, "workers busy 75.0% of 2 x 2.000 s, CPU 3.000 s, 10.000 ms a match");
}

}  // namespace
