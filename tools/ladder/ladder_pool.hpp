// Running many ladder matches in parallel worker processes. Each worker is a fork of the tool,
// so every match has a process of its own for the seed and the engine's state, and a match that
// ends its process through an error ends only its own worker's match.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/ladder/ladder_match.hpp"

namespace k2::ladder {

// One match to play: entrant indices for the two seats and the seed.
struct Job {
    int right = 0, left = 0;
    uint32_t seed = 0;
};

struct JobResult {
    int job = 0;              // index into the job list
    MatchResult result;
};

// Plays every job on `workers` worker processes (at least 1) and returns the results in job
// order. `play` runs inside a worker; `progress` runs in the calling process after each result.
std::vector<JobResult> run_jobs(const std::vector<Job>& jobs, int workers,
                                const std::function<MatchResult(const Job&)>& play,
                                const std::function<void(size_t done, size_t total)>& progress);

}  // namespace k2::ladder
