// Where a gauntlet's challenger stands among the opponents it played, ties told as ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/league/league_report.hpp"

namespace {

using k2::league::LeagueTable;
using k2::league::Report;

// A complete gauntlet table of the named entries ("*" first: a challenger) at these ratings.
struct Field {
    // The report points at the table in the same object, so a copied Field would still refer to
    // the first one's table. Keep it as a named local while the report is in use.
    LeagueTable table;
    Report report;
    // An entry's position in the list is its index in table.entries, in elo and in by_rating's
    // values. The star only marks a challenger and is cut from the name.
    Field(const std::vector<std::pair<std::string, double>>& entries) {
        for (const auto& [name, elo] : entries) {
            const bool challenger = name[0] == '*';
            table.entries.push_back({challenger ? name.substr(1) : name, "", 0, challenger});
            report.ratings.elo.push_back(elo);
        }
        report.table = &table;
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) report.by_rating.push_back(i);
        // Highest rating first, with equals kept in list order: ratings 1500, 1400, 1600 give the
        // order 2, 0, 1.
        std::stable_sort(report.by_rating.begin(), report.by_rating.end(),
                         [&](int a, int b) { return report.ratings.elo[a] > report.ratings.elo[b]; });
    }
};

TEST(GauntletPlace, NamesItsNeighboursOrTheTieItIsIn) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, double>> entries;
        std::string place;   // of the first entry
    };
    // Ties go by the rating as printed, in whole points: 1612.2, 1611.9 and 1612.4 all show as
    // 1612 and count as three tied opponents, and 1612.3 is tied with 1611.8. The challenger under
    // test has to come first, as the loop asks for entry 0.
    const Case cases[] = {
        {"between two", {{"*me", 1500}, {"a", 1400}, {"b", 1600}}, "between a and b"},
        {"above all", {{"*me", 1700}, {"a", 1400}, {"b", 1600}}, "above b"},
        {"below all", {{"*me", 1300}, {"a", 1400}, {"b", 1600}}, "below a"},
        {"a tie above", {{"*me", 1500}, {"a", 1400}, {"b", 1612.2}, {"c", 1611.9}, {"d", 1612.4}},
         "between a and 3 opponents tied at 1612"},
        {"a tie below", {{"*me", 1700}, {"a", 1400.1}, {"b", 1399.8}}, "above 2 opponents tied at 1400"},
        {"tied with one", {{"*me", 1612.3}, {"a", 1400}, {"b", 1611.8}}, "tied with b at 1612"},
        {"tied with many", {{"*me", 1612}, {"a", 1612}, {"b", 1612}, {"c", 1612}, {"e", 1200}}, "tied with 3 opponents at 1612"},
        {"other challengers are no opponents", {{"*me", 1500}, {"*you", 1500}, {"a", 1400}}, "above a"},
    };
    for (const Case& c : cases) {
        Field field(c.entries);
        EXPECT_EQ(k2::league::place_of(field.report, 0), c.place) << c.what;
    }
}

TEST(GauntletPlace, OnlyAChallengerOfACompleteTableHasOne) {
    Field field({{"*me", 1500}, {"a", 1400}});
    EXPECT_EQ(k2::league::place_of(field.report, 1), "");
    // Entry 0 is a challenger, so naming a part of the league is the only thing here that takes
    // its place away.
    field.table.part = "shard 1/2";
    EXPECT_EQ(k2::league::place_of(field.report, 0), "");
}

}  // namespace
