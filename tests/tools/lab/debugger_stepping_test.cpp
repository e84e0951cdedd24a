// Stepping never changes what a program computes: a session that stops at every statement of a
// side sees, after every run, the same variables and controls as the match played without it,
// and the match it plays is the same match.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "kordal/run_observer.hpp"
#include "match/resimulation.hpp"
#include "shell/context.hpp"
#include "tools/lab/debug_line.hpp"
#include "tools/lab/debug_session.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

using k2::Context;

// What a run leaves: where it was, the program's words and the controls it set.
struct RunEnd {
    int round, tick, side;
    std::array<int16_t, k2::kUserVariables + 1> user;
    std::array<int16_t, k2::kSystemVariables> system;
    int16_t direction;
    uint8_t repulsion, brake;
    bool operator==(const RunEnd&) const = default;
};

RunEnd run_end(const Context& ctx, int round, int tick) {
    const int side = ctx.programs.run.current_player;
    const auto& c = ctx.physics.controls[static_cast<size_t>(side)];
    return {round, tick, side, ctx.programs.slot[static_cast<size_t>(side)].user, ctx.programs.system, c.direction, c.repulsion, c.brake};
}

// The plain play: a watcher of run ends only.
class RunLog : public k2::RunObserver {
public:
    k2::Resimulation* sim = nullptr;
    std::vector<RunEnd> ends;
    void before_statement(Context&) override {}
    void after_run(Context& ctx) override { ends.push_back(run_end(ctx, sim->round(), sim->tick())); }
    void on_error(Context&, k2::KordalMessage) override {}
};

// Answers every prompt with a step (the first naming the side to follow) until the match ends.
class Stepper : public k2::lab::LineReader {
public:
    explicit Stepper(std::string first) : first_(std::move(first)) {}
    const k2::lab::DebugSession* session = nullptr;
    int steps = 0;
    std::optional<std::string> read(const std::string&) override {
        if (session->finished()) return std::nullopt;
        ++steps;
        return steps == 1 ? first_ : std::string("step");
    }

private:
    std::string first_;
};

class SteppingSession : public k2::lab::DebugSession {
public:
    using DebugSession::DebugSession;
    std::vector<RunEnd> ends;
    void after_run(Context& ctx) override {
        DebugSession::after_run(ctx);
        ends.push_back(run_end(ctx, position().round, position().tick));
    }
};

struct Case {
    const char* name;
    std::vector<std::string> game;   // players and game options, as korvel2_lab play takes them
    uint32_t seed;
    const char* follow;              // the side stepped through
};

class StepsChangeNothing : public ::testing::TestWithParam<Case> {};

TEST_P(StepsChangeNothing, SameRunsSameMatch) {
    const Case& c = GetParam();
    const std::string dir = std::string(KORVEL2_SOURCE_DIR) + "/";
    std::vector<std::string> game;
    for (const std::string& g : c.game) game.push_back(g.find(".kdl") != std::string::npos ? dir + g : g);
    const k2::MatchRecord record = k2::lab::record_match(game, c.seed, false);

    RunLog plain;
    k2::MatchRecord plain_played;
    {
        k2::Resimulation sim(record, k2::ResimOptions{.replay_log = false, .sink = &plain_played, .prepare = {}});
        plain.sim = &sim;
        sim.context().programs.run.observer = &plain;
        sim.run_to_end();
    }

    Stepper stepper(std::string("step ") + c.follow);
    std::ostringstream shown;
    SteppingSession session(record, stepper, shown);
    stepper.session = &session;
    session.run(std::nullopt);
    EXPECT_GT(stepper.steps, 100) << "the session stepped through statements";
    ASSERT_EQ(session.ends.size(), plain.ends.size());
    for (size_t i = 0; i < plain.ends.size(); ++i) ASSERT_EQ(session.ends[i], plain.ends[i]) << "run " << i;
    ASSERT_EQ(session.played().rounds.size(), plain_played.rounds.size());
    EXPECT_EQ(session.played().rounds, plain_played.rounds);
    EXPECT_EQ(session.played().outcome, plain_played.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Matches, StepsChangeNothing,
    ::testing::Values(Case{"striker_left", {"examples/striker.kdl", "examples/chaser.kdl", "-m2", "-l3"}, 1, "left"},
                      Case{"chaser_right", {"examples/striker.kdl", "examples/chaser.kdl", "-m2", "-l3"}, 2, "right"},
                      Case{"showcase", {"examples/showcase.kdl", "examples/counter.kdl", "-m1", "-l2"}, 3, "left"},
                      Case{"forms", {"tests/tools/lab/debugger/forms.kdl", "examples/keeper.kdl", "-m1", "-l1"}, 4, "left"},
                      Case{"keeper_right", {"examples/remote.kdl", "examples/keeper.kdl", "-m1", "-l2"}, 5, "right"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
