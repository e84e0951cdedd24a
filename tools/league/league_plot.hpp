// The ratings as a picture: one line per entry, highest first, its 95% interval as a bar and
// its rating as a mark on a common Elo axis, in the game's palette and ROM font, as a PNG.
#pragma once

#include <string>

#include "tools/league/league_report.hpp"

namespace k2::league {

// Throws LeagueError when the file cannot be written or the font cannot be read.
void write_rating_plot(const Report& r, const std::string& path);

}  // namespace k2::league
