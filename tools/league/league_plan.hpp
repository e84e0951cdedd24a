// The league's job list: which entries meet, in which seats, under which seeds, and the parts
// of the list that shards play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/league/league_entries.hpp"

namespace k2::league {

struct PlannedMatch {
    int right = 0, left = 0;   // entry indices
    int number = 0;            // 0 .. matches - 1 within the pair and seats
    uint32_t seed = 0;
};

// A match's seed from the base seed, the two seats' contents and the match's number: the same
// for the same pairing whatever else is played, in whatever order, on however many workers.
uint32_t match_seed(uint32_t base, uint64_t right_hash, uint64_t left_hash, int number);

// Every ordered pair of entries `matches` times (round robin), or, when `challengers` marks
// some entries, only the pairs with at least one challenger in them (a gauntlet: challengers
// against every other entry, the rest not against each other). Match number k of every pair
// comes before number k + 1.
std::vector<PlannedMatch> plan_matches(const std::vector<Entry>& entries, const std::vector<bool>& challengers, int matches,
                                       uint32_t base);

// Shard k of n (1-based): every n-th job from the k-th. The n shards are disjoint and together
// the whole list.
std::vector<PlannedMatch> shard_of(const std::vector<PlannedMatch>& jobs, int k, int n);

// Reads "K/N" with 1 <= K <= N <= 100000; false when it is not of that form.
bool parse_shard(const std::string& text, int& k, int& n);

}  // namespace k2::league
