// The names of the 30 built-in opponents of the data file: a rank prefix and the stage 1..10
// within the rank as one lower-case hexadecimal digit (easy_1 .. easy_a, normal_1 .., hard_a).
// Built-in number k (0..29) is rank k / 10, stage k % 10 + 1.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace k2 {

inline constexpr int kBuiltinOpponents = 30;
inline constexpr int kStagesPerRank = 10;

// Rank prefixes in rank order (0 easy, 1 normal, 2 hard); the order is the search order too.
inline constexpr std::array<std::string_view, 3> kRankPrefixes = {
    "easy_",    // rank 0
    "normal_",  // rank 1
    "hard_",    // rank 2
};
static_assert(kRankPrefixes.size() * kStagesPerRank == kBuiltinOpponents);

// The listed name of built-in number k (0..29), such as "normal_3" for 12.
inline std::string builtin_name(int k) {
    static constexpr std::string_view digits = "0123456789abcdef";
    std::string name(kRankPrefixes[static_cast<size_t>(k / kStagesPerRank)]);
    name += digits[static_cast<size_t>(k % kStagesPerRank + 1)];
    return name;
}

}  // namespace k2
