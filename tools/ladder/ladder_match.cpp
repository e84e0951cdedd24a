#include "tools/ladder/ladder_match.hpp"

#include <cstdlib>
#include <memory>

#include "kordal/loader.hpp"
#include "match/physics.hpp"
#include "match/rules.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"

namespace k2::ladder {

namespace {

// The campaign's match settings, with the match run unattended.
void set_up(Settings& s) {
    s.fast_mode = 1;
    s.sudden_exec = 1;       // no replay offers, no waits on the result screen
    s.deuce = 1;
    s.max_score = 10;
    s.max_round = 200;
    s.game_type = 1;         // normal
    s.wait_time = 2;
    s.replay_case = 2;       // off
    s.output_replay = 0;
    s.output_result = false;
    s.controler = 1;         // normal
}

// A program side, named by its file's base name (at most 9 characters, as the lists show it).
void set_side(PlayerInfo& p, const std::string& path) {
    std::string base = path.substr(path.find_last_of('/') + 1);
    base = base.substr(0, base.find('.')).substr(0, 9);
    p = PlayerInfo{};
    p.player_name = base;
    p.composer_name = "*unknown*";
    p.file_name = base;
    p.is_human = false;
}

}  // namespace

MatchResult play_ladder_match(const std::string& right_path, const std::string& left_path, uint32_t seed) {
    // The match seeds its generator from KORVEL2_SEED; each ladder worker is its own process.
    ::setenv("KORVEL2_SEED", std::to_string(seed).c_str(), 1);
    auto ctx = std::make_unique<Context>();
    set_up(ctx->settings);
    build_distance_tables(ctx->physics.distance);
    set_side(ctx->players[0], right_path);
    set_side(ctx->players[1], left_path);
    MatchResult result;
    try {
        load_program(*ctx, 0, right_path);
        load_program(*ctx, 1, left_path);
        play_match(*ctx);
        free_programs(*ctx);
    } catch (const ProgramExit& ending) {
        result.outcome = Outcome::failed;
        result.exit_code = ending.code;
        result.rounds = ctx->match.total_rounds;
        return result;
    }
    result.rounds = ctx->match.total_rounds;
    switch (ctx->match.round_result) {
        case round_right_scored: result.outcome = Outcome::right_won; break;
        case round_left_scored: result.outcome = Outcome::left_won; break;
        case round_max_round: result.outcome = Outcome::round_limit; break;
        default: result.outcome = Outcome::failed; break;
    }
    return result;
}

}  // namespace k2::ladder
