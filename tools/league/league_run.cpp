#include "tools/league/league_run.hpp"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "tools/common/program_output.hpp"
#include "tools/league/league_pool.hpp"

namespace k2::league {

namespace {

constexpr double kRedrawSeconds = 0.2;   // the progress line's refresh interval

MatchRecord record_of(const std::vector<Entry>& entries, const PlannedMatch& m, const RunSettings& s) {
    const Entry& r = entries[static_cast<size_t>(m.right)];
    const Entry& l = entries[static_cast<size_t>(m.left)];
    return {rules_text(s.rules), s.base_seed, r.hash, l.hash, m.number, m.seed, {}, r.name, r.player, l.name, l.player};
}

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
    const double capacity = static_cast<double>(workers) * timing.wall_seconds;
    char text[160];
    std::snprintf(text, sizeof text, "workers busy %.1f%% of %zu x %.3f s, CPU %.3f s, %.3f ms a match",
                  capacity > 0 ? 100.0 * cpu / capacity : 0.0, workers, timing.wall_seconds, cpu,
                  matches ? 1e3 * cpu / static_cast<double>(matches) : 0.0);
    return text;
}

std::string progress_line(size_t done, size_t total, double seconds, int width) {
    const std::string left = done == 0 ? "--:--" : clock_text(seconds * static_cast<double>(total - done) / static_cast<double>(done));
    const std::string tail = " " + std::to_string(done) + "/" + std::to_string(total) + " matches, " + left + " left";
    const int bar = std::max(10, width - static_cast<int>(tail.size()) - 3);
    const int filled = total ? static_cast<int>(static_cast<double>(bar) * static_cast<double>(done) / static_cast<double>(total)) : bar;
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(bar - filled), '.') + "]" + tail;
}

RunOutcome run_league(const std::vector<Entry>& entries, const std::vector<PlannedMatch>& jobs, const RunSettings& s) {
    RunOutcome out;
    out.records.resize(jobs.size());
    std::map<MatchKey, MatchRecord> known;
    if (!s.journal.empty())
        for (const MatchRecord& r : read_journal(s.journal, true)) known.emplace(key_of(r), r);

    std::vector<Job> pending;
    std::vector<size_t> pending_index;
    for (size_t i = 0; i < jobs.size(); ++i) {
        out.records[i] = record_of(entries, jobs[i], s);
        const auto it = known.find(key_of(out.records[i]));
        if (it != known.end() && it->second.seed == jobs[i].seed) {
            out.records[i].result = it->second.result;
            continue;
        }
        pending.push_back({jobs[i].right, jobs[i].left, jobs[i].seed});
        pending_index.push_back(i);
    }
    out.played = pending.size();
    if (pending.empty()) return out;

    std::unique_ptr<JournalWriter> journal;
    if (!s.journal.empty()) journal = std::make_unique<JournalWriter>(s.journal);
    const auto start = std::chrono::steady_clock::now();
    double last_drawn = -1.0;
    run_jobs(
        pending, s.workers,
        [&](const Job& j) {
            tools::set_program_output_match("seed " + std::to_string(j.seed));
            return play_match_between(entries[static_cast<size_t>(j.right)].path, entries[static_cast<size_t>(j.left)].path, j.seed, s.rules);
        },
        [&](const JobResult& r, size_t done, size_t total) {
            MatchRecord& rec = out.records[pending_index[static_cast<size_t>(r.job)]];
            rec.result = r.result;
            if (journal) journal->append(rec);
            const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (r.result.outcome == Outcome::failed) {
                if (s.progress) std::cerr << "\r\033[K";
                std::cerr << "korvel2_league: failed: " << rec.right_name << " (right) against " << rec.left_name << " (left), match "
                          << rec.number << ", seed " << rec.seed << ": exit code " << r.result.exit_code << "\n";
                last_drawn = -1.0;
            }
            if (s.progress && (now - last_drawn >= kRedrawSeconds || done == total)) {
                std::cerr << "\r" << progress_line(done, total, now, 78) << std::flush;
                last_drawn = now;
            }
        },
        &out.timing);
    if (s.progress) std::cerr << "\n";
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

}  // namespace k2::league
