// A key script that runs out with a key held: the platform lets go of it, so every wait for the
// keys to be released ends and the run ends by its own exit paths, wherever it is then.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/key_table.hpp"
#include "tests/support/run_game.hpp"
#include "tests/ui/bot_fixture.hpp"

namespace {

struct Place {
    const char* name;
    std::vector<std::string> arguments;
    const char* keys;  // the script up to the press it ends with
};

const Place kPlaces[] = {
    {"Title", {}, "wait 50\n"},  // the title's sweep
    {"MainMenu", {}, "wait 300\n"},
    {"SelectionMenu", {}, "wait 300\ntap DOWN\nwait 20\ntap RETURN\nwait 60\n"},
    {"SelectionList", {}, "wait 300\ntap DOWN\nwait 20\ntap RETURN\nwait 60\ntap DOWN\nwait 20\ntap RETURN\nwait 20\n"},
    // A human against a program: the match waits for its keys between rounds.
    {"Match", {"*human*", "CHASER.KDL"}, "wait 300\ntap DOWN\nwait 20\ntap RETURN\nwait 60\ntap X\nwait 100\n"},
    // The first round ends about 300 frames after X; its replay follows.
    {"Replay", {"*human*", "CHASER.KDL"}, "wait 300\ntap DOWN\nwait 20\ntap RETURN\nwait 60\ntap X\nwait 450\n"},
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

class ScriptEndsHoldingAKey : public testing::TestWithParam<Place> {};

TEST_P(ScriptEndsHoldingAKey, EveryKeyOfTheTableIsLetGoAndTheRunEnds) {
    const Place& place = GetParam();
    k2test::ScratchDir tree;
    // One level down: BS held in the list goes up to the tree, not to the busy temporary directory.
    tree.write("PLAY/CHASER.KDL", k2test::kChaserBot);
    constexpr size_t kAtOnce = 8;  // runs side by side
    for (size_t first = 0; first < k2::kKeyRows.size(); first += kAtOnce) {
        std::vector<std::unique_ptr<k2test::GameProcess>> runs;
        for (size_t k = first; k < std::min(first + kAtOnce, k2::kKeyRows.size()); ++k)
            runs.push_back(std::make_unique<k2test::GameProcess>(k2test::GameRun{
                .arguments = place.arguments, .directory = tree / "PLAY",
                .keys = std::string(place.keys) + "press " + k2::kKeyRows[k].name + "\n", .timeout_seconds = 20}));
        for (size_t k = first; k < first + runs.size(); ++k) {
            const k2test::RunResult run = runs[k - first]->finish();
            EXPECT_FALSE(run.timed_out) << place.name << ", " << k2::kKeyRows[k].name << " held";
            EXPECT_EQ(run.code, 0) << place.name << ", " << k2::kKeyRows[k].name << " held\n" << run.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, ScriptEndsHoldingAKey, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<Place>& place) { return std::string(place.param.name); });

}  // namespace
