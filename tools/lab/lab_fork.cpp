// fork: a stored match played again to a tick, where one or both sides take another program,
// and on to the match's end with the same random stream; the new match beside the stored one.
#include <cstdio>
#include <memory>

#include "match/match_file.hpp"
#include "match/resimulation.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tools/common/program_output.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_trace.hpp"

namespace k2::lab {
namespace {

// Index 1 of score is the left side, so the cell reads left first. A match with fewer rounds than
// the other gets an empty cell, which lets fork_command walk to the end of the longer list.
std::string round_cell(const std::vector<RoundRecord>& rounds, size_t i) {
    if (i >= rounds.size()) return "";
    const RoundRecord& r = rounds[i];
    const char* what = r.result == round_right_scored ? "right scored"
                       : r.result == round_left_scored ? "left scored"
                       : r.result == round_time_up     ? "time up"
                                                       : "suspended";
    char cell[64];
    std::snprintf(cell, sizeof cell, "%-12s %5zu  %2d-%-2d", what, r.ticks.size(), r.score[1], r.score[0]);
    return cell;
}

}  // namespace

int fork_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::optional<int> round = a.number("--round", 1, 100000);
    const std::optional<int> tick = a.number("--tick", 0, 100000);
    const std::optional<std::string> left = a.value("--left");
    const std::optional<std::string> right = a.value("--right");
    const bool keep = a.flag("--keep-vars");
    const std::optional<std::string> save = a.value("--save");
    const std::optional<std::string> path_dir = a.value("--path");
    const std::vector<std::string> files = a.rest("fork");
    if (files.size() != 1 || !round || !tick) throw LabError{2, "fork: give one match file, --round R and --tick T"};
    const MatchRecord stored = load_match(files[0]);
    std::array<std::optional<SideRecord>, 2> programs;   // [0] right, [1] left
    if (right) programs[0] = program_for_match(*right, files[0], path_dir);
    if (left) programs[1] = program_for_match(*left, files[0], path_dir);
    for (int side = 0; side < 2; ++side) {
        if (programs[static_cast<size_t>(side)] && stored.sides[static_cast<size_t>(side)].info.is_human)
            throw LabError{2, std::string("fork: the ") + (side == 0 ? "right" : "left") + " side is a human"};
    }
    MatchRecord forked;
    std::unique_ptr<Resimulation> run;
    try {
        // On by the rules past the stored rounds; a never-ending match stops where the stored one did.
        run = std::make_unique<Resimulation>(stored, ResimOptions{false, &forked, route_program_lines});
        if (!run->run_to(*round, *tick))
            throw LabError{2, "fork: the match has no tick " + std::to_string(*tick) + " in round " + std::to_string(*round)};
        for (int side = 0; side < 2; ++side)
            if (programs[static_cast<size_t>(side)]) run->switch_program(side, *programs[static_cast<size_t>(side)], keep);
        run->run_to_end();
    } catch (const ProgramExit& ending) {
        throw LabError{1, "fork: " + ending_words(ending, run ? &run->context() : nullptr, "")};
    }
    tools::end_program_output_lines();
    // Beside a match file on the standard output, the table goes to the standard error stream.
    std::FILE* table = save && *save == "-" ? stderr : stdout;
    std::fprintf(table, "stored: %s\nforked: %s\n\n", match_summary(stored).c_str(), match_summary(forked).c_str());
    std::fprintf(table, "round  %-27s  %s\n", "stored (result ticks score)", "forked");
    const size_t rounds = std::max(stored.rounds.size(), forked.rounds.size());
    for (size_t i = static_cast<size_t>(*round - 1); i < rounds; ++i)
        std::fprintf(table, "%5zu  %-27s  %s\n", i + 1, round_cell(stored.rounds, i).c_str(), round_cell(forked.rounds, i).c_str());
    if (save) save_match(*save, forked);
    return 0;
}

}  // namespace k2::lab
