/*
 * Builds the job list without any clock or shared state: plan_matches lists the pairings and takes
 * each seed from match_seed, and shard_of picks a stride of that list. Processes given the same
 * entries in the same order, challengers, match count and base build the same list, so shards can
 * split it without talking to each other.
 */
#include "tools/league/league_plan.hpp"

#include <cstdlib>

namespace k2::league {

uint32_t match_seed(uint32_t base, uint64_t right_hash, uint64_t left_hash, int number) {
    // FNV-1a over the little-endian bytes of the four values.
    uint32_t h = 2166136261u;
    auto mix = [&](uint64_t v, int bytes) {
        // Shifting takes the low byte first on any machine, and the unsigned product wraps at 32
        // bits. Changing the order or widths below would change the seeds, so they would differ
        // from those in existing journals.
        for (int i = 0; i < bytes; ++i, v >>= 8) h = (h ^ static_cast<uint32_t>(v & 0xFF)) * 16777619u;
    };
    mix(base, 4);
    mix(right_hash, 8);
    mix(left_hash, 8);
    mix(static_cast<uint32_t>(number), 4);
    return h;
}

std::vector<PlannedMatch> plan_matches(const std::vector<Entry>& entries, const std::vector<bool>& challengers, int matches,
                                       uint32_t base) {
    const int n = static_cast<int>(entries.size());
    // A list shorter than the entries marks nobody beyond its end; an empty one means round robin.
    auto challenger = [&](int i) { return static_cast<size_t>(i) < challengers.size() && challengers[static_cast<size_t>(i)]; };
    bool gauntlet = false;
    for (int i = 0; i < n; ++i) gauntlet = gauntlet || challenger(i);
    std::vector<PlannedMatch> jobs;
    for (int k = 0; k < matches; ++k)
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                // Three entries give 6 jobs per match number; with one of them a challenger, 4.
                if (a == b || (gauntlet && !challenger(a) && !challenger(b))) continue;
                jobs.push_back({a, b, k, match_seed(base, entries[static_cast<size_t>(a)].hash, entries[static_cast<size_t>(b)].hash, k)});
            }
    return jobs;
}

std::vector<PlannedMatch> shard_of(const std::vector<PlannedMatch>& jobs, int k, int n) {
    std::vector<PlannedMatch> part;
    // Needs k and n of at least 1, as parse_shard ensures. Shard 2 of 3 over 8 jobs takes indices
    // 1, 4 and 7.
    for (size_t i = static_cast<size_t>(k - 1); i < jobs.size(); i += static_cast<size_t>(n)) part.push_back(jobs[i]);
    return part;
}

bool parse_shard(const std::string& text, int& k, int& n) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    auto number = [](const std::string& s, int& out) {
        // Six digits at most keep atoi within int.
        if (s.empty() || s.size() > 6) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        out = std::atoi(s.c_str());
        return true;
    };
    int a = 0, b = 0;
    if (!number(text.substr(0, slash), a) || !number(text.substr(slash + 1), b) || a < 1 || b < 1 || a > b || b > 100000) return false;
    k = a;
    n = b;
    return true;
}

}  // namespace k2::league
