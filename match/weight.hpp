// A program's weight as the status panel and the result line show it: the measured size turned
// into kilograms on a scale that grows with the cube of the logarithm of the size, shown in
// kilograms, pounds or kan-me.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/match_state.hpp"

namespace k2 {

struct Context;

inline constexpr double kKgPerPound = 0.4536;
inline constexpr double kKgPerKanme = 3.75;

// Large-font codes of the two kanji of the unit kan-me (Shift-JIS 0xEC6E and 0xEC6F).
inline constexpr char kKanmeGlyphs[] = "\x8E\x8F";

// Kilograms of a weight (measured size + 6): 55 kg at 299, 80 kg at 999.
double weight_to_kg(int weight);

// The 19-character weight line of a side's panel for its weight_state and the weight_unit
// setting, in the large font's codes; nothing while measuring with show_mesureing off. A
// weight_unit outside 0..2 is a fatal error.
std::optional<std::string> weight_line(Context& ctx, const PlayerInfo& info);

}  // namespace k2
