/*
 * Loads player programs from the examples directory into both player slots and steps physics and
 * players through simulated matches. The first test pairs the whole sorted list with itself and
 * checks the control directions and the two header lines; the second checks where two particular
 * programs end up. Both work on one context per test, so bodies have to be set after loading and
 * before stepping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "tests/kordal/kordal_fixture.hpp"

namespace {

using kordal_test::KordalTest;

// directory_iterator promises no order, so the sort keeps the pairings in the same sequence on
// every machine.
std::vector<std::string> example_files() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KORVEL2_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() == ".kdl") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every example plays a stretch of a match against every other one, on both sides, without an
// error and with its controls in range; each header names its player.
TEST_F(KordalTest, EveryExamplePlaysAgainstEveryOther) {
    const auto files = example_files();
    // Without a minimum, an empty directory would let the loops below pass having tested nothing.
    ASSERT_GE(files.size(), 5u);
    for (const std::string& right : files) {
        for (const std::string& left : files) {
            k2::load_program(ctx(), 0, right);
            k2::load_program(ctx(), 1, left);
            auto& b = ctx().physics.bodies;
            b[0] = {400, 0, 0, 0, 0, 0};
            b[1] = {-400, 0, 0, 0, 0, 0};
            b[k2::kBall] = {0, 0, 0, 0, 0, 0};
            // The context outlives the pairing, so leftover force and tick would leak from one
            // match into the next.
            ctx().physics.force = {};
            ctx().match.tick = 90;
            for (int tick = 0; tick < 400; ++tick) {
                k2::physics_step(ctx());
                k2::step_players(ctx());
                for (const auto& c : ctx().physics.controls) ASSERT_TRUE(c.direction >= 0 && c.direction <= 8) << right << " " << left;
                ++ctx().match.tick;
            }
        }
        // The header is read once per right-hand program: player is expected on line one, composer
        // on line two.
        std::ifstream in(right);
        std::string line;
        std::getline(in, line);
        EXPECT_NE(k2::read_header_field(line, "player"), "*unknown*") << right;
        std::getline(in, line);
        EXPECT_NE(k2::read_header_field(line, "composer"), "*unknown*") << right;
    }
}

TEST_F(KordalTest, ChaserCarriesTheBallAndKeeperStaysInItsMouth) {
    const std::string dir = std::string(KORVEL2_SOURCE_DIR) + "/examples/";
    k2::load_program(ctx(), 0, dir + "keeper.kdl");
    k2::load_program(ctx(), 1, dir + "chaser.kdl");
    auto& b = ctx().physics.bodies;
    b[0] = {400, 0, 0, 0, 0, 0};
    b[1] = {-400, 0, 0, 0, 0, 0};
    b[k2::kBall] = {0, 0, 0, 0, 0, 0};
    for (int tick = 0; tick < 600; ++tick) {
        k2::physics_step(ctx());
        k2::step_players(ctx());
    }
    // The right keeper guards x = +1050 in the world; the chaser is near the ball.
    EXPECT_GT(b[0].x, 800);
    EXPECT_LT(std::abs(b[0].y), 400);
    // The subtractions are done in int, hence the casts back to the 16-bit arguments.
    EXPECT_LT(k2::approx_distance(ctx().physics.distance, static_cast<int16_t>(b[1].x - b[2].x), static_cast<int16_t>(b[1].y - b[2].y)), 400);
}

}  // namespace
