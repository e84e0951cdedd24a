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

// How the workers spent a run: the wall time from the first worker's start to the last one's
// end, and each worker's CPU time (user and system). Their sum over workers x wall is the busy
// share; what is left is time no worker ran: waiting for a core, or for the last matches.
struct PoolTiming {
    double wall_seconds = 0.0;
    std::vector<double> worker_cpu_seconds;
};

// Plays the jobs 0 .. count - 1 that `wanted` names (all when it is empty) on `workers` worker
// processes (at least 1). `play` runs inside a worker; `done` runs in the calling process after
// each result, in the order the results arrive. A job whose worker died before reporting it
// fails with exit code -1. Nothing is kept per job but a bit: the caller streams the results.
// `timing`, when given, receives the run's timing.
void run_jobs(uint64_t count, int workers, const std::function<bool(uint64_t job)>& wanted,
              const std::function<MatchResult(uint64_t job)>& play,
              const std::function<void(uint64_t job, const MatchResult& result)>& done, PoolTiming* timing = nullptr);

}  // namespace k2::league
