// The league's job list and its shards: shards differ by at most one match, together hold
// every match once, and give each shard its share of every pair; the table's goals and seats.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "tools/league/league_plan.hpp"
#include "tools/league/league_table.hpp"

namespace {

using k2::league::League;
using k2::league::Plan;

League league_of(int entries, int challengers) {
    League l;
    l.rules = "m10,l200,d+,n+";
    for (int i = 0; i < entries; ++i) l.entries.push_back({0x1000u + static_cast<uint64_t>(i) * 7919u, i < challengers, "e", "p"});
    return l;
}

TEST(LeaguePlan, ShardsDifferByAtMostOneMatchAndHoldEveryMatchOnce) {
    struct Case {
        int entries, challengers, matches;
    };
    // Five bots (20 pairs, a multiple of 4), a gauntlet, one match a pair, a prime pair count.
    const std::vector<Case> cases = {{5, 0, 150}, {5, 0, 1}, {31, 1, 4}, {4, 0, 3}, {2, 0, 1}};
    for (const Case& c : cases) {
        const League l = league_of(c.entries, c.challengers);
        const Plan plan(l, c.matches);
        const uint64_t total = plan.size();
        for (uint64_t n = 2; n <= std::min<uint64_t>(64, total); ++n) {
            std::set<uint64_t> seen;
            uint64_t smallest = total, largest = 0;
            for (uint64_t k = 1; k <= n; ++k) {
                const uint64_t size = Plan::shard_size(total, k, n);
                smallest = std::min(smallest, size);
                largest = std::max(largest, size);
                for (uint64_t t = 0; t < size; ++t) EXPECT_TRUE(seen.insert(Plan::shard_job(t, k, n)).second);
            }
            EXPECT_LE(largest - smallest, 1u) << c.entries << " entries, " << n << " shards";
            EXPECT_EQ(seen.size(), total);
            EXPECT_EQ(*seen.rbegin(), total - 1);
        }
    }
}

TEST(LeaguePlan, EachShardHoldsItsShareOfEveryPairNotWholePairs) {
    // 5 bots, 20 ordered pairs, 4 shards: before, each shard held whole pairs and seats.
    const League l = league_of(5, 0);
    const Plan plan(l, 150);
    for (uint64_t n : {3u, 4u, 7u}) {
        std::map<std::pair<int, int>, std::vector<int>> per_pair;   // matches of a pair in each shard
        for (uint64_t k = 1; k <= n; ++k)
            for (uint64_t t = 0; t < Plan::shard_size(plan.size(), k, n); ++t) {
                const auto m = plan.job(Plan::shard_job(t, k, n));
                auto& counts = per_pair[{m.right, m.left}];
                counts.resize(n, 0);
                ++counts[k - 1];
            }
        EXPECT_EQ(per_pair.size(), 20u);
        for (const auto& [pair, counts] : per_pair) {
            const auto [low, high] = std::minmax_element(counts.begin(), counts.end());
            EXPECT_LE(*high - *low, 1) << n << " shards, pair " << pair.first << "-" << pair.second;
        }
    }
    // Every job is its pairing's and number's, with that match's seed.
    for (uint64_t j = 0; j < plan.size(); ++j) {
        const auto m = plan.job(j);
        ASSERT_EQ(plan.job_of(m.right, m.left, m.number), static_cast<int64_t>(j));
        ASSERT_EQ(m.seed, k2::league::match_seed(l.base_seed, l.entries[static_cast<size_t>(m.right)].hash,
                                                 l.entries[static_cast<size_t>(m.left)].hash, m.number));
    }
    EXPECT_EQ(plan.job_of(0, 0, 0), -1);
    EXPECT_EQ(plan.job_of(0, 1, 150), -1);
    // A gauntlet's field does not meet itself.
    const League g = league_of(4, 1);
    const Plan gauntlet(g, 1);
    EXPECT_EQ(gauntlet.size(), 6u);
    EXPECT_EQ(gauntlet.job_of(1, 2, 0), -1);
}

TEST(LeaguePlan, ShardTextsSayWhatIsWrong) {
    struct Case {
        const char* text;
        bool ok;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"1/1", true, ""},
        {"16/16", true, ""},
        {"0/4", false, "--shard 0/4: K, the shard to play, counts from 1 to N = 4"},
        {"5/4", false, "--shard 5/4: K, the shard to play, counts from 1 to N = 4"},
        {"1/0", false, "--shard 1/0: N, the number of shards, must be at least 1 (and at most the league's matches)"},
        {"1/", false, "--shard wants K/N, two whole numbers (such as 2/16), not 1/"},
        {"-1/4", false, "--shard wants K/N, two whole numbers (such as 2/16), not -1/4"},
        {"1/99999999999999", false, "--shard wants K/N, two whole numbers (such as 2/16), not 1/99999999999999"},
    };
    for (const Case& c : cases) {
        int k = 0, n = 0;
        std::string error;
        EXPECT_EQ(k2::league::parse_shard(c.text, k, n, error), c.ok) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A bot with a bug on the right side only: its results by seat are flagged, a bot as good on
// both is not, and a handful of matches flags nothing.
TEST(LeagueTableSeats, GoalsAndResultsBySeatAndTheFlag) {
    League l = league_of(3, 0);
    l.entries[0].name = "lopsided";
    l.entries[1].name = "steady";
    l.entries[2].name = "other";
    const uint64_t a = l.entries[0].hash, b = l.entries[1].hash, c = l.entries[2].hash;
    auto record = [](uint64_t right, uint64_t left, k2::league::Outcome o, int rg, int lg) {
        return k2::league::MatchRecord{right, left, 0, 0, {o, 10, 0, rg, lg}};
    };
    using k2::league::Outcome;
    k2::league::TableBuilder builder;
    builder.add_league(l);
    for (int i = 0; i < 20; ++i) {
        builder.add(record(a, c, Outcome::left_won, 2, 10));   // lopsided loses every match as the right player
        builder.add(record(c, a, Outcome::left_won, 4, 10));   // ... and wins every one as the left
        builder.add(record(b, c, i % 2 ? Outcome::right_won : Outcome::left_won, 10, 9));
        builder.add(record(c, b, i % 2 ? Outcome::right_won : Outcome::round_limit, 10, 3));
    }
    const k2::league::LeagueTable t = builder.build();
    ASSERT_EQ(t.entries.size(), 3u);
    const auto& lop = t.totals[static_cast<size_t>(t.index_of("lopsided"))];
    EXPECT_EQ(lop.goals_for, 40 + 200);
    EXPECT_EQ(lop.goals_against, 200 + 80);
    EXPECT_EQ(lop.won[0] + lop.drawn[0], 0);
    EXPECT_EQ(lop.lost[0], 20);
    EXPECT_EQ(lop.won[1], 20);
    EXPECT_TRUE(k2::league::seats_differ(lop));
    const auto& steady = t.totals[static_cast<size_t>(t.index_of("steady"))];
    EXPECT_EQ(steady.won[0], 10);
    EXPECT_EQ(steady.lost[0], 10);
    EXPECT_EQ(steady.won[1] + steady.drawn[1] + steady.lost[1], 20);
    EXPECT_EQ(steady.drawn[1], 10);
    EXPECT_FALSE(k2::league::seats_differ(steady));
    k2::league::EntryTotals few;
    few.won[0] = 2;
    few.lost[1] = 2;
    EXPECT_FALSE(k2::league::seats_differ(few)) << "two matches a seat tell nothing";
    few.won[0] = 8;
    few.lost[1] = 8;
    EXPECT_TRUE(k2::league::seats_differ(few));
    EXPECT_FALSE(k2::league::seats_differ(k2::league::EntryTotals{}));
}

}  // namespace
