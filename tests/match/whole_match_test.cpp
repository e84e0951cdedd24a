// Whole matches between two fixed programs, headless and in fast mode: the golden outputs, the
// determinism of a seeded match, and the match-level rules that only show over several rounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kordal/loader.hpp"
#include "match/physics.hpp"
#include "match/rules.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/backend.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"
#include "tests/support/file_text.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

const std::string kFixtures = std::string(KORVEL2_SOURCE_DIR) + "/tests/match/fixtures/";

using k2test::read_file;

// A text without its blanks: the game font's double-width characters dump as "T o o".
std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text) if (c != ' ') out += c;
    return out;
}

// One match in a scratch directory: Keeper on the left, Chaser on the right, fast mode, no
// waiting (sudden_exec), the position log and the summary on.
class WholeMatch : public testing::Test {
protected:

    std::unique_ptr<k2::Context> new_match(const std::string& left = "keeper.kdl", const std::string& right = "chaser.kdl") {
        auto ctx = std::make_unique<k2::Context>();
        ctx->files = k2::make_host_files("", dir_, "/usr/bin/korvel2");
        k2::open_platform(ctx->machine);
        k2::install_retrace_handler(ctx->machine);
        k2::build_distance_tables(ctx->physics.distance);
        k2::Settings& s = ctx->settings;
        s.fast_mode = 1;
        s.sudden_exec = 1;
        s.output_replay = 1;
        s.output_result = true;
        s.output_file = dir_ + "/results.txt";
        s.format_str = "$PL $GL - $GR $PR $E $T $R $D $Sw$n";
        s.max_score = 4;   // as the options m4 and l50 give
        s.max_round = 50;
        s.play_mode = k2::PlayMode::confrontation;
        add_program(*ctx, 0, right);
        add_program(*ctx, 1, left);
        return ctx;
    }
    void add_program(k2::Context& ctx, int side, const std::string& file) {
        k2::load_program(ctx, side, kFixtures + file);
        k2::PlayerInfo& info = ctx.players[side];
        info.player_name = file == "chaser.kdl" ? "Chaser" : file == "keeper.kdl" ? "Keeper" : file;
        info.composer_name = "K2 team";
        info.file_name = file.substr(0, file.find('.'));
        info.is_human = false;
        info.weight = 100;
    }
    std::string replay_log() { return read_file(dir_ + "/k2replay.txt"); }
    std::string results() { return read_file(dir_ + "/results.txt"); }
    void clear_outputs() {
        std::filesystem::remove(dir_ + "/k2replay.txt");
        std::filesystem::remove(dir_ + "/results.txt");
    }

    k2test::ScratchDir scratch_;
    const std::string dir_ = scratch_.path();
};

// Keeper against Chaser with seed 1: any change to the physics, the rules, the programs' runs
// or the log format shows here. The log is the whole k2replay.txt of the match's five rounds.
TEST_F(WholeMatch, GoldenOutputsOfASeededMatch) {
    setenv("KORVEL2_SEED", "1", 1);
    auto ctx = new_match();
    k2::play_match(*ctx);
    EXPECT_EQ(ctx->match.round_result, k2::round_right_scored);
    EXPECT_EQ(results(), "    Keeper     1 -     4     Chaser     0     5 86.20     0 RIGHT\r\n");
    const std::string log = replay_log();
    const std::string golden = read_file(kFixtures + "golden_k2replay.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(k2test::first_difference(log, golden), "") << "k2replay.txt against the golden log";
}

TEST_F(WholeMatch, SameSeedGivesByteIdenticalOutputsAndAnotherSeedDoesNot) {
    setenv("KORVEL2_SEED", "4711", 1);
    k2::play_match(*new_match());
    const std::string first_log = replay_log(), first_results = results();
    ASSERT_FALSE(first_log.empty());
    ASSERT_FALSE(first_results.empty());
    clear_outputs();
    k2::play_match(*new_match());
    EXPECT_EQ(replay_log(), first_log);
    EXPECT_EQ(results(), first_results);
    clear_outputs();
    setenv("KORVEL2_SEED", "4712", 1);
    k2::play_match(*new_match());
    EXPECT_NE(replay_log(), first_log);
}

TEST_F(WholeMatch, MaxRoundStopsAfterTheLastCountedRoundEvenWhenItDecided) {
    setenv("KORVEL2_SEED", "1", 1);
    struct Case {
        int16_t max_score;
        int16_t record_suspended_game;
        bool summary;   // whether a line is written
    };
    // With max_score 1 the one round decides the match (a goal), so the summary is written even
    // with record_suspended_game off; with 3 it is not decided.
    const Case cases[] = {{1, 0, true}, {3, 0, false}, {3, 1, true}};
    for (const Case& c : cases) {
        clear_outputs();
        auto ctx = new_match();
        ctx->settings.max_round = 1;
        ctx->settings.max_score = c.max_score;
        ctx->settings.record_suspended_game = c.record_suspended_game;
        k2::play_match(*ctx);
        EXPECT_EQ(ctx->match.round_result, k2::round_max_round) << c.max_score;
        EXPECT_EQ(ctx->match.total_rounds, 1) << c.max_score;
        EXPECT_NE(squeezed(k2::text_dump(ctx->machine)).find("Toomanyrounds."), std::string::npos) << k2::text_dump(ctx->machine);
        EXPECT_EQ(!results().empty(), c.summary) << c.max_score << " " << c.record_suspended_game;
    }
}

TEST_F(WholeMatch, EscapeHeldAtTheStartSuspendsBeforeTheFirstTick) {
    for (k2::PlayMode mode : {k2::PlayMode::confrontation, k2::PlayMode::campaign}) {
        clear_outputs();
        auto ctx = new_match();
        ctx->settings.play_mode = mode;
        ctx->settings.record_suspended_game = 1;
        k2::press_key(ctx->machine, 0x00);   // ESC
        k2::play_match(*ctx);
        EXPECT_EQ(ctx->match.round_result, k2::round_suspended);
        EXPECT_EQ(ctx->match.total_rounds, 0);
        EXPECT_EQ(ctx->match.ticks_played, 0);
        EXPECT_EQ(replay_log(), "");   // no round ran, so none is logged
        EXPECT_EQ(results(), "");      // and nothing was counted
        EXPECT_FALSE(ctx->history.allocated());
    }
}

TEST_F(WholeMatch, EscapeDuringARoundSuspendsItAndStillLogsIt) {
    // Drawn at one frame a tick: the announcement waits 60 frames, then ticks run; ESC comes
    // some 40 ticks into the first round and is held long after the round noticed it.
    const std::string script = dir_ + "/keys.txt";
    std::ofstream(script) << "wait 100\npress ESC\nwait 300\nrelease ESC\nwait 100000\n";
    setenv("KORVEL2_KEYS", script.c_str(), 1);
    auto ctx = new_match();
    unsetenv("KORVEL2_KEYS");
    ctx->settings.fast_mode = 0;
    ctx->settings.wait_time = 1;
    ctx->settings.max_score = 10;
    k2::play_match(*ctx);
    EXPECT_EQ(ctx->match.round_result, k2::round_suspended);
    EXPECT_EQ(ctx->match.total_rounds, 0);
    EXPECT_GT(ctx->match.ticks_played, 20);
    EXPECT_LT(ctx->match.ticks_played, 100);
    const std::string log = replay_log();
    EXPECT_EQ(log.rfind("\r\n    Keeper vs     Chaser\t\t1st round\r\n\tL(", 0), 0u) << log.substr(0, 200);
    EXPECT_EQ(log.find("won."), std::string::npos);
    EXPECT_EQ(results(), "");
}

}  // namespace
