/*
 * Turns a finished Report into text without changing it. lines_of formats the cells once, and the
 * plain and Markdown tables only lay them out differently, so both show the same figures. Two
 * kinds of index are in play: a position in r.order is the intended stage, while the value stored
 * there selects the entrant, its rating and its tally.
 */
#include "tools/ladder/ladder_report.hpp"

#include <cstdio>

namespace k2::ladder {

namespace {

constexpr const char* kRanks[] = {"easy_", "normal_", "hard_"};
constexpr const char* kStages = "123456789a";   // stage 1..10 as one lower-case hex digit

// Output beyond 255 characters is cut off, so this suits short cells and lines; longer text is
// joined with std::string.
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A negative b means there is no such opponent, as with r.mirror at -1, and must be caught before
// the tally is asked. Pairs without games also give a dash; a win rate of 0.333 gives "33%".
std::string percent_or_dash(const Tally& t, int a, int b) {
    if (b < 0 || t.games(a, b) == 0) return "-";
    return format("%.0f%%", t.win_rate(a, b) * 100.0);
}

// The columns of a table line, shared by both forms.
struct Line {
    std::string stage, name, player, elo, won, two_below, mirror;
};

std::vector<Line> lines_of(const Report& r) {
    std::vector<Line> lines;
    for (size_t i = 0; i < r.order.size(); ++i) {
        const int e = r.order[i];
        const Entrant& en = r.entrants[static_cast<size_t>(e)];
        // Row i shows stage i + 1 and is compared with r.order[i - 2]: stage 5 has i = 4 and meets
        // the entrant at position 2, stage 3. The first two rows have nothing two below them and
        // show a dash.
        lines.push_back({std::to_string(i + 1), en.name, en.player, format("%.0f", r.ratings[static_cast<size_t>(e)]),
                         format("%.0f%%", r.tally.overall_win_rate(e) * 100.0),
                         i >= 2 ? percent_or_dash(r.tally, e, r.order[i - 2]) : "-", percent_or_dash(r.tally, e, r.mirror)});
    }
    // The mirror program has no stage of its own, so its line comes last with an empty stage and
    // dashes for both comparisons.
    if (r.mirror >= 0) {
        const Entrant& en = r.entrants[static_cast<size_t>(r.mirror)];
        lines.push_back({"", en.name, en.player, format("%.0f", r.ratings[static_cast<size_t>(r.mirror)]),
                         format("%.0f%%", r.tally.overall_win_rate(r.mirror) * 100.0), "-", "-"});
    }
    return lines;
}

// Gives, for example, "normal_3 above normal_5 (2 stages)": the entrant meant to be weaker comes
// first, then the one it outrates.
std::string inversion_text(const Report& r) {
    const std::vector<Inversion> list = inversions(r.order, r.ratings);
    if (list.empty()) return "none";
    std::string text;
    for (const Inversion& v : list) {
        if (!text.empty()) text += ", ";
        text += r.entrants[static_cast<size_t>(v.lower)].name + " above " + r.entrants[static_cast<size_t>(v.higher)].name + " (" +
                std::to_string(v.stages) + (v.stages == 1 ? " stage)" : " stages)");
    }
    return text;
}

std::string summary(const Report& r) {
    return format("%zu matches (%d per pair and seat, seeded), %d workers, %.0f s", r.matches, r.matches_per_seat, r.workers,
                  r.seconds);
}

}  // namespace

// Ranks on the outside and stages on the inside give weakest first: index 9 is "easy_a" and index
// 10 is "normal_1".
std::vector<std::string> campaign_names() {
    std::vector<std::string> names;
    for (const char* rank : kRanks)
        for (const char* s = kStages; *s; ++s) names.push_back(std::string(rank) + *s);
    return names;
}

std::string text_report(const Report& r) {
    std::string out = "KORVEL II ladder: " + summary(r) + "\n\n";
    // The field widths here must match those of the row format below, or the headings drift off
    // their columns.
    out += format("%5s  %-9s %-11s %6s %5s %7s %5s\n", "stage", "opponent", "player", "Elo", "won", "vs -2", "vs @");
    for (const Line& l : lines_of(r))
        out += format("%5s  %-9s %-11s %6s %5s %7s %5s\n", l.stage.c_str(), l.name.c_str(), l.player.c_str(), l.elo.c_str(),
                      l.won.c_str(), l.two_below.c_str(), l.mirror.c_str());
    out += "\nInversions (rated above a later stage): " + inversion_text(r) + "\n\nChecks:\n";
    for (const Check& c : r.checks)
        out += std::string(c.passed ? "  pass  " : "  FAIL  ") + c.rule + " (" + c.detail + ")\n";
    return out;
}

std::string markdown_report(const Report& r) {
    std::string out = "Ladder run: " + summary(r) + ".\n\n";
    out += "| stage | opponent | player | Elo | won | vs two below | vs \"@\" |\n";
    out += "|---:|---|---|---:|---:|---:|---:|\n";
    for (const Line& l : lines_of(r))
        out += "| " + l.stage + " | " + (l.name == "@" ? "\"@\"" : l.name) + " | " + l.player + " | " + l.elo + " | " + l.won +
               " | " + l.two_below + " | " + l.mirror + " |\n";
    out += "\nInversions: " + inversion_text(r) + ".\n\n";
    for (const Check& c : r.checks) out += std::string("- ") + (c.passed ? "pass: " : "FAIL: ") + c.rule + " (" + c.detail + ")\n";
    return out;
}

std::string matrix_report(const Report& r) {
    // The same list serves for rows and columns, with the mirror last if there is one, so the
    // diagonal is exactly where a equals b.
    std::vector<int> all = r.order;
    if (r.mirror >= 0) all.push_back(r.mirror);
    std::string out = format("%-9s", "");
    for (int b : all) out += format(" %8s", r.entrants[static_cast<size_t>(b)].name.c_str());
    out += "\n";
    for (int a : all) {
        out += format("%-9s", r.entrants[static_cast<size_t>(a)].name.c_str());
        // The cell is the rate of row a against column b. The temporary string behind c_str()
        // lives until the whole statement ends, after format has copied it.
        for (int b : all) out += format(" %8s", a == b ? "-" : percent_or_dash(r.tally, a, b).c_str());
        out += "\n";
    }
    return out;
}

}  // namespace k2::ladder
