// The matches of one league gathered from its journals (and from the matches a run plays now),
// read by `run` and `merge` alike: journals of another league are refused, each match is
// counted once whichever journals hold it, and two records of one match that disagree are an
// error. Memory: two bits a match of the league, whatever its journals hold.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/league/league_journal.hpp"
#include "tools/league/league_plan.hpp"

namespace k2::league {

class LeagueGather {
public:
    // The league of `header`, the first journal's (or the run's own).
    explicit LeagueGather(const JournalHeader& header);

    // Takes a journal's header: throws LeagueError, saying what differs, when it is not of this
    // league. The largest matches of any header counts.
    void add_header(const std::string& path, const JournalHeader& header);
    // Refuses, from now on, a journal of any other shard of the league than k/n (a run's own).
    void require_shard(int k, int n) {
        want_k_ = k;
        want_n_ = n;
    }
    // Reads a journal of this league (refused like add_header otherwise) and hands each match
    // not held before to `fresh`; its header, or nullopt for a missing file when
    // `may_be_missing` (an empty one is refused unless `may_be_missing`).
    std::optional<JournalHeader> read(const std::string& path, bool may_be_missing, const std::function<void(const MatchRecord&)>& fresh);
    // Marks a match played now as held.
    void hold(const MatchRecord& r);
    // After every journal: reads again those that hold a match more than once and throws
    // LeagueError when two records of one match disagree.
    void check_repeats() const;

    bool held(int right, int left, int number) const;
    const League& league() const { return league_; }   // names: the least any header gives
    int matches() const { return matches_; }
    uint64_t held_count() const { return held_count_; }
    // The shard count of every journal when they all have the same (0 otherwise).
    int shard_count() const { return shard_n_; }

    // The matches of the league (at matches() a pair and seat) that no journal holds: how
    // many, per shard of shard_count() ("shard 3/4: 3750 of 3750"), and the first of them.
    struct Missing {
        uint64_t count = 0, of = 0;
        std::vector<std::string> shards;
        std::string first;
    };
    Missing missing() const;

private:
    uint64_t slot(int right, int left, int number) const;
    bool mark(int right, int left, int number);   // false when already held

    League league_;
    std::string first_path_;
    int matches_ = 0;
    int shard_n_ = 0;
    int want_k_ = 0, want_n_ = 0;
    Plan pairs_;                       // one match a pair: job_of(right, left, 0) is the pair's index
    uint64_t pair_count_ = 0;
    std::vector<bool> held_, repeated_;   // by slot: number * pairs + pair
    bool any_repeated_ = false;
    uint64_t held_count_ = 0;
    std::vector<std::string> paths_;
};

}  // namespace k2::league
