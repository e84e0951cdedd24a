// The league's job list: which entries meet, in which seats, under which seeds, and how the
// list is dealt to shards. A league is its entries' contents (with their roles), its rules and
// its base seed; its plan adds the matches per pair and seat. Jobs are numbered without being
// listed, so a league's memory does not grow with its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/league/league_entries.hpp"
#include "tools/league/league_match.hpp"

namespace k2::league {

// The most matches a pair and seat a league plays (--matches, a journal's plan).
inline constexpr int kMostMatches = 100000;

// One entry as a league knows it.
struct LeagueEntry {
    uint64_t hash = 0;
    bool challenger = false;   // in a gauntlet: plays every other entry
    std::string name, player;  // as the tables show it (not part of what makes the league)
};

// What makes two runs parts of one league: the same entries (by contents and role), rules and
// base seed. The entries are kept in ascending order of hash, whatever order they were named in.
struct League {
    std::string rules;   // rules_text
    uint32_t base_seed = 1;
    std::vector<LeagueEntry> entries;

    bool gauntlet() const;
    // Whether the two are one league (names and players may differ).
    bool same_league(const League& other) const;
    int index_of(uint64_t hash) const;   // -1 when absent
};

League league_of(const std::vector<Entry>& entries, const std::vector<bool>& challengers, const MatchRules& rules, uint32_t base_seed);

// A match's seed from the base seed, the two seats' contents and the match's number: the same
// for the same pairing whatever else is played, in whatever order, on however many workers.
uint32_t match_seed(uint32_t base, uint64_t right_hash, uint64_t left_hash, int number);

struct PlannedMatch {
    int right = 0, left = 0;   // indices into League::entries
    int number = 0;            // 0 .. matches - 1 within the pair and seats
    uint32_t seed = 0;
};

// The league's jobs: every ordered pair `matches` times (round robin), or, in a gauntlet, only
// the pairs with a challenger in them. Job j is match j % matches of the (j / matches)-th pair of
// a fixed shuffle of the pairs; shard K of N holds the jobs j with j % N == K - 1. So shards
// differ by at most one match, each holds its share of every pair's matches (when there are at
// least N a pair) and otherwise a spread of pairs, never whole pairs and seats by rule.
class Plan {
public:
    Plan(const League& league, int matches);

    uint64_t size() const { return pairs_.size() * static_cast<uint64_t>(matches_); }
    int matches() const { return matches_; }
    PlannedMatch job(uint64_t j) const;
    // The job of a pairing and number; -1 when the plan holds no such match.
    int64_t job_of(int right, int left, int number) const;

    // Jobs in shard k of n: how many, and the t-th of them.
    static uint64_t shard_size(uint64_t jobs, uint64_t k, uint64_t n) { return k > jobs ? 0 : (jobs - k) / n + 1; }
    static uint64_t shard_job(uint64_t t, uint64_t k, uint64_t n) { return k - 1 + t * n; }

private:
    std::vector<uint64_t> hashes_;   // of the league's entries
    uint32_t base_seed_;
    int matches_;
    std::vector<std::pair<int, int>> pairs_;   // right, left, in the dealing's order
    std::vector<int32_t> pair_at_;             // [right * n + left]: position in pairs_, or -1
};

// Reads "K/N", whole numbers with 1 <= K <= N; false with `error` saying what is wrong with the
// given values. (That N is at most the league's matches is checked once the league is known.)
bool parse_shard(const std::string& text, int& k, int& n, std::string& error);

}  // namespace k2::league
