// The league's printed forms: the rating table (terminal text, Markdown, CSV, JSON), the pair
// matrix, a challenger's place among the field, and the campaign ladder's own table with its
// checks. Every form is made from the table alone, so equal tables print equal bytes.
#pragma once

#include <string>
#include <vector>

#include "tools/league/league_stats.hpp"
#include "tools/league/league_table.hpp"

namespace k2::league {

struct Report {
    const LeagueTable* table = nullptr;
    Ratings ratings;
    std::vector<int> by_rating;   // entry indices, highest rating first (ties by name)
};

Report make_report(const LeagueTable& table);

// A challenger's place among the other entries by rating: "between normal_7 and normal_8",
// "below easy_1", "above hard_a"; "" for an entry that is no challenger.
std::string place_of(const Report& r, int entry);

std::string text_table(const Report& r);
std::string markdown_table(const Report& r);
std::string csv_table(const Report& r);
// The whole report as one JSON object; the pair matrix when `pairs`, the checks when given.
std::string json_report(const Report& r, bool pairs, const std::vector<Check>* checks);

// Every pair's wins, draws and losses, row against column (text), or one line per ordered
// pair (CSV: entry, opponent, won, drawn, lost).
std::string matrix_text(const Report& r);
std::string matrix_csv(const Report& r);

// The failed matches, one line each, with their seeds.
std::string failure_lines(const LeagueTable& t);

// The campaign ladder within a table: the built-in opponents present, in campaign order, the
// mirror program if present, and the checks. Throws LeagueError with fewer than three.
struct LadderView {
    std::vector<int> order;
    int mirror = -1;
    std::vector<Check> checks;
};
LadderView ladder_view(const Report& r);
std::string ladder_text(const Report& r, const LadderView& v);
std::string ladder_markdown(const Report& r, const LadderView& v);
std::string checks_csv(const std::vector<Check>& checks);

}  // namespace k2::league
