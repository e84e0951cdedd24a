/*
 * Plays stored matches again with the program of one or both sides replaced, and says whether the
 * result became better, worse or merely different. The command turns its arguments into
 * substitutions for each match. The programs go into a copy of the record, the stored match and
 * the changed one are stepped side by side to find where they part, and the changed one then runs
 * to its end. The two standings are compared from the point of view of a replaced side.
 * Throughout, side 1 is left and side 0 is right, which is also the index into the sides, scores
 * and controls.
 */
#include "tools/lab/lab_retest.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "kordal/loader.hpp"
#include "match/resimulation.hpp"
#include "shell/context.hpp"
#include "tools/lab/lab_options.hpp"

namespace k2::lab {
namespace {

namespace fs = std::filesystem;

// Only the ASCII letters A to Z change; other bytes, such as those of accented letters, pass
// through as they are, whatever the locale.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// The name a --as NAME matches for a side: its player name, or its program file's name with or
// without ".kdl", in any case.
bool side_is_named(const SideRecord& side, const std::string& name) {
    const std::string wanted = lower(name);
    // Folders are cut off first: "bots/Alpha.KDL" gives the file name "alpha.kdl" and the stem
    // "alpha", so either one matches.
    const std::string file = lower(fs::path(side.program_name).filename().string());
    const std::string stem = lower(fs::path(side.program_name).stem().string());
    return lower(side.info.player_name) == wanted || file == wanted || stem == wanted;
}

// The record with `program` at `side`: its names from the program's header, the stored
// switches of that side dropped (the program plays the whole match).
void put_in(MatchRecord& m, int side, const SideRecord& program) {
    SideRecord& s = m.sides[static_cast<size_t>(side)];
    // Assigning the program's record replaces the whole side, so the match's own info is saved
    // first and put back; only the names below are then changed in it.
    const PlayerInfo kept = s.info;
    s = program;
    s.info = kept;
    const std::string text(program.source.begin(), program.source.end());
    const size_t first_end = text.find('\n');
    const std::string first = text.substr(0, first_end);
    // The second line runs from after the first line break to the next. For "a\nb\nc" the breaks
    // are at 1 and 3, so one character from position 2 is taken. Without a second break the length
    // is larger than the text, and substr stops at its end.
    const std::string second = first_end == std::string::npos ? "" : text.substr(first_end + 1, text.find('\n', first_end + 1) - first_end - 1);
    // A built-in program has no header read, so the side keeps the names stored in the match.
    if (!program.builtin) {
        s.info.player_name = read_header_field(first, "player");
        s.info.composer_name = read_header_field(second, "composer");
    }
    // The other side's switches stay, as its programs must still change at the same points. The
    // caller compares the number of switches before and after to learn whether any were dropped
    // here.
    std::erase_if(m.switches, [side](const ProgramSwitch& sw) { return sw.side == side; });
}

// Plays `record` to its end into `out`; an error of a program ends it (kept in `out`).
void play_out(Resimulation& run) {
    // The exception stops here so that a program's error becomes a result to compare, and the
    // remaining matches are still tested.
    try {
        run.run_to_end();
    } catch (const ProgramExit&) {
    }
}

// Steps the stored match and the match played again side by side until the controls of `side`
// after a tick differ (or the two part in the rounds' course); the tick that gave them.
std::optional<std::pair<int, int>> first_difference(Resimulation& stored, Resimulation& now, int side) {
    // Both runs take exactly one step per pass, before anything is compared, which keeps them at
    // the same point for as long as they agree.
    try {
        for (;;) {
            const bool a = stored.step();
            const bool b = now.step();
            // The tick counter has already moved past the tick that ran, hence the 1 taken off: a
            // counter of 41 reports tick 40. At the start of a round the counter is 0, and max
            // keeps the answer from becoming -1.
            if (a != b || stored.phase() != now.phase() || stored.round() != now.round() || stored.tick() != now.tick())
                return std::pair{now.round(), std::max(0, now.tick() - 1)};
            // Here a and b are equal, so both matches have ended together without a difference.
            if (!a) return std::nullopt;
            if (now.phase() != ResimPhase::in_round || now.tick() == 0) continue;
            // Only the replaced side's controls are compared, so the tick reported is the first
            // one where that side acted differently.
            const PlayerControls& x = stored.context().physics.controls[static_cast<size_t>(side)];
            const PlayerControls& y = now.context().physics.controls[static_cast<size_t>(side)];
            if (x.direction != y.direction || x.repulsion != y.repulsion || x.brake != y.brake)
                return std::pair{now.round(), now.tick() - 1};
        }
    } catch (const ProgramExit&) {
        // One of the two met a program's error in this tick: here they part, if they do at all.
        return std::pair{now.round(), std::max(0, now.tick() - 1)};
    }
}

const char* result_word(Standing::Result r) {
    switch (r) {
        case Standing::Result::error: return "error";
        case Standing::Result::lost: return "lost";
        case Standing::Result::drawn: return "drawn";
        case Standing::Result::won: return "won";
    }
    return "?";
}

// The capitals make a worse result stand out in the table; the CSV and JSON output put the word in
// lower case.
const char* verdict_word(Verdict v) {
    switch (v) {
        case Verdict::same: return "same";
        case Verdict::better: return "better";
        case Verdict::worse: return "WORSE";
        case Verdict::changed: return "changed";
    }
    return "?";
}

std::string standing_text(const Standing& s) {
    return std::string(result_word(s.result)) + " " + std::to_string(s.own) + "-" + std::to_string(s.other);
}

// The match files named: files as they are, folders by every .k2m file in them, in name order.
std::vector<std::string> match_files(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        // With an error code, a name that does not exist is simply not a directory; it goes on as
        // a file and is left for the loading to deal with.
        std::error_code e;
        if (!fs::is_directory(name, e)) {
            files.push_back(name);
            continue;
        }
        std::vector<std::string> inside;
        // Subfolders are not entered. If the folder cannot be opened the loop has no passes, and
        // the error is raised after it.
        for (const fs::directory_entry& entry : fs::directory_iterator(name, e))
            if (entry.path().extension() == ".k2m") inside.push_back(entry.path().string());
        if (e) throw LabError{2, "test: " + name + ": " + e.message()};
        // A directory is listed in no particular order. Each folder is sorted by itself, so the
        // order of the names given is kept between them.
        std::sort(inside.begin(), inside.end());
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

std::string sides_text(const std::vector<int>& sides) {
    if (sides.size() == 2) return "both";
    return sides.empty() ? "-" : sides[0] == 1 ? "left" : "right";
}

}  // namespace

std::vector<int> substituted_sides(const MatchRecord& m, const Substitution& s) {
    std::vector<int> sides;
    // Left comes before right, so when one name fits both sides, left is listed first. A negative
    // side in the substitution means that it goes by name.
    for (int side : {1, 0}) {
        const SideRecord& r = m.sides[static_cast<size_t>(side)];
        if (r.info.is_human) continue;
        if (s.side == side || (s.side < 0 && side_is_named(r, s.name))) sides.push_back(side);
    }
    return sides;
}

Standing standing_of(const MatchRecord& m, int side) {
    Standing s;
    // After an error the last round was cut short, so the score is taken from the round before it:
    // with four rounds and an error, ended is 3 and rounds[2] is read. If no round ended, the
    // score keeps its initial values.
    const size_t ended = m.rounds.size() - (m.error && !m.rounds.empty() ? 1 : 0);
    if (ended > 0) {
        s.own = m.rounds[ended - 1].score[static_cast<size_t>(side)];
        s.other = m.rounds[ended - 1].score[static_cast<size_t>(1 - side)];
    }
    // A side's own error outranks the score, even when that side was ahead.
    if (m.error && m.error->side == side) {
        s.result = Standing::Result::error;
    } else if (!m.error && (m.outcome == round_right_scored || m.outcome == round_left_scored)) {
        s.result = m.outcome == (side == 1 ? round_left_scored : round_right_scored) ? Standing::Result::won : Standing::Result::lost;
    } else {
        // A round limit, a suspended match, the other program's error: by the score.
        s.result = s.own > s.other ? Standing::Result::won : s.own < s.other ? Standing::Result::lost : Standing::Result::drawn;
    }
    return s;
}

Retest retest_match(const MatchRecord& stored, const std::vector<Substitution>& substitutions) {
    Retest t;
    MatchRecord changed = stored;
    bool same_programs = true;
    for (const Substitution& s : substitutions) {
        for (int side : substituted_sides(stored, s)) {
            // The first substitution to claim a side keeps it; later ones for the same side are
            // passed over.
            if (std::find(t.sides.begin(), t.sides.end(), side) != t.sides.end()) continue;
            t.sides.push_back(side);
            put_in(changed, side, s.program);
            same_programs = same_programs && s.program.source == stored.sides[static_cast<size_t>(side)].source &&
                            s.program.builtin == stored.sides[static_cast<size_t>(side)].builtin;
        }
    }
    // With no side replaced nothing is played, and the empty list of sides tells the caller so.
    if (t.sides.empty()) return t;
    // When both sides are replaced, the standings are those of the side claimed first.
    const int side = t.sides.front();
    MatchRecord now;
    ResimOptions options{false, &now, {}};
    options.quiet_errors = true;
    {
        // The inner block ends the run before `now`, which it writes to, is read. Equal sources
        // alone do not prove an equal match: if the side had switches that were dropped, another
        // program may have played part of the stored match, so the comparison still runs.
        Resimulation run(changed, options);
        // The same programs play the same match: no tick differs, and nothing is played twice.
        if (!same_programs || stored.switches.size() != changed.switches.size()) {
            ResimOptions quiet;
            quiet.quiet_errors = true;
            Resimulation before(stored, quiet);
            if (const auto d = first_difference(before, run, side)) {
                t.first_round = d->first;
                t.first_tick = d->second;
            }
        }
        // This carries on from wherever the comparison stopped, so the ticks already stepped are
        // not repeated.
        play_out(run);
    }
    t.stored = standing_of(stored, side);
    t.now = standing_of(now, side);
    // Results are ranked first, by the numeric order of the Result enumerators, so reordering
    // those changes the verdicts. Equal results go by margin: won 5-3 against won 5-4 is 2 against
    // 1, which is worse. Won 5-3 and won 6-4 have the same key and count as changed.
    const auto key = [](const Standing& s) { return std::pair{static_cast<int>(s.result), s.own - s.other}; };
    // With both sides replaced, a gain for one is a loss for the other, so only same or changed is
    // given.
    if (t.sides.size() == 2 || t.stored == t.now) t.verdict = t.stored == t.now ? Verdict::same : Verdict::changed;
    else if (key(t.now) < key(t.stored)) t.verdict = Verdict::worse;
    else if (key(t.stored) < key(t.now)) t.verdict = Verdict::better;
    else t.verdict = Verdict::changed;
    return t;
}

int test_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    // The programs as named: each is found for each match (as given, beside it, in --path).
    struct Named {
        int side;
        std::string name;
        std::string program;
    };
    std::vector<Named> named;
    if (const std::optional<std::string> left = a.value("--left")) named.push_back({1, "", *left});
    if (const std::optional<std::string> right = a.value("--right")) named.push_back({0, "", *right});
    while (const std::optional<std::string> as = a.value("--as")) {
        // The split is at the first '=', so the program's path may itself contain one. An empty
        // name or an empty program is refused.
        const size_t eq = as->find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == as->size()) throw LabError{2, "test: --as takes NAME=PROG"};
        named.push_back({-1, as->substr(0, eq), as->substr(eq + 1)});
    }
    const std::optional<std::string> path_dir = a.value("--path");
    const bool csv = a.flag("--csv");
    const bool json = a.flag("--json");
    const std::vector<std::string> files = match_files(a.rest("test"));
    if (files.empty()) throw LabError{2, "test: give match files or folders of them"};
    if (csv && json) throw LabError{2, "test: --csv or --json, not both"};

    // Every match is played before anything is printed: the table needs the longest file name, and
    // an exception on the way leaves no partial output.
    std::vector<std::pair<std::string, Retest>> results;
    for (const std::string& file : files) {
        const MatchRecord m = load_match(file);
        std::vector<Substitution> substitutions;
        for (const Named& n : named) substitutions.push_back({n.side, n.name, program_for_match(n.program, file, path_dir)});
        // None named: each program side plays its file as it is now, found by the name it was kept by.
        for (int side : {1, 0}) {
            const SideRecord& s = m.sides[static_cast<size_t>(side)];
            // Giving any program by option turns this default off for both sides. A side whose
            // file is not found is left as stored.
            if (!named.empty() || s.builtin || s.info.is_human) continue;
            if (const std::optional<std::string> found = find_program(s.program_name, file, path_dir, true))
                substitutions.push_back({side, "", program_from_argument(*found)});
        }
        results.emplace_back(file, retest_match(m, substitutions));
    }

    bool worse = false;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    if (csv) std::printf("match,side,stored_result,stored_for,stored_against,now_result,now_for,now_against,first_round,first_tick,verdict\n");
    // Five is the length of the heading "match", the narrowest the column may be.
    size_t width = 5;
    for (const auto& [file, t] : results) width = std::max(width, file.size());
    if (!csv && !json)
        std::printf("%-*s  %-5s  %-12s  %-12s  %-20s  %s\n", static_cast<int>(width), "match", "side", "stored", "now",
                    "first difference", "verdict");
    for (const auto& [file, t] : results) {
        worse = worse || t.verdict == Verdict::worse;
        const std::string first = t.first_round ? "round " + std::to_string(*t.first_round) + " tick " + std::to_string(*t.first_tick)
                                                : std::string("none");
        // A match that was not played gets a line in the table only; CSV and JSON leave it out.
        if (t.sides.empty()) {
            if (!csv && !json)
                std::printf("%-*s  not played: %s\n", static_cast<int>(width), file.c_str(),
                            named.empty() ? "no program of it found" : "no side takes the program");
            continue;
        }
        if (json) {
            rows.push_back({{"match", file},
                            {"side", sides_text(t.sides)},
                            {"stored", {{"result", result_word(t.stored.result)}, {"for", t.stored.own}, {"against", t.stored.other}}},
                            {"now", {{"result", result_word(t.now.result)}, {"for", t.now.own}, {"against", t.now.other}}},
                            {"first_difference", t.first_round ? nlohmann::ordered_json{{"round", *t.first_round}, {"tick", *t.first_tick}}
                                                               : nlohmann::ordered_json(nullptr)},
                            {"verdict", lower(verdict_word(t.verdict))}});
        } else if (csv) {
            // Without a difference the round and tick cells are left empty, so the row keeps its
            // eleven columns.
            std::printf("%s,%s,%s,%d,%d,%s,%d,%d,%s,%s,%s\n", file.c_str(), sides_text(t.sides).c_str(), result_word(t.stored.result),
                        t.stored.own, t.stored.other, result_word(t.now.result), t.now.own, t.now.other,
                        t.first_round ? std::to_string(*t.first_round).c_str() : "",
                        t.first_tick ? std::to_string(*t.first_tick).c_str() : "", lower(verdict_word(t.verdict)).c_str());
        } else {
            std::printf("%-*s  %-5s  %-12s  %-12s  %-20s  %s\n", static_cast<int>(width), file.c_str(), sides_text(t.sides).c_str(),
                        standing_text(t.stored).c_str(), standing_text(t.now).c_str(), first.c_str(), verdict_word(t.verdict));
        }
    }
    // The rows are printed as one array, so the output is valid JSON even when no match was
    // played.
    if (json) std::printf("%s\n", rows.dump(2).c_str());
    // One worse verdict is enough for exit status 1, which lets a script stop on it; changed and
    // unplayed matches do not count.
    return worse ? 1 : 0;
}

}  // namespace k2::lab
