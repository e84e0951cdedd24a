/*
 * Plays one match between two program files and returns the result as data, and keeps a league's
 * rules in a short text form. A match gets a fresh Context, filled with the settings and both
 * sides before the programs are loaded. A failing program leaves the game's code by throwing
 * ProgramExit, which is caught here and becomes a failed result, so the caller can go on. Rule
 * options pass through the game's own option code, and a rules text is accepted only in the
 * spelling it would be written in.
 */
#include "tools/league/league_match.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kordal/loader.hpp"
#include "match/physics.hpp"
#include "match/rules.hpp"
#include "platform/host/ending.hpp"
#include "settings/command_line.hpp"
#include "shell/context.hpp"
#include "tools/common/program_output.hpp"

namespace k2::league {

namespace {

// The match settings of a league, with the match run unattended.
void set_up(Settings& s, const MatchRules& rules) {
    s.fast_mode = 1;
    s.sudden_exec = 1;       // no replay offers, no waits on the result screen
    // The four values from `rules` are what a league may choose; the others are fixed here, so
    // they are the same in each of its matches.
    s.deuce = rules.deuce;
    s.max_score = rules.max_score;
    s.max_round = rules.max_round;
    s.game_type = rules.game_type;
    s.wait_time = 2;
    s.replay_case = 2;       // off
    s.output_replay = 0;
    s.output_result = false;
    s.controler = 1;         // normal
}

// A program side, named by its file's base name (at most 9 characters, as the lists show it).
void set_side(PlayerInfo& p, const std::string& path) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken.
    std::string base = path.substr(path.find_last_of('/') + 1);
    // Cut at the first dot and then to length: "longplayername.v2" becomes "longplaye".
    base = base.substr(0, base.find('.')).substr(0, 9);
    p = PlayerInfo{};
    p.player_name = base;
    p.composer_name = "*unknown*";
    p.file_name = base;
    p.is_human = false;
}

bool all_digits(const std::string& s, size_t from) {
    // An empty range is no number, though the loop alone would let it pass.
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

}  // namespace

std::string rules_text(const MatchRules& r) {
    // For example "m15,l30,d+,n-": it has no blanks, so it fits in one field of a journal's
    // header.
    return "m" + std::to_string(r.max_score) + ",l" + std::to_string(r.max_round) + ",d" + (r.deuce ? "+" : "-") + ",n" +
           (r.game_type ? "+" : "-");
}

bool parse_rules_text(const std::string& text, MatchRules& rules) {
    MatchRules r;
    std::string error;
    size_t start = 0;
    int parts = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (!apply_rule_option("-" + text.substr(start, end - start), r, error)) return false;
        ++parts;
        start = end + 1;
    }
    // Writing the rules again and comparing refuses other spellings, such as "m015", the parts in
    // another order, or a number that the game's option code changes.
    if (parts != 4 || rules_text(r) != text) return false;
    rules = r;
    return true;
}

bool apply_rule_option(const std::string& option, MatchRules& rules, std::string& error) {
    // Six characters leave room for four digits, so "-m9999" is the largest score option taken. A
    // refused option leaves `rules` unchanged.
    const bool form = option.size() >= 3 && option[0] == '-' &&
                      ((option[1] == 'm' || option[1] == 'l') ? all_digits(option, 2) && option.size() <= 6
                       : (option[1] == 'd' || option[1] == 'n') ? option.size() == 3 && (option[2] == '+' || option[2] == '-')
                                                                 : false);
    if (!form) {
        error = "unknown game option " + option + " (the league takes -mN, -lN, -d+/-d-, -n+/-n-)";
        return false;
    }
    // The game's own option code raises the number to its steps.
    auto ctx = std::make_unique<Context>();
    // The rules so far go in first, so that settings the option does not touch come back as they
    // were.
    ctx->settings.max_score = rules.max_score;
    ctx->settings.max_round = rules.max_round;
    ctx->settings.deuce = rules.deuce;
    ctx->settings.game_type = rules.game_type;
    apply_option(*ctx, std::string_view(option).substr(1));
    rules = {ctx->settings.max_score, ctx->settings.max_round, ctx->settings.deuce, ctx->settings.game_type};
    return true;
}

MatchResult play_match_between(const std::string& right_path, const std::string& left_path, uint32_t seed,
                               const MatchRules& rules) {
    // The match seeds its generator from KORVEL2_SEED; each league worker is its own process.
    ::setenv("KORVEL2_SEED", std::to_string(seed).c_str(), 1);
    auto ctx = std::make_unique<Context>();
    set_up(ctx->settings, rules);
    build_distance_tables(ctx->physics.distance);
    set_side(ctx->players[0], right_path);
    set_side(ctx->players[1], left_path);
    ctx->programs.output = tools::program_output_sink;   // never into the report
    MatchResult result;
    try {
        // Index 0 is the right side and 1 the left, for players, programs and goals alike; mixing
        // them up would credit the result to the wrong entry.
        load_program(*ctx, 0, right_path);
        load_program(*ctx, 1, left_path);
        play_match(*ctx);
        free_programs(*ctx);
    } catch (const ProgramExit& ending) {
        tools::end_program_output_lines();
        // The game's report of a kordal error is on the standard error stream; its English follows.
        if (const std::string english = tools::english_kordal_error(*ctx); !english.empty())
            std::fprintf(stderr, "korvel2_league: seed %u %s\n", seed, english.c_str());
        result.outcome = Outcome::failed;
        result.exit_code = ending.code;
        // The rounds and goals reached before the failure are kept in the result.
        result.rounds = ctx->match.total_rounds;
        result.right_goals = ctx->match.goals[0];
        result.left_goals = ctx->match.goals[1];
        return result;
    }
    tools::end_program_output_lines();
    result.rounds = ctx->match.total_rounds;
    result.right_goals = ctx->match.goals[0];
    result.left_goals = ctx->match.goals[1];
    // The last round's result decides the match; the goals are not compared. An ending other than
    // these three counts as failed, with the exit code left as MatchResult starts it.
    switch (ctx->match.round_result) {
        case round_right_scored: result.outcome = Outcome::right_won; break;
        case round_left_scored: result.outcome = Outcome::left_won; break;
        case round_max_round: result.outcome = Outcome::round_limit; break;
        default: result.outcome = Outcome::failed; break;
    }
    return result;
}

int load_check(const std::string& path) {
    auto ctx = std::make_unique<Context>();
    try {
        load_program(*ctx, 0, path);
        free_programs(*ctx);
    } catch (const ProgramExit& ending) {
        if (const std::string english = tools::english_kordal_error(*ctx); !english.empty())
            std::fprintf(stderr, "korvel2_league: %s\n", english.c_str());
        // A program that ends with code 0 during loading has still not loaded, so 0 becomes 1 here
        // and remains the sign of success.
        return ending.code == 0 ? 1 : ending.code;
    }
    return 0;
}

}  // namespace k2::league
