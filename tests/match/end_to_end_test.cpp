// The program itself plays the golden match: two program paths and the options s+ f+ on the
// command line, headless, with the seed fixed (KORVEL2_SEED=1).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/file_text.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

// The fixtures are read from the source tree, so the test does not depend on the directory it is
// started in.
const std::string kFixtures = std::string(KORVEL2_SOURCE_DIR) + "/tests/match/fixtures/";

using k2test::read_file;

TEST(EndToEnd, CommandLineMatchWritesTheGoldenLogAndSummary) {
    const k2test::ScratchDir scratch;
    const std::string& dir = scratch.path();
    // An empty configuration keeps saved settings out of the match. The temporary stream closes at
    // the end of this statement, before the game opens the file.
    std::ofstream(dir + "/empty.cfg") << "";
    const k2test::RunResult run = k2test::run_game(
        {.arguments = {kFixtures + "keeper.kdl", kFixtures + "chaser.kdl", "-c" + dir + "/empty.cfg", "-s+", "-f+", "-m4",
                       "-l50", "-*+", "-o" + dir + "/results.txt"},
         .directory = dir});
    // After a crash the exit code and the files would say nothing useful, so the test stops here.
    ASSERT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(read_file(dir + "/results.txt"), "    Keeper gets     1 goals.     Chaser gets     4 goals.\r\n");
    EXPECT_EQ(k2test::first_difference(read_file(dir + "/k2replay.txt"), read_file(kFixtures + "golden_k2replay.txt")), "")
        << "k2replay.txt against the golden log";
}

}  // namespace
