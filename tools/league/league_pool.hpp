// Running many league matches in parallel worker processes. Each worker is a fork of the tool,
// so every match has a process of its own for the seed and the engine's state, and a match that
// ends its process through an error ends only its own worker's match. The workers take the next
// job from one shared queue as they finish one, so a slow match or a slowed worker holds back
// no other job; which worker plays a job never changes its result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/league/league_match.hpp"

namespace k2::league {

// One match to play: entry indices for the two seats and the seed.
struct Job {
    int right = 0, left = 0;
    uint32_t seed = 0;
};

struct JobResult {
    int job = 0;              // index into the job list
    MatchResult result;
};

// How the workers spent a run: the wall time from the first worker's start to the last one's
// end, and each worker's CPU time (user and system). Their sum over workers x wall is the busy
// share; what is left is time no worker ran: waiting for a core, or for the last matches.
struct PoolTiming {
    double wall_seconds = 0.0;
    std::vector<double> worker_cpu_seconds;
};

// Plays every job on `workers` worker processes (at least 1) and returns the results in job
// order. `play` runs inside a worker; `done` runs in the calling process after each result, in
// the order the results arrive, with the count of results so far. A job whose worker died
// before reporting it fails with exit code -1. `timing`, when given, receives the run's timing.
std::vector<JobResult> run_jobs(const std::vector<Job>& jobs, int workers,
                                const std::function<MatchResult(const Job&)>& play,
                                const std::function<void(const JobResult& result, size_t done, size_t total)>& done,
                                PoolTiming* timing = nullptr);

}  // namespace k2::league
