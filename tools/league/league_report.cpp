/*
 * Turns a league table into text: plain, Markdown, CSV and JSON tables, a pair matrix, failure
 * lines and the ladder's checks. make_report fits the ratings and sorts the entry indices into
 * by_rating, and the rating tables walk that order, so they agree on the ranks. A Report points at
 * its table without owning it, so the table must outlive the report. Interval figures that are not
 * finite come out as a dash in the plain and Markdown forms and as null in CSV and JSON.
 */
#include "tools/league/league_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/league/league_entries.hpp"

namespace k2::league {

namespace {

// snprintf bounds the result at 511 characters. The values go through C varargs, so strings have
// to be passed as c_str().
std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

const TableEntry& entry(const Report& r, int i) { return r.table->entries[static_cast<size_t>(i)]; }
const EntryTotals& totals(const Report& r, int i) { return r.table->totals[static_cast<size_t>(i)]; }
// The place column: a challenger's place among the field, in a table of a whole league.
bool shows_place(const Report& r) { return r.table->gauntlet && r.table->complete(); }
double elo(const Report& r, int i) { return r.ratings.elo[static_cast<size_t>(i)]; }
double half_width(const Report& r, int i) { return kZ95 * r.ratings.error[static_cast<size_t>(i)]; }

std::string number_or_dash(double v) { return std::isfinite(v) ? format("%.0f", v) : "-"; }

// b may be negative for an opponent that is not in the table, as LadderView's mirror can be; that
// and a pair without games give a dash instead of a rate.
std::string percent_or_dash(const Tally& t, int a, int b) {
    if (b < 0 || t.games(a, b) == 0) return "-";
    return format("%.0f%%", t.win_rate(a, b) * 100.0);
}

std::string base_text(const LeagueTable& t) {
    std::string s = t.base_seeds.size() == 1 ? "base seed " : "base seeds ";
    for (size_t i = 0; i < t.base_seeds.size(); ++i) s += (i ? ", " : "") + std::to_string(t.base_seeds[i]);
    return s;
}

// How much of its league a table holds: "" for all of it.
std::string part_text(const LeagueTable& t) {
    // A table of a named part says so and stops there; the matches outside the part are not called
    // missing.
    if (!t.part.empty()) return format(", %s of a league of %llu", t.part.c_str(), static_cast<unsigned long long>(t.league_matches));
    if (t.held < t.league_matches)
        return format(", %llu of the league's %llu missing", static_cast<unsigned long long>(t.league_matches - t.held),
                      static_cast<unsigned long long>(t.league_matches));
    return "";
}

std::string summary(const LeagueTable& t) {
    // The strings made in this call live until the whole expression ends, so their c_str()
    // pointers hold while format reads them.
    return format("%zu entries, %zu matches%s%s, rules %s, %s", t.entries.size(), t.played,
                  t.failures.empty() ? "" : format(" (%zu failed)", t.failures.size()).c_str(), part_text(t).c_str(), t.rules.c_str(),
                  base_text(t).c_str());
}

// Seat 0 is the right side and 1 the left, the same indexing that totals_fields uses.
std::string record_text(const EntryTotals& t, int seat) { return format("%d-%d-%d", t.won[seat], t.drawn[seat], t.lost[seat]); }

// The columns of a rating line, shared by every form.
struct Line {
    std::string rank, name, player, elo, plus_minus, low, high, won, drawn, lost, score, goals, difference, as_right, as_left, seats,
        place;
};

std::vector<Line> lines_of(const Report& r) {
    std::vector<Line> lines;
    const Tally& t = r.table->tally;
    for (size_t k = 0; k < r.by_rating.size(); ++k) {
        const int i = r.by_rating[k];
        const int w = t.total_wins(i), d = t.total_draws(i), l = t.total_losses(i);
        // A draw counts half in the score: 12 won, 4 drawn and 4 lost give 100 * 14 / 20 = 70.0%.
        // Without games the score is a dash.
        const double games = w + d + l;
        const double hw = half_width(r, i);
        const EntryTotals& g = totals(r, i);
        // The values follow the order of Line's members. Nearly all of them are strings, so two
        // swapped values would still compile and show up under the wrong headings.
        lines.push_back({std::to_string(k + 1), entry(r, i).name, entry(r, i).player, format("%.0f", elo(r, i)), number_or_dash(hw),
                         number_or_dash(elo(r, i) - hw), number_or_dash(elo(r, i) + hw), std::to_string(w), std::to_string(d),
                         std::to_string(l), games > 0 ? format("%.1f%%", 100.0 * (w + 0.5 * d) / games) : "-",
                         format("%d:%d", g.goals_for, g.goals_against), format("%+d", g.goals_for - g.goals_against), record_text(g, 0),
                         record_text(g, 1), seats_differ(g) ? "differ" : "", place_of(r, i)});
    }
    return lines;
}

// The member pointer lets one function measure whichever column is named. at_least is the width of
// the column's heading, so the heading fits even over short values.
size_t widest(const std::vector<Line>& lines, std::string Line::*field, size_t at_least) {
    size_t w = at_least;
    for (const Line& l : lines) w = std::max(w, (l.*field).size());
    return w;
}

// Text already as wide as the column is returned whole, not cut, so a long value shifts its row
// but loses nothing. `right` puts the spaces in front.
std::string pad(const std::string& s, size_t w, bool right) {
    if (s.size() >= w) return s;
    return right ? std::string(w - s.size(), ' ') + s : s + std::string(w - s.size(), ' ');
}

// A field is quoted when it holds a comma, a quote or a line feed, and quotes inside it are
// doubled: a,"b" becomes "a,""b""".
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    // Unsigned, so that bytes of 0x80 and above do not compare as negative and get escaped as
    // control characters.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20) out += format("\\u%04x", c);
        else out += static_cast<char>(c);
    }
    return out + "\"";
}

// A Markdown table cell's text: "|" and "\\" escaped, and a control byte (a line end in a file
// name) written as \n, \r, \t or \xHH, so that a cell never ends its row.
std::string markdown_cell(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '|' || c == '\\') out += std::string("\\") + static_cast<char>(c);
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) out += format("\\x%02x", c);
        else out += static_cast<char>(c);
    }
    return out;
}

// An entry's goals and results by seat as CSV fields or JSON members, in one order.
std::string totals_fields(const EntryTotals& g, const char* between, bool named) {
    // The heading in csv_table names these columns in this order, so a change here needs the same
    // change there.
    const std::pair<const char*, int> values[] = {
        {"goals_for", g.goals_for},   {"goals_against", g.goals_against}, {"goal_difference", g.goals_for - g.goals_against},
        {"right_won", g.won[0]},      {"right_drawn", g.drawn[0]},        {"right_lost", g.lost[0]},
        {"left_won", g.won[1]},       {"left_drawn", g.drawn[1]},         {"left_lost", g.lost[1]},
    };
    std::string out;
    for (const auto& [name, value] : values) out += (named ? "\"" + std::string(name) + "\": " : std::string()) + std::to_string(value) + between;
    const bool differ = seats_differ(g);
    return out + (named ? "\"seats_differ\": " + std::string(differ ? "true" : "false") : std::string(differ ? "true" : "false"));
}

// JSON has no spelling for infinity or NaN, hence null. csv_table uses the same function, so an
// unbounded interval reads null there too.
std::string json_number(double v) { return std::isfinite(v) ? format("%.1f", v) : "null"; }

const char* verdict_word(Verdict v) { return v == Verdict::pass ? "pass" : v == Verdict::fail ? "FAIL" : "open"; }

std::string check_line(const Check& c) {
    return format("%s (confidence %.1f%%; %s)", c.rule.c_str(), 100.0 * c.confidence, c.detail.c_str());
}

}  // namespace

Report make_report(const LeagueTable& table) {
    Report r{&table, fit_ratings(table.tally), {}};
    for (int i = 0; i < table.tally.size(); ++i) r.by_rating.push_back(i);
    // Stable, so entries with equal ratings stay in table order: ratings 1500, 1620, 1500 give the
    // order 1, 0, 2.
    std::stable_sort(r.by_rating.begin(), r.by_rating.end(), [&](int a, int b) { return elo(r, a) > elo(r, b); });
    return r;
}

namespace {

// A rating as the tables print it, which is what ties are told by.
long shown_elo(const Report& r, int i) { return std::lround(elo(r, i)); }

// The opponents (entries that are no challenger) shown at a rating.
int opponents_at(const Report& r, long shown) {
    int n = 0;
    // Ratings that round to the same whole number count together: 1611.6 and 1612.4 are both shown
    // at 1612.
    for (int j : r.by_rating) n += !entry(r, j).challenger && shown_elo(r, j) == shown ? 1 : 0;
    return n;
}

// An opponent by its name, or, where others are tied with it, the whole tie ("28 opponents tied
// at 1612"): naming one of them would place the challenger by an arbitrary one of the tie.
std::string opponent_or_tie(const Report& r, int j) {
    const int tied = opponents_at(r, shown_elo(r, j));
    return tied == 1 ? entry(r, j).name : format("%d opponents tied at %ld", tied, shown_elo(r, j));
}

}  // namespace

// A challenger in a complete table gets a place; otherwise the text is empty. A shared displayed
// rating is looked for first, and failing that the nearest opponents on either side are found by
// walking by_rating from the highest down.
std::string place_of(const Report& r, int i) {
    if (!entry(r, i).challenger || !r.table->complete()) return "";
    const long shown = shown_elo(r, i);
    if (const int tied = opponents_at(r, shown); tied > 0) {
        // The name is needed when a single opponent is tied; with more of them the loop finds
        // nothing and the count after it is given.
        for (int j : r.by_rating)
            if (tied == 1 && !entry(r, j).challenger && shown_elo(r, j) == shown)
                return format("tied with %s at %ld", entry(r, j).name.c_str(), shown);
        return format("tied with %d opponents at %ld", tied, shown);
    }
    const int* below = nullptr;
    const int* above = nullptr;
    // Taken by reference because `above` and `below` keep addresses: they must point into
    // by_rating, not at a loop variable that is gone after each turn.
    for (const int& j : r.by_rating) {
        if (entry(r, j).challenger) continue;
        // With opponents at 1700, 1640, 1580 and 1500 and the challenger at 1600, `above` moves on
        // to 1640 and `below` stays at 1580.
        if (elo(r, j) >= elo(r, i)) above = &j;   // the last of those above is the nearest
        else if (!below) below = &j;
    }
    if (above && below) return "between " + opponent_or_tie(r, *below) + " and " + opponent_or_tie(r, *above);
    if (above) return "below " + opponent_or_tie(r, *above);
    if (below) return "above " + opponent_or_tie(r, *below);
    return "";
}

std::string text_table(const Report& r) {
    const std::vector<Line> lines = lines_of(r);
    const size_t wn = widest(lines, &Line::name, 5), wp = widest(lines, &Line::player, 6);
    const size_t wg = widest(lines, &Line::goals, 5), wd = widest(lines, &Line::difference, 4);
    const size_t wr = widest(lines, &Line::as_right, 8), wl = widest(lines, &Line::as_left, 7);
    auto row = [&](const Line& l) {
        std::string s = pad(l.rank, 4, true) + "  " + pad(l.name, wn, false) + "  " + pad(l.player, wp, false) + "  " +
                        pad(l.elo, 5, true) + "  " + pad(l.plus_minus, 4, true) + "  " + pad(l.low, 5, true) + " " +
                        pad(l.high, 5, true) + "  " + pad(l.won, 6, true) + " " + pad(l.drawn, 6, true) + " " + pad(l.lost, 6, true) +
                        "  " + pad(l.score, 6, true) + "  " + pad(l.goals, wg, true) + " " + pad(l.difference, wd, true) + "  " +
                        pad(l.as_right, wr, true) + "  " + pad(l.as_left, wl, true) + "  " + pad(l.seats, 6, false);
        // The last column, so it needs no padding; the loop after it strips the spaces that an
        // empty place or seats field leaves at the end.
        if (shows_place(r)) s += "  " + l.place;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s + "\n";
    };
    std::string out = "KORVEL II league: " + summary(*r.table) + "\n\n";
    // The headings go through the same row function as the data and so get the same widths. The
    // empty field stands over the upper bound of the interval.
    out += row({"rank", "entry", "player", "Elo", "+-", "95%", "", "won", "drawn", "lost", "score", "goals", "diff", "as right", "as left",
                "seats", shows_place(r) ? "place" : ""});
    for (const Line& l : lines) out += row(l);
    return out;
}

std::string markdown_table(const Report& r) {
    std::string out = "League: " + summary(*r.table) + ".\n\n";
    out += "| rank | entry | player | Elo | 95% interval | won | drawn | lost | score | goals | diff | as right | as left | seats |";
    out += shows_place(r) ? " place |\n" : "\n";
    // This line needs as many cells as the heading line, or Markdown does not read the lines as a
    // table; `---:` aligns a column to the right.
    out += "|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|";
    out += shows_place(r) ? "---|\n" : "\n";
    for (const Line& l : lines_of(r)) {
        out += "| " + l.rank + " | " + markdown_cell(l.name) + " | " + markdown_cell(l.player) + " | " + l.elo + " | " + l.low + " to " +
               l.high + " | " + l.won + " | " + l.drawn + " | " + l.lost + " | " + l.score + " | " + l.goals + " | " + l.difference +
               " | " + l.as_right + " | " + l.as_left + " | " + l.seats + " |";
        out += shows_place(r) ? " " + markdown_cell(l.place) + " |\n" : "\n";
    }
    return out;
}

std::string csv_table(const Report& r) {
    std::string out =
        "rank,entry,player,hash,elo,error,low,high,won,drawn,lost,place,goals_for,goals_against,goal_difference,"
        "right_won,right_drawn,right_lost,left_won,left_drawn,left_lost,seats_differ\n";
    for (size_t k = 0; k < r.by_rating.size(); ++k) {
        const int i = r.by_rating[k];
        const Tally& t = r.table->tally;
        // The error column carries the fitted error itself, while low and high lie kZ95 times that
        // error from the rating.
        const double hw = half_width(r, i);
        out += std::to_string(k + 1) + "," + csv_field(entry(r, i).name) + "," + csv_field(entry(r, i).player) + "," +
               hash_text(entry(r, i).hash) + "," + format("%.1f", elo(r, i)) + "," + json_number(r.ratings.error[static_cast<size_t>(i)]) +
               "," + json_number(elo(r, i) - hw) + "," + json_number(elo(r, i) + hw) + "," + std::to_string(t.total_wins(i)) + "," +
               std::to_string(t.total_draws(i)) + "," + std::to_string(t.total_losses(i)) + "," + csv_field(place_of(r, i)) + "," +
               totals_fields(totals(r, i), ",", false) + "\n";
    }
    return out;
}

// The text is joined by hand, so the commas need care: each optional block begins with its own,
// and list items add one unless they are the last. A null `checks` leaves its key out, while an
// empty list gives an empty array.
std::string json_report(const Report& r, bool pairs, const std::vector<Check>* checks) {
    const LeagueTable& t = *r.table;
    std::string out = "{\n  \"rules\": " + json_string(t.rules) + ",\n  \"base_seeds\": [";
    for (size_t i = 0; i < t.base_seeds.size(); ++i) out += (i ? ", " : "") + std::to_string(t.base_seeds[i]);
    // As in part_text, a part reports no missing matches; the member is then 0.
    out += "],\n  \"matches\": " + std::to_string(t.played) + ",\n  \"league_matches\": " + std::to_string(t.league_matches) +
           ",\n  \"part\": " + (t.part.empty() ? std::string("null") : json_string(t.part)) +
           ",\n  \"missing\": " + std::to_string(t.part.empty() ? t.league_matches - t.held : 0) +
           ",\n  \"complete\": " + (t.complete() ? "true" : "false") + ",\n  \"gauntlet\": " + (t.gauntlet ? "true" : "false") +
           ",\n  \"entries\": [\n";
    for (size_t k = 0; k < r.by_rating.size(); ++k) {
        const int i = r.by_rating[k];
        const double hw = half_width(r, i);
        out += "    {\"rank\": " + std::to_string(k + 1) + ", \"name\": " + json_string(entry(r, i).name) +
               ", \"player\": " + json_string(entry(r, i).player) + ", \"hash\": \"" + hash_text(entry(r, i).hash) +
               "\", \"elo\": " + format("%.1f", elo(r, i)) + ", \"error\": " + json_number(r.ratings.error[static_cast<size_t>(i)]) +
               ", \"low\": " + json_number(elo(r, i) - hw) + ", \"high\": " + json_number(elo(r, i) + hw) +
               ", \"won\": " + std::to_string(t.tally.total_wins(i)) + ", \"drawn\": " + std::to_string(t.tally.total_draws(i)) +
               ", \"lost\": " + std::to_string(t.tally.total_losses(i)) + ", \"challenger\": " + (entry(r, i).challenger ? "true" : "false") +
               ", \"place\": " + json_string(place_of(r, i)) + ", " + totals_fields(totals(r, i), ", ", true) + "}" +
               (k + 1 < r.by_rating.size() ? ",\n" : "\n");
    }
    out += "  ]";
    if (pairs) {
        out += ",\n  \"pairs\": [\n";
        // Pairs without games are skipped, so which one comes last is not known in advance; the
        // comma therefore goes before each item but the first.
        bool first = true;
        for (int a : r.by_rating)
            for (int b : r.by_rating) {
                if (a == b || t.tally.games(a, b) == 0) continue;
                out += std::string(first ? "" : ",\n") + "    {\"entry\": " + json_string(entry(r, a).name) +
                       ", \"opponent\": " + json_string(entry(r, b).name) + ", \"won\": " + std::to_string(t.tally.wins(a, b)) +
                       ", \"drawn\": " + std::to_string(t.tally.draws(a, b)) + ", \"lost\": " + std::to_string(t.tally.wins(b, a)) + "}";
                first = false;
            }
        out += "\n  ]";
    }
    if (checks) {
        out += ",\n  \"checks\": [\n";
        for (size_t i = 0; i < checks->size(); ++i) {
            const Check& c = (*checks)[i];
            out += "    {\"rule\": " + json_string(c.rule) + ", \"verdict\": \"" + (c.verdict == Verdict::pass ? "pass" : c.verdict == Verdict::fail ? "fail" : "open") +
                   "\", \"confidence\": " + format("%.4f", c.confidence) + ", \"detail\": " + json_string(c.detail) + "}" +
                   (i + 1 < checks->size() ? ",\n" : "\n");
        }
        out += "  ]";
    }
    out += ",\n  \"failures\": [\n";
    for (size_t i = 0; i < t.failures.size(); ++i) {
        const Failure& f = t.failures[i];
        out += "    {\"right\": " + json_string(f.right_name) + ", \"left\": " + json_string(f.left_name) + ", \"number\": " +
               std::to_string(f.number) + ", \"seed\": " + std::to_string(f.seed) + ", \"exit_code\": " + std::to_string(f.exit_code) +
               "}" + (i + 1 < t.failures.size() ? ",\n" : "\n");
    }
    out += "  ]\n}\n";
    return out;
}

std::string matrix_text(const Report& r) {
    const Tally& t = r.table->tally;
    // Widths are measured before anything is laid out: w for the names down the side, and cw for
    // the won-drawn-lost cells, which get at least 8.
    size_t w = 5;
    for (int i : r.by_rating) w = std::max(w, entry(r, i).name.size());
    std::string out = "Pairs (row against column, won-drawn-lost):\n" + pad("", w, false);
    std::vector<std::string> cells;
    size_t cw = 8;
    for (int a : r.by_rating)
        for (int b : r.by_rating)
            if (a != b) cw = std::max(cw, format("%d-%d-%d", t.wins(a, b), t.draws(a, b), t.wins(b, a)).size());
    for (int b : r.by_rating) out += " " + pad(entry(r, b).name, cw, true);
    out += "\n";
    for (int a : r.by_rating) {
        out += pad(entry(r, a).name, w, false);
        // A dash marks the diagonal and pairs without games; 12-3-5 means that the row's entry won
        // 12, drew 3 and lost 5 against the column's.
        for (int b : r.by_rating)
            out += " " + pad(a == b || t.games(a, b) == 0 ? "-" : format("%d-%d-%d", t.wins(a, b), t.draws(a, b), t.wins(b, a)), cw, true);
        out += "\n";
    }
    return out;
}

// The matrix in long form, one row for each direction, so two entries that met appear twice, with
// won and lost exchanged the second time.
std::string matrix_csv(const Report& r) {
    const Tally& t = r.table->tally;
    std::string out = "entry,opponent,won,drawn,lost\n";
    for (int a : r.by_rating)
        for (int b : r.by_rating)
            if (a != b && t.games(a, b) > 0)
                out += csv_field(entry(r, a).name) + "," + csv_field(entry(r, b).name) + "," + std::to_string(t.wins(a, b)) + "," +
                       std::to_string(t.draws(a, b)) + "," + std::to_string(t.wins(b, a)) + "\n";
    return out;
}

// Each line carries the seats, the number and the seed, which with the league's rules settle which
// match it was. No failures give an empty text.
std::string failure_lines(const LeagueTable& t) {
    std::string out;
    for (const Failure& f : t.failures)
        out += "failed: " + f.right_name + " (right) against " + f.left_name + " (left), match " + std::to_string(f.number) + ", seed " +
               std::to_string(f.seed) + ": exit code " + std::to_string(f.exit_code) + "\n";
    return out;
}

// Collects the campaign's opponents in the campaign's order, whatever their place in the table.
// Names the table lacks are passed over, so the stage numbers shown later count the opponents
// present.
LadderView ladder_view(const Report& r) {
    LadderView v;
    for (const std::string& n : campaign_names()) {
        const int i = r.table->index_of(n);
        if (i >= 0) v.order.push_back(i);
    }
    if (v.order.size() < 3) throw LeagueError("the ladder checks need at least three built-in opponents");
    // Negative when "@" takes no part; ladder_lines then leaves out its line and puts dashes in
    // the last column.
    v.mirror = r.table->index_of("@");
    std::vector<std::string> names;
    for (const TableEntry& e : r.table->entries) names.push_back(e.name);
    v.checks = ladder_checks(r.table->tally, r.ratings, v.order, names, v.mirror);
    return v;
}

namespace {

// The columns of a ladder line, shared by both forms.
struct LadderLine {
    std::string stage, name, player, elo, plus_minus, won, two_below, mirror;
};

std::vector<LadderLine> ladder_lines(const Report& r, const LadderView& v) {
    std::vector<LadderLine> lines;
    const Tally& t = r.table->tally;
    // k is the place on the ladder and e the entry's index in the table. The first two stages have
    // nobody two below them and get a dash; at k = 4 the comparison is with v.order[2].
    for (size_t k = 0; k < v.order.size(); ++k) {
        const int e = v.order[k];
        lines.push_back({std::to_string(k + 1), entry(r, e).name, entry(r, e).player, format("%.0f", elo(r, e)), number_or_dash(half_width(r, e)),
                         format("%.0f%%", t.overall_win_rate(e) * 100.0), k >= 2 ? percent_or_dash(t, e, v.order[k - 2]) : "-",
                         percent_or_dash(t, e, v.mirror)});
    }
    // The mirror follows the stages. It has no stage number, and dashes fill the two comparisons
    // that do not apply to it.
    if (v.mirror >= 0)
        lines.push_back({"", "@", entry(r, v.mirror).player, format("%.0f", elo(r, v.mirror)), number_or_dash(half_width(r, v.mirror)),
                         format("%.0f%%", t.overall_win_rate(v.mirror) * 100.0), "-", "-"});
    return lines;
}

// Lists the stages whose ratings run against the ladder's order, in the form "A above B (2
// stages)". With no such pair it gives "none", so the sentence around it still reads whole.
std::string inversion_text(const Report& r, const LadderView& v) {
    const std::vector<Inversion> list = inversions(v.order, r.ratings.elo);
    if (list.empty()) return "none";
    std::string text;
    for (const Inversion& i : list) {
        if (!text.empty()) text += ", ";
        text += entry(r, i.lower).name + " above " + entry(r, i.higher).name + " (" + std::to_string(i.stages) +
                (i.stages == 1 ? " stage)" : " stages)");
    }
    return text;
}

}  // namespace

std::string ladder_text(const Report& r, const LadderView& v) {
    std::string out = "KORVEL II ladder: " + summary(*r.table) + "\n\n";
    // The widths repeat those of the row format below, so the two must change together. A value
    // longer than its field is not cut and pushes the rest of its line along.
    out += format("%5s  %-9s %-11s %6s %5s %5s %7s %5s\n", "stage", "opponent", "player", "Elo", "+-", "won", "vs -2", "vs @");
    for (const LadderLine& l : ladder_lines(r, v))
        out += format("%5s  %-9s %-11s %6s %5s %5s %7s %5s\n", l.stage.c_str(), l.name.c_str(), l.player.c_str(), l.elo.c_str(),
                      l.plus_minus.c_str(), l.won.c_str(), l.two_below.c_str(), l.mirror.c_str());
    out += "\nInversions (rated above a later stage): " + inversion_text(r, v) + "\n\nChecks (at 95%):\n";
    for (const Check& c : v.checks) out += std::string("  ") + verdict_word(c.verdict) + "  " + check_line(c) + "\n";
    return out;
}

std::string ladder_markdown(const Report& r, const LadderView& v) {
    std::string out = "Ladder run: " + summary(*r.table) + ".\n\n";
    out += "| stage | opponent | player | Elo | 95% +- | won | vs two below | vs \"@\" |\n";
    out += "|---:|---|---|---:|---:|---:|---:|---:|\n";
    // The name "@" is written in quotes, as in the heading; the other names go through
    // markdown_cell.
    for (const LadderLine& l : ladder_lines(r, v))
        out += "| " + l.stage + " | " + (l.name == "@" ? "\"@\"" : markdown_cell(l.name)) + " | " + markdown_cell(l.player) + " | " + l.elo +
               " | " + l.plus_minus +
               " | " + l.won + " | " + l.two_below + " | " + l.mirror + " |\n";
    out += "\nInversions: " + inversion_text(r, v) + ".\n\n";
    for (const Check& c : v.checks) out += std::string("- ") + verdict_word(c.verdict) + ": " + check_line(c) + "\n";
    return out;
}

// Confidence is a fraction with four decimals here, as in the JSON, while check_line prints a
// percentage: 0.9731 reads 97.3% there.
std::string checks_csv(const std::vector<Check>& checks) {
    std::string out = "rule,verdict,confidence,detail\n";
    for (const Check& c : checks)
        out += csv_field(c.rule) + "," + (c.verdict == Verdict::pass ? "pass" : c.verdict == Verdict::fail ? "fail" : "open") + "," +
               format("%.4f", c.confidence) + "," + csv_field(c.detail) + "\n";
    return out;
}

}  // namespace k2::league
