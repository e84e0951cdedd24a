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

using k2::league::Job;
using k2::league::MatchResult;
using k2::league::Outcome;

std::vector<Job> numbered_jobs(int n) {
    std::vector<Job> jobs;
    for (int i = 0; i < n; ++i) jobs.push_back({i % 7, i % 5, static_cast<uint32_t>(1000 + i)});
    return jobs;
}

TEST(LeaguePool, ResultsComeBackInJobOrderFromEveryWorker) {
    const std::vector<Job> jobs = numbered_jobs(101);
    for (int workers : {1, 3, 200}) {
        size_t last = 0;
        const auto results = k2::league::run_jobs(
            jobs, workers,
            [](const Job& j) {
                // The seed tells the job apart: its outcome and round count encode it.
                return MatchResult{j.seed % 2 ? Outcome::left_won : Outcome::right_won, static_cast<int32_t>(j.seed), 0};
            },
            [&](const k2::league::JobResult& r, size_t done, size_t total) {
                EXPECT_EQ(r.result.rounds, static_cast<int32_t>(jobs[static_cast<size_t>(r.job)].seed));
                EXPECT_EQ(done, last + 1);
                EXPECT_EQ(total, jobs.size());
                last = done;
            });
        ASSERT_EQ(results.size(), jobs.size()) << workers;
        EXPECT_EQ(last, jobs.size()) << workers;
        for (size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(results[i].job, static_cast<int>(i));
            EXPECT_EQ(results[i].result.rounds, static_cast<int32_t>(jobs[i].seed)) << workers;
            EXPECT_EQ(results[i].result.outcome, jobs[i].seed % 2 ? Outcome::left_won : Outcome::right_won);
        }
    }
}

TEST(LeaguePool, AWorkerThatDiesFailsOnlyTheJobItWasPlaying) {
    // The worker that takes job 6 dies; the other takes every job left in the queue.
    const std::vector<Job> jobs = numbered_jobs(12);
    const auto results = k2::league::run_jobs(
        jobs, 2,
        [](const Job& j) {
            if (j.seed == 1006) ::_exit(7);
            return MatchResult{Outcome::round_limit, 1, 0};
        },
        nullptr);
    ASSERT_EQ(results.size(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(results[i].result.outcome, i == 6 ? Outcome::failed : Outcome::round_limit) << i;
        if (i == 6) {
            EXPECT_EQ(results[i].result.exit_code, -1);
        }
    }
}

// A slow job holds back no other: while one worker plays it, the other takes every job left.
TEST(LeaguePool, WorkersTakeTheNextJobFromOneQueue) {
    const std::vector<Job> jobs = numbered_jobs(40);
    const auto results = k2::league::run_jobs(
        jobs, 2,
        [](const Job& j) {
            if (j.seed == 1000) ::usleep(300000);
            return MatchResult{Outcome::right_won, static_cast<int32_t>(::getpid()), 0};
        },
        nullptr);
    // The pid in the rounds tells the worker: the one of the slow first job played nothing else.
    int with_slow = 0;
    for (const auto& r : results) with_slow += r.result.rounds == results[0].result.rounds;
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
    const std::vector<Job> jobs = numbered_jobs(2);
    k2::league::PoolTiming timing;
    k2::league::run_jobs(
        jobs, 2,
        [](const Job& j) {
            if (j.seed == 1000) {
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
