// The ratings plot of a small table, drawn as its golden picture: names, marks, axis and the 95%
// bars (elo +- 1.96 standard errors) in their places.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.hpp"
#include "tools/league/league_plot.hpp"
#include "tools/league/league_report.hpp"

namespace {

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RatingPlot, DrawsTheGoldenPictureOfASmallTable) {
    k2::league::LeagueTable table;
    table.entries = {{"striker", "", 0, true}, {"chaser", "", 0, false}, {"keeper", "", 0, false}};
    k2::league::Report report;
    report.table = &table;
    report.ratings.elo = {1700, 1450, 1350};
    report.ratings.error = {40, 60, 25};
    report.by_rating = {0, 1, 2};
    k2test::ScratchDir dir;
    k2::league::write_rating_plot(report, dir / "PLOT.PNG");
    const std::string golden = std::string(KORVEL2_SOURCE_DIR) + "/tests/tools/league/fixtures/rating_plot.png";
    if (std::getenv("KORVEL2_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << bytes_of(dir / "PLOT.PNG");
    EXPECT_EQ(bytes_of(dir / "PLOT.PNG"), bytes_of(golden)) << "the plot differs from " << golden;
}

}  // namespace
