/*
 * Plays matches into a MatchRecord, prints a stored one, and checks that a stored one still plays
 * the same. play_command goes through play_recorded to record_match, which sets up a Context,
 * loads both programs and lets the tape fill the record; debug_command calls record_match too, to
 * start a match without playing it. verify_command hands each loaded record to verify_record,
 * which runs it again through Resimulation and compares the rounds of the two with
 * round_difference.
 */
#include "tools/lab/lab_play.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kordal/loader.hpp"
#include "match/match_file.hpp"
#include "match/match_tape.hpp"
#include "match/physics.hpp"
#include "match/play_settings.hpp"
#include "match/resimulation.hpp"
#include "match/rules.hpp"
#include "platform/dos/host_files.hpp"
#include "settings/command_line.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "ui/match_table.hpp"
#include "tools/common/program_output.hpp"
#include "tools/common/tool_files.hpp"
#include "tools/lab/lab_options.hpp"

namespace k2::lab {
namespace {

std::string round_text(const RoundRecord& r) {
    return std::string(result_words(r.result)) + " after " + std::to_string(r.ticks.size()) + " ticks";
}

// Game options the lab takes: the options of the play settings (kPlaySettingFields) and f
// (fast, which the lab is anyway), each checked here so that a wrong one is the lab's error
// and not the game's usage screen.
bool is_play_option(const std::string& option) {
    // Takes the option without its dash. The length test matters for the digit test as well, since
    // an empty rest would count as all digits. A number field takes digits, as in m5, and refuses
    // m+; a switch takes one sign, as in n-.
    if (option.size() < 2) return false;
    const std::string rest = option.substr(1);
    const bool sign = rest == "+" || rest == "-";
    const bool digits = rest.find_first_not_of("0123456789") == std::string::npos;
    if ((option[0] | 0x20) == 'f') return sign;
    const PlaySettingField* field = play_setting_of_option(option[0]);
    if (field == nullptr) return false;
    return field->kind == PlayOption::number ? digits : sign;
}

}  // namespace

// The words are shared by the round table of show and the differences of verify; a result outside
// the four cases, such as a round in play, prints as a question mark.
const char* result_words(int8_t result) {
    switch (result) {
        case round_right_scored: return "right scored";
        case round_left_scored: return "left scored";
        case round_time_up: return "time up";
        case round_suspended: return "suspended";
        default: return "?";
    }
}

// Reports the first field that differs and returns an empty string when none does. The order goes
// from coarse to fine: result and number of ticks, score, clock, then positions, so a round of
// another length is not reported as a moved ball. Drawn marks and prints are left to
// verify_record.
std::string round_difference(const RoundRecord& stored, const RoundRecord& now) {
    if (stored.result != now.result || stored.ticks.size() != now.ticks.size())
        return "stored " + round_text(stored) + ", now " + round_text(now);
    if (stored.score != now.score)
        return "stored score " + std::to_string(stored.score[1]) + "-" + std::to_string(stored.score[0]) + ", now " +
               std::to_string(now.score[1]) + "-" + std::to_string(now.score[0]);
    if (stored.clock != now.clock) return "stored clock " + std::to_string(stored.clock) + ", now " + std::to_string(now.clock);
    if (stored.positions != now.positions) {
        static constexpr const char* names[] = {"right player", "left player", "ball"};
        // Names the first body that moved, so names must keep the order of positions: right, left,
        // ball.
        for (size_t b = 0; b < stored.positions.size(); ++b) {
            if (stored.positions[b] == now.positions[b]) continue;
            return std::string("stored ") + names[b] + " at " + std::to_string(stored.positions[b][0]) + "," +
                   std::to_string(stored.positions[b][1]) + ", now at " + std::to_string(now.positions[b][0]) + "," +
                   std::to_string(now.positions[b][1]);
        }
    }
    return {};
}

// Returns no lines when the second playing matches, otherwise a single one. Rounds are compared
// first, then outputs, error, continuation and outcome, and each later check runs only while
// differences is empty, because one divergence brings others after it.
std::vector<std::string> verify_record(const MatchRecord& record) {
    std::vector<std::string> differences;
    MatchRecord now;
    ResimOptions options{false, &now, route_program_lines};
    options.past_record = PastRecord::stop;   // the stored rounds, and not one more
    options.quiet_errors = true;
    bool cut_off = false;
    // Declared outside the try because the handler asks it for its context; it is still null there
    // if the constructor itself throws.
    std::unique_ptr<Resimulation> run;
    try {
        run = std::make_unique<Resimulation>(record, options);
        run->run_to_end();
        cut_off = run->cut_off();
    } catch (const ProgramExit& ending) {
        // A program's error is kept in the record and compared below; any other ending is a difference.
        if (!now.error) {
            differences.push_back(ending_words(ending, run ? &run->context() : nullptr, " when played again"));
            return differences;
        }
    }
    tools::end_program_output_lines();
    const size_t rounds = std::max(record.rounds.size(), now.rounds.size());
    for (size_t i = 0; i < rounds; ++i) {
        const std::string where = "round " + std::to_string(i + 1) + ": ";
        if (i >= record.rounds.size()) {
            differences.push_back(where + "not stored, now " + round_text(now.rounds[i]));
            break;
        }
        if (i >= now.rounds.size()) {
            differences.push_back(where + "stored " + round_text(record.rounds[i]) + ", now not played");
            break;
        }
        const std::string d = round_difference(record.rounds[i], now.rounds[i]);
        if (!d.empty()) {
            differences.push_back(where + d);
            break;   // every later round follows from this one
        }
    }
    // What the programs drew and printed, tick by tick.
    for (size_t i = 0; differences.empty() && i < std::min(record.rounds.size(), now.rounds.size()); ++i) {
        const std::vector<TickOutput>& a = record.rounds[i].outputs;
        const std::vector<TickOutput>& b = now.rounds[i].outputs;
        if (a == b) continue;
        size_t k = 0;
        while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
        // The lists differ and k has passed their equal head, so at least one still has an entry
        // at k. If both hold the same entry at tick 5, then a has one at 9 and b one at 7, k is 1
        // and the smaller of the two names tick 7. When one list has run out, the other gives the
        // tick.
        const uint32_t tick = k < a.size() ? (k < b.size() ? std::min(a[k].tick, b[k].tick) : a[k].tick) : b[k].tick;
        differences.push_back("round " + std::to_string(i + 1) + ": the marks or prints differ at tick " + std::to_string(tick));
    }
    if (differences.empty() && record.error != now.error) {
        const auto said = [](const std::optional<ProgramError>& e) { return e ? "stopped by " + error_text(*e) : std::string("no error"); };
        differences.push_back("stored " + said(record.error) + "; now " + said(now.error));
    }
    // cut_off tells that the run was stopped at the end of the stored rounds though the settings
    // call for another, so the round named is one past the last stored.
    if (differences.empty() && cut_off)
        differences.push_back("round " + std::to_string(record.rounds.size() + 1) + ": not stored, but the match goes on by its settings (" +
                              (record.settings.game_type == 1 ? "max_score " + std::to_string(record.settings.max_score) +
                                                                    ", max_round " + std::to_string(record.settings.max_round)
                                                              : std::string("game_type 0 never ends")) +
                              ")");
    if (differences.empty() && record.outcome != now.outcome)
        differences.push_back("stored outcome " + std::to_string(record.outcome) + ", now " + std::to_string(now.outcome));
    return differences;
}

MatchRecord play_recorded(const std::vector<std::string>& game_arguments, uint32_t seed) {
    return record_match(game_arguments, seed, true);
}

// Plays or merely starts a match between two programs, the first path on the left as side 1 and
// the second on the right as side 0. With play false only the start is taped, which is what
// debug_command uses. An error in a program during the match returns a record with error set; bad
// arguments and any other ending throw a LabError.
MatchRecord record_match(const std::vector<std::string>& game_arguments, uint32_t seed, bool play) {
    auto ctx = std::make_unique<Context>();
    Settings& s = ctx->settings;
    s.fast_mode = 1;
    s.sudden_exec = 1;      // no replays offered, no waits on the result screen
    s.replay_case = 2;      // off
    s.output_replay = 0;
    s.output_result = false;
    s.play_mode = PlayMode::confrontation;
    route_program_lines(*ctx);   // never into the summary on the standard output
    std::vector<std::string> paths;
    for (const std::string& a : game_arguments) {
        if (a.size() > 1 && a[0] == '-') {
            if (!is_play_option(a.substr(1))) throw LabError{2, "play: not a game option the lab takes: " + a};
            apply_option(*ctx, a.substr(1));
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 2) throw LabError{2, "play: give two players, LEFT and RIGHT"};
    // A never-ending match starts every round at 0-0: only max_score 1 can end it, as ESC, which
    // no program presses, is the other way out.
    if (play && ctx->settings.game_type != 1 && ctx->settings.max_score > 1)
        throw LabError{2, "play: a never-ending match (-n-) of more than one point (-m1) never ends"};
    for (const std::string& p : paths) {
        if (!p.empty() && p[0] == '*')
            throw LabError{2, "play: a human plays in the game; keep that match with KORVEL2_SAVE_MATCHES=DIR"};
    }
    ::setenv("KORVEL2_SEED", std::to_string(seed).c_str(), 1);
    // Declared outside the try, so that what the tape wrote before a program's error is still
    // there to return.
    MatchRecord record;
    try {
        ctx->files = host_files_from_process();
        build_distance_tables(ctx->physics.distance);
        load_table_entry(*ctx, paths[0], 1);
        load_table_entry(*ctx, paths[1], 0);
        // The tape gets its sink after both programs are loaded. An ending during the load
        // therefore finds record.error empty and becomes a LabError instead of a record.
        ctx->tape.sink = &record;
        if (play) {
            play_match(*ctx);
        } else {
            start_match(*ctx);
            tape_match_start(*ctx);
        }
        ctx->tape.sink = nullptr;
    } catch (const ProgramExit& ending) {
        // A program's error ends the match as in the game (its report is on the standard error
        // stream); the record keeps it. Any other ending leaves nothing to keep.
        if (!record.error) throw LabError{2, "play: " + ending_words(ending, ctx.get(), "")};
    }
    tools::end_program_output_lines();
    return record;
}

// Checks the arguments and takes the seed before any playing starts, and prints the seed so that a
// match seeded from the clock can be played again with --seed. A match stopped by a program's
// error is saved like any other, but gives exit code 1.
int play_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::optional<std::string> save = a.value("--save");
    const uint32_t seed = match_seed(a.value("--seed"), "play");
    if (!save) throw LabError{2, "play: --save FILE is needed"};
    const MatchRecord record = play_recorded(a.rest("play"), seed);
    save_match(*save, record);
    // Beside a match file on the standard output, the summary goes to the standard error stream.
    std::FILE* summary = *save == "-" ? stderr : stdout;
    std::fprintf(summary, "%s, seed %u\n", match_summary(record).c_str(), seed);
    if (record.error) std::fprintf(summary, "stopped by %s\n", error_text(*record.error).c_str());
    return record.error ? 1 : 0;
}

int show_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::vector<std::string> files = a.rest("show");
    if (files.size() != 1) throw LabError{2, "show: give one match file"};
    const MatchRecord m = load_match(files[0]);
    const PlaySettings& s = m.settings;
    std::printf("%s\n", match_summary(m).c_str());
    for (int side : {1, 0}) {
        const SideRecord& r = m.sides[static_cast<size_t>(side)];
        std::printf("%-6s %-10s %s\n", side == 1 ? "left" : "right", side_name(m, side).c_str(),
                    r.info.is_human ? "human" : ((r.builtin ? "built-in " : "") + r.program_name).c_str());
    }
    std::printf("seed %u, engine %d, played %s\n", m.seed, m.engine_version, m.date.c_str());
    std::printf("max_score %d, max_round %d, deuce %s, %s, wait_time %d%s\n", s.max_score, s.max_round,
                s.deuce ? "on" : "off", s.game_type == 1 ? "normal" : "never_end", s.wait_time,
                s.campaign ? ", campaign" : "");
    if (m.error) std::printf("stopped by %s\n", error_text(*m.error).c_str());
    for (const ProgramSwitch& sw : m.switches)
        std::printf("from round %d tick %d the %s side plays %s%s\n", sw.round, sw.tick, sw.side == 1 ? "left" : "right",
                    sw.program.program_name.c_str(), sw.keep_variables ? " (variables kept)" : "");
    std::printf("\nround  result        ticks  score  clock\n");
    for (size_t i = 0; i < m.rounds.size(); ++i) {
        const RoundRecord& r = m.rounds[i];
        // The last round of a match with an error was broken off, so it shows its ticks but no
        // result, score or clock.
        if (m.error && i + 1 == m.rounds.size()) {
            std::printf("%5zu  %-12s %6zu\n", i + 1, "error", r.ticks.size());
            continue;
        }
        std::printf("%5zu  %-12s %6zu  %2d-%-2d  %5d\n", i + 1, result_words(r.result), r.ticks.size(), r.score[1], r.score[0],
                    r.clock);
    }
    return 0;
}

// Goes on past a file that differs and gives exit code 1 at the end if one did. A file that
// load_match refuses throws out of the loop, so the files after it are not checked.
int verify_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::vector<std::string> files = a.rest("verify");
    if (files.empty()) throw LabError{2, "verify: give one or more match files"};
    bool all_same = true;
    for (const std::string& file : files) {
        const MatchRecord m = load_match(file);
        tools::set_program_output_match(tools::file_label(file, false));
        const std::vector<std::string> differences = verify_record(m);
        if (differences.empty()) {
            if (m.error)
                std::printf("%s: same (%zu rounds, the same error in round %d tick %d)\n", file.c_str(), m.rounds.size(),
                            m.error->round, m.error->tick);
            else
                std::printf("%s: same (%zu rounds)\n", file.c_str(), m.rounds.size());
            continue;
        }
        all_same = false;
        std::printf("%s: DIFFERENT\n", file.c_str());
        for (const std::string& d : differences) std::printf("  %s\n", d.c_str());
        // The hint appears only under a difference; a match from another engine that plays alike
        // counts as the same.
        if (m.engine_version != kEngineVersion)
            std::printf("  (played with engine %d, this is engine %d: the newer engine changed the result)\n",
                        m.engine_version, kEngineVersion);
    }
    return all_same ? 0 : 1;
}

}  // namespace k2::lab
