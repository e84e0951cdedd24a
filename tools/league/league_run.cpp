/*
 * Plays one shard of a league's matches and tallies them into a table. Matches already in the
 * journal are added to the table first, and only the remaining ones go to the worker pool. Each
 * new result is then appended to the journal and added to the same table, so a resumed run ends
 * with the same kind of table as an uninterrupted one. The text helpers format the progress line
 * and the pool's timing.
 */
#include "tools/league/league_run.hpp"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "tools/common/program_output.hpp"
#include "tools/league/league_gather.hpp"
#include "tools/league/league_pool.hpp"

namespace k2::league {

namespace {

constexpr double kRedrawSeconds = 0.2;   // the progress line's refresh interval

// Rounds to the nearest second before splitting, so 59.6 gives "1:00" and not "0:60". Hours appear
// only from 3600 s: 3725 gives "1:02:05".
std::string clock_text(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

std::string timing_text(const PoolTiming& timing, size_t matches) {
    double cpu = 0.0;
    for (const double c : timing.worker_cpu_seconds) cpu += c;
    const size_t workers = timing.worker_cpu_seconds.size();
    // Zero when no worker times were recorded; the division below is then skipped and the share
    // prints as 0.0.
    const double capacity = static_cast<double>(workers) * timing.wall_seconds;
    char text[160];
    std::snprintf(text, sizeof text, "workers busy %.1f%% of %zu x %.3f s, CPU %.3f s, %.3f ms a match",
                  capacity > 0 ? 100.0 * cpu / capacity : 0.0, workers, timing.wall_seconds, cpu,
                  matches ? 1e3 * cpu / static_cast<double>(matches) : 0.0);
    return text;
}

// Scales the elapsed time by matches left over matches done: 10 of 40 in 5 s leaves 15 s. `done`
// must not exceed `total`, or the unsigned counts go wrong.
std::string progress_line(size_t done, size_t total, double seconds, int width) {
    const std::string left = done == 0 ? "--:--" : clock_text(seconds * static_cast<double>(total - done) / static_cast<double>(done));
    const std::string tail = " " + std::to_string(done) + "/" + std::to_string(total) + " matches, " + left + " left";
    // The 3 covers both brackets and one spare column, so the line is `width` - 1 long unless the
    // bar is held at its minimum of 10.
    const int bar = std::max(10, width - static_cast<int>(tail.size()) - 3);
    const int filled = total ? static_cast<int>(static_cast<double>(bar) * static_cast<double>(done) / static_cast<double>(total)) : bar;
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(bar - filled), '.') + "]" + tail;
}

RunOutcome run_league(const std::vector<Entry>& entries, const std::vector<bool>& challengers, const RunSettings& s) {
    const League league = league_of(entries, challengers, s.rules, s.base_seed);
    const Plan plan(league, s.matches);
    const uint64_t n = static_cast<uint64_t>(s.shard_n), k = static_cast<uint64_t>(s.shard_k);
    // With more shards than matches, some shard would have no job at all.
    if (n > plan.size())
        throw LeagueError("--shard " + std::to_string(s.shard_k) + "/" + std::to_string(s.shard_n) + ": the league has " +
                          std::to_string(plan.size()) + " matches, so N can be at most " + std::to_string(plan.size()));
    const uint64_t count = Plan::shard_size(plan.size(), k, n);
    // The program of each league entry (the league keeps them by hash).
    std::vector<std::string> paths(league.entries.size());
    // Indexed by the league's own numbering, which is what the planned matches use, not by
    // position in `entries`.
    for (const Entry& e : entries) paths[static_cast<size_t>(league.index_of(e.hash))] = e.path;
    // Shards take jobs in turn: with n = 3, shard 2 owns jobs 1, 4, 7 and so on. The sign test
    // must come first, since a negative job cast to unsigned could still match the remainder.
    auto in_run = [&](const MatchRecord& r) {
        const int64_t j = plan.job_of(league.index_of(r.right_hash), league.index_of(r.left_hash), r.number);
        return j >= 0 && static_cast<uint64_t>(j) % n == k - 1;
    };

    const JournalHeader header{league, s.matches, s.shard_k, s.shard_n};
    LeagueGather gather(header);
    gather.require_shard(s.shard_k, s.shard_n);
    TableBuilder table;
    table.add_league(league);
    RunOutcome out;
    std::optional<JournalHeader> existing;
    if (!s.journal.empty()) {
        existing = gather.read(s.journal, true, [&](const MatchRecord& r) {
            if (!in_run(r)) return;
            table.add(r);
            ++out.from_journal;
        });
        gather.check_repeats();
    }
    auto job_of = [&](uint64_t t) { return plan.job(Plan::shard_job(t, k, n)); };
    // Relies on each job being counted at most once in from_journal; a match counted twice would
    // make this too small.
    out.played = count - out.from_journal;

    if (out.played > 0) {
        std::unique_ptr<JournalWriter> journal;
        if (!s.journal.empty()) journal = std::make_unique<JournalWriter>(s.journal, header, existing);
        const auto start = std::chrono::steady_clock::now();
        double last_drawn = -1.0;
        size_t done = 0;
        // The three callbacks choose the positions still to play, play one, and record its result.
        // The last changes the journal, table and counters without a lock, so its calls must not
        // overlap.
        run_jobs(
            count, s.workers,
            [&](uint64_t t) {
                const PlannedMatch m = job_of(t);
                return !gather.held(m.right, m.left, m.number);
            },
            [&](uint64_t t) {
                const PlannedMatch m = job_of(t);
                tools::set_program_output_match("seed " + std::to_string(m.seed));
                return play_match_between(paths[static_cast<size_t>(m.right)], paths[static_cast<size_t>(m.left)], m.seed, s.rules);
            },
            [&](uint64_t t, const MatchResult& result) {
                const PlannedMatch m = job_of(t);
                const LeagueEntry& right = league.entries[static_cast<size_t>(m.right)];
                const LeagueEntry& left = league.entries[static_cast<size_t>(m.left)];
                const MatchRecord rec{right.hash, left.hash, m.number, m.seed, result};
                if (journal) journal->append(rec);
                table.add(rec);
                ++done;
                const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (result.outcome == Outcome::failed) {
                    if (s.progress) std::cerr << "\r\033[K";
                    // One write, so that a worker's report of its next match never lands inside the line.
                    const std::string line = "korvel2_league: failed: " + right.name + " (right) against " + left.name +
                                             " (left), match " + std::to_string(m.number) + ", seed " + std::to_string(m.seed) +
                                             ": exit code " + std::to_string(result.exit_code) + "\n";
                    std::cerr << line << std::flush;
                    // The failure line replaced the bar; a negative time makes the next test
                    // redraw it at once instead of waiting out the interval.
                    last_drawn = -1.0;
                }
                if (s.progress && (now - last_drawn >= kRedrawSeconds || done == out.played)) {
                    std::cerr << "\r" << progress_line(done, out.played, now, 78) << std::flush;
                    last_drawn = now;
                }
            },
            &out.timing);
        if (s.progress) std::cerr << "\n";
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    out.table = table.build();
    // The size of the whole league, even when the table holds only one shard's matches.
    out.table.league_matches = plan.size();
    if (n > 1) out.table.part = "shard " + std::to_string(s.shard_k) + "/" + std::to_string(s.shard_n);
    return out;
}

}  // namespace k2::league
