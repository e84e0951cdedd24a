/*
 * Hands the jobs to forked processes and brings their results back to the caller. The parent maps
 * a shared counter, forks the workers, then reads fixed-size records from one pipe per worker
 * until each pipe has reached its end. After that it reaps the children and reports as failed the
 * wanted jobs that sent no record. The counter is the one piece of memory they share; `play` works
 * on the worker's own copy of the parent's memory, so what it changes there does not reach the
 * parent.
 */
#include "tools/league/league_pool.hpp"

#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace k2::league {

namespace {

// What a worker sends back per match, as raw bytes over its pipe.
struct Record {
    uint64_t job;
    int32_t outcome;
    int32_t rounds;
    int32_t exit_code;
    int32_t right_goals;
    int32_t left_goals;
};

// The queue the workers share: the index of the next job not yet taken, in memory mapped into
// every worker. A lock-free atomic works across processes.
using QueueHead = std::atomic<uint64_t>;
// An atomic built on a lock could keep that lock outside the shared memory, and the processes
// would then not exclude each other.
static_assert(QueueHead::is_always_lock_free);

// A write may take just part of the bytes or be interrupted by a signal; the loop goes on from
// where it stopped, and any other failure ends it with false.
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

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// A worker: takes the next job from the queue, plays it and reports it, until the queue is
// empty. It never returns to the caller's code; it ends with _exit so no parent state is
// flushed twice.
[[noreturn]] void worker(QueueHead& next, uint64_t count, const std::function<bool(uint64_t)>& wanted,
                         const std::function<MatchResult(uint64_t)>& play, int fd) {
    // fetch_add gives each number to one worker. Each worker also takes one number past the end to
    // find the queue empty, so the counter finishes above count.
    for (uint64_t j = next.fetch_add(1); j < count; j = next.fetch_add(1)) {
        if (wanted && !wanted(j)) continue;
        const MatchResult r = play(j);
        const Record rec{j, static_cast<int32_t>(r.outcome), r.rounds, r.exit_code, r.right_goals, r.left_goals};
        if (!write_all(fd, &rec, sizeof rec)) ::_exit(3);
    }
    std::fflush(nullptr);
    ::_exit(0);
}

// The shared queue head, unmapped when the run ends.
class SharedHead {
public:
    SharedHead() {
        // MAP_SHARED makes an addition in one process visible in the others; with a private
        // mapping each worker would play the whole list.
        void* p = ::mmap(nullptr, sizeof(QueueHead), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("cannot map the job queue of the league workers");
        head_ = new (p) QueueHead(0);
    }
    ~SharedHead() { ::munmap(head_, sizeof(QueueHead)); }
    SharedHead(const SharedHead&) = delete;
    SharedHead& operator=(const SharedHead&) = delete;
    QueueHead& head() { return *head_; }

private:
    QueueHead* head_;
};

}  // namespace

void run_jobs(uint64_t count, int workers, const std::function<bool(uint64_t job)>& wanted,
              const std::function<MatchResult(uint64_t job)>& play,
              const std::function<void(uint64_t job, const MatchResult& result)>& done_fn, PoolTiming* timing) {
    if (timing != nullptr) *timing = {};
    uint64_t pending = 0;
    // `wanted` is asked again in the workers and after the run, so its answer for a job must not
    // change in between.
    for (uint64_t j = 0; j < count; ++j) pending += !wanted || wanted(j);
    if (pending == 0) return;
    if (workers < 1) workers = 1;
    if (static_cast<uint64_t>(workers) > pending) workers = static_cast<int>(pending);
    // Output still buffered here would be copied into each child and printed again by the child's
    // own flush.
    std::fflush(nullptr);

    SharedHead queue;
    const auto started = std::chrono::steady_clock::now();
    struct Worker {
        pid_t pid;
        int fd;
        std::string pending;   // bytes of a record not yet complete
    };
    std::vector<Worker> pool;
    for (int k = 0; k < workers; ++k) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("cannot create a pipe for a league worker");
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("cannot start a league worker");
        if (pid == 0) {
            ::close(fds[0]);
            for (const Worker& w : pool) ::close(w.fd);
            worker(queue.head(), count, wanted, play, fds[1]);
        }
        ::close(fds[1]);
        // With the parent's copy of the write end closed, the worker's exit is what brings the
        // pipe to its end.
        pool.push_back({pid, fds[0], {}});
    }

    std::vector<bool> seen(count, false);
    auto deliver = [&](uint64_t job, const MatchResult& r) {
        seen[job] = true;
        if (done_fn) done_fn(job, r);
    };
    while (true) {
        std::vector<pollfd> fds;
        for (const Worker& w : pool)
            if (w.fd >= 0) fds.push_back({w.fd, POLLIN, 0});
        if (fds.empty()) break;
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("waiting for the league workers failed");
        }
        for (Worker& w : pool) {
            if (w.fd < 0) continue;
            const pollfd* p = nullptr;
            for (const pollfd& f : fds)
                if (f.fd == w.fd) p = &f;
            // Any event counts, not just POLLIN: a closed pipe may report POLLHUP alone, and the
            // read then returns 0.
            if (p == nullptr || p->revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(w.fd);
                w.fd = -1;
                continue;
            }
            w.pending.append(buffer, static_cast<size_t>(n));
            // One read can bring several records and the start of another: where a record takes 32
            // bytes, 80 bytes hold two and leave 16 waiting for the next read.
            while (w.pending.size() >= sizeof(Record)) {
                Record rec;
                std::memcpy(&rec, w.pending.data(), sizeof rec);
                w.pending.erase(0, sizeof rec);
                // A number out of range or already delivered is dropped, so `done_fn` runs at most
                // once for a job.
                if (rec.job >= count || seen[rec.job]) continue;
                deliver(rec.job, {static_cast<Outcome>(rec.outcome), rec.rounds, rec.exit_code, rec.right_goals, rec.left_goals});
            }
        }
    }
    std::vector<double> cpu;
    for (const Worker& w : pool) {
        int status = 0;
        rusage usage{};
        // wait4 reaps the child and also returns the CPU time of that one child, which waitpid
        // does not.
        while (::wait4(w.pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        cpu.push_back(seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime));
    }
    if (timing != nullptr)
        *timing = {std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), std::move(cpu)};
    // A job whose worker died before reporting it counts as failed.
    for (uint64_t j = 0; j < count; ++j)
        if (!seen[j] && (!wanted || wanted(j))) deliver(j, {Outcome::failed, 0, -1, 0, 0});
}

}  // namespace k2::league
