// The ladder's worker processes: every job's result comes back to its own index, whatever
// worker played it, and a worker that dies loses only the jobs it had not reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "tools/ladder/ladder_pool.hpp"

namespace {

using k2::ladder::Job;
using k2::ladder::MatchResult;
using k2::ladder::Outcome;

std::vector<Job> numbered_jobs(int n) {
    std::vector<Job> jobs;
    for (int i = 0; i < n; ++i) jobs.push_back({i % 7, i % 5, static_cast<uint32_t>(1000 + i)});
    return jobs;
}

TEST(LadderPool, ResultsComeBackInJobOrderFromEveryWorker) {
    const std::vector<Job> jobs = numbered_jobs(101);
    for (int workers : {1, 3, 200}) {
        size_t last = 0;
        const auto results = k2::ladder::run_jobs(
            jobs, workers,
            [](const Job& j) {
                // The seed tells the job apart: its outcome and round count encode it.
                return MatchResult{j.seed % 2 ? Outcome::left_won : Outcome::right_won, static_cast<int32_t>(j.seed), 0};
            },
            [&](size_t done, size_t total) {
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

TEST(LadderPool, AWorkerThatDiesFailsOnlyItsUnreportedJobs) {
    // Two workers take jobs alternately; the one with the even jobs dies at job 6.
    const std::vector<Job> jobs = numbered_jobs(12);
    const auto results = k2::ladder::run_jobs(
        jobs, 2,
        [](const Job& j) {
            if (j.seed == 1006) ::_exit(7);
            return MatchResult{Outcome::round_limit, 1, 0};
        },
        nullptr);
    ASSERT_EQ(results.size(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        const bool lost = i % 2 == 0 && i >= 6;
        EXPECT_EQ(results[i].result.outcome, lost ? Outcome::failed : Outcome::round_limit) << i;
    }
}

}  // namespace
