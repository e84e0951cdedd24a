// korvel2_lab new: the starting bot is written once (never over a file), names its player,
// loads without a finding of check, and beats the idle program in both seats.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_game.hpp"
#include "tools/check/program_check.hpp"
#include "tools/lab/lab_new.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

TEST(NewBot, IsWrittenOnceAndNamesItsPlayer) {
    k2test::ScratchDir dir;
    // Runs the built program as a separate process inside the scratch directory, so the relative
    // names passed to it and the files opened through dir below are the same ones.
    const auto lab = [&](std::vector<std::string> arguments) {
        return k2test::run_game({.arguments = std::move(arguments), .directory = dir.path(),
                                 .program = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab"});
    };
    EXPECT_EQ(lab({"new", "Quickstep"}).code, 0);
    std::ifstream in(dir / "Quickstep.kdl");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, ";player = Quickstep");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next command looks for the file.
    std::ofstream(dir / "mine.kdl") << "@\n";
    const k2test::RunResult again = lab({"new", "mine.kdl"});
    EXPECT_EQ(again.code, 2);
    // The exit code alone would not show that the old contents survived, so the file is read back.
    std::ifstream kept(dir / "mine.kdl");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "@\n");
    // The name is cut to 10 characters: ";player = " is 10, "AVeryLongN" is 10 and the newline
    // makes 21.
    EXPECT_EQ(k2::lab::starting_bot("AVeryLongName").substr(0, 21), ";player = AVeryLongN\n");
}

TEST(NewBot, BeatsTheIdleProgramInBothSeatsAndChecksClean) {
    k2test::ScratchDir dir;
    std::ofstream(dir / "bot.kdl") << k2::lab::starting_bot("Starter");
    std::ofstream(dir / "idle.kdl") << "@\n";
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // The first program plays left, so swapping the two paths must also swap the expected
        // outcome.
        EXPECT_EQ(k2::lab::play_recorded({"-m5", dir / "bot.kdl", dir / "idle.kdl"}, seed).outcome, k2::round_left_scored);
        EXPECT_EQ(k2::lab::play_recorded({"-m5", dir / "idle.kdl", dir / "bot.kdl"}, seed).outcome, k2::round_right_scored);
    }
    const std::string text = k2::lab::starting_bot("Starter");
    const k2::check::CheckReport report =
        k2::check::check_program(std::vector<uint8_t>(text.begin(), text.end()), "bot.kdl", k2::check::CheckOptions{});
    EXPECT_TRUE(report.loaded);
    EXPECT_TRUE(report.findings.empty());
}

}  // namespace
