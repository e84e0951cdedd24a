/*
 * Spreads the jobs over forked workers and gathers their results through one pipe per worker. Each
 * worker derives its own share of the list from its number, so nothing is sent to it after the
 * fork; it only writes fixed-size records back. The parent polls the pipes, rebuilds records from
 * the bytes, files them by job index and reaps the children once every pipe has closed. Jobs that
 * never reported are filled in at the end, so the result always has one entry per job.
 */
#include "tools/ladder/ladder_pool.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace k2::ladder {

namespace {

// What a worker sends back per match, as raw bytes over its pipe.
struct Record {
    // Index into the job list. Records from different workers arrive interleaved, and this is what
    // puts them back in job order.
    int32_t job;
    int32_t outcome;
    int32_t rounds;
    int32_t exit_code;
};

// A write may take only part of the data or be interrupted by a signal, so it repeats until
// everything is out. False means the record may have been cut short.
bool write_all(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A worker: plays jobs k, k + workers, k + 2 workers, ... and reports each one. It never
// returns to the caller's code; it ends with _exit so no parent state is flushed twice.
[[noreturn]] void worker(int k, int workers, const std::vector<Job>& jobs,
                         const std::function<MatchResult(const Job&)>& play, int fd) {
    // With 3 workers and 8 jobs, worker 1 plays jobs 1, 4 and 7. The shares are disjoint and
    // together cover the list.
    for (size_t j = static_cast<size_t>(k); j < jobs.size(); j += static_cast<size_t>(workers)) {
        const MatchResult r = play(jobs[j]);
        const Record rec{static_cast<int32_t>(j), static_cast<int32_t>(r.outcome), r.rounds, r.exit_code};
        if (!write_all(fd, &rec, sizeof rec)) ::_exit(3);
    }
    // _exit skips the stdio flush, so output printed during the matches would be lost without
    // this.
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

std::vector<JobResult> run_jobs(const std::vector<Job>& jobs, int workers,
                                const std::function<MatchResult(const Job&)>& play,
                                const std::function<void(size_t done, size_t total)>& progress) {
    if (workers < 1) workers = 1;
    // No more workers than jobs, but still one for an empty list; it finds nothing to play and
    // exits.
    if (static_cast<size_t>(workers) > jobs.size()) workers = static_cast<int>(jobs.size() ? jobs.size() : 1);
    // Text still buffered at the fork would be copied into each child and printed again by its own
    // flush.
    std::fflush(nullptr);

    struct Worker {
        pid_t pid;
        int fd;
        std::string pending;   // bytes of a record not yet complete
    };
    std::vector<Worker> pool;
    for (int k = 0; k < workers; ++k) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("cannot create a pipe for a ladder worker");
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("cannot start a ladder worker");
        if (pid == 0) {
            ::close(fds[0]);
            // The child inherits the read ends of the workers started before it and has no use for
            // them.
            for (const Worker& w : pool) ::close(w.fd);
            worker(k, workers, jobs, play, fds[1]);
        }
        ::close(fds[1]);
        // The parent has closed its copy of the write end by now, before the next fork. The worker
        // is then the only writer, and its exit shows up as end of file on this pipe.
        pool.push_back({pid, fds[0], {}});
    }

    std::vector<JobResult> results(jobs.size());
    std::vector<bool> seen(jobs.size(), false);
    size_t done = 0;
    while (true) {
        std::vector<pollfd> fds;
        for (const Worker& w : pool)
            if (w.fd >= 0) fds.push_back({w.fd, POLLIN, 0});
        if (fds.empty()) break;
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("waiting for the ladder workers failed");
        }
        for (Worker& w : pool) {
            if (w.fd < 0) continue;
            const pollfd* p = nullptr;
            for (const pollfd& f : fds)
                if (f.fd == w.fd) p = &f;
            // A hang-up without data also sets revents, so the read below still runs and sees the
            // end of file.
            if (p == nullptr || p->revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(w.fd);
                w.fd = -1;
                continue;
            }
            // A read can stop in the middle of a record. With 20 bytes pending, one 16-byte record
            // is taken and 4 bytes wait for the next read.
            w.pending.append(buffer, static_cast<size_t>(n));
            while (w.pending.size() >= sizeof(Record)) {
                Record rec;
                std::memcpy(&rec, w.pending.data(), sizeof rec);
                w.pending.erase(0, sizeof rec);
                // An index outside the list or a job already reported is dropped, so done can't
                // exceed the total.
                if (rec.job < 0 || static_cast<size_t>(rec.job) >= jobs.size() || seen[static_cast<size_t>(rec.job)]) continue;
                seen[static_cast<size_t>(rec.job)] = true;
                results[static_cast<size_t>(rec.job)] = {rec.job, {static_cast<Outcome>(rec.outcome), rec.rounds, rec.exit_code}};
                ++done;
                if (progress) progress(done, jobs.size());
            }
        }
    }
    // Only reaps the children. The status is not examined; lost jobs are recognised by their
    // missing record.
    for (const Worker& w : pool) {
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A job whose worker died before reporting it counts as failed.
    for (size_t j = 0; j < jobs.size(); ++j)
        if (!seen[j]) results[j] = {static_cast<int>(j), {Outcome::failed, 0, -1}};
    return results;
}

}  // namespace k2::ladder
