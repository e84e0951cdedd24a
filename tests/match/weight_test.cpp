/*
 * Checks how a program's weight number becomes kilograms and then the fixed-width line shown for a
 * player. weight_to_kg is tested alone first, then weight_line in each unit, in the states that
 * show words or nothing, and with an invalid unit. The unit comes from the Context's settings,
 * while the number and its state come from PlayerInfo.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "match/weight.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"

namespace {

// Growth flattens for large weights: the 700 from 299 to 999 add 25 kg, the 4001 from there to
// 5000 only about 50. The tolerance is half of the second decimal.
TEST(WeightToKg, FollowsTheLogCubedScale) {
    struct Case {
        int weight;
        double kg;
    };
    const Case cases[] = {{6, 24.08}, {100, 39.86}, {299, 55.00}, {999, 80.00}, {5000, 130.03}};
    for (const Case& c : cases) EXPECT_NEAR(k2::weight_to_kg(c.weight), c.kg, 0.005) << c.weight;
}

// Conversion starts from the unrounded kilograms: for weight 6, 24.08 / 3.75 would give 6.421, but
// 6.420 is expected. This unit shows three decimals, the others two.
TEST(WeightLine, ShowsEveryUnitInNineteenCharacters) {
    struct Case {
        int weight;
        int16_t unit;
        std::string line;
    };
    const std::string kanme = k2::kKanmeGlyphs;
    const Case cases[] = {
        {6, 0, "Weight      24.08kg"},   {6, 1, "Weight     53.08lbs"},   {6, 2, "Weight      6.420" + kanme},
        {100, 0, "Weight      39.86kg"}, {100, 1, "Weight     87.87lbs"}, {100, 2, "Weight     10.628" + kanme},
        {299, 0, "Weight      55.00kg"}, {299, 1, "Weight    121.25lbs"}, {299, 2, "Weight     14.667" + kanme},
        {999, 0, "Weight      80.00kg"}, {999, 1, "Weight    176.37lbs"}, {999, 2, "Weight     21.333" + kanme},
        {5000, 0, "Weight     130.03kg"}, {5000, 1, "Weight    286.66lbs"}, {5000, 2, "Weight     34.675" + kanme},
    };
    auto ctx = std::make_unique<k2::Context>();
    for (const Case& c : cases) {
        ctx->settings.weight_unit = c.unit;
        k2::PlayerInfo info;
        info.weight = static_cast<int16_t>(c.weight);
        info.weight_state = k2::WeightState::weight_known;
        auto line = k2::weight_line(*ctx, info);
        // Stops the test here if the line is empty, because the checks below dereference it.
        ASSERT_TRUE(line) << c.weight;
        EXPECT_EQ(*line, c.line);
        EXPECT_EQ(line->size(), 19u);
    }
}

// A negative weight in the known state means too heavy and is never converted. The words are
// padded to the same 19 characters as the figures. Measuring gives no line at all unless the
// setting asks for it.
TEST(WeightLine, StatesOtherThanKnown) {
    struct Case {
        k2::WeightState state;
        int16_t weight;
        int16_t show_measuring;
        const char* line;  // nullptr: nothing drawn
    };
    const Case cases[] = {
        {k2::WeightState::weight_known, -1, 0, "Weight    Too Heavy"},
        {k2::WeightState::weight_unknown, 0, 0, "Weight    *unknown*"},
        {k2::WeightState::weight_none, 0, 0, "Weight     --------"},
        {k2::WeightState::weight_measuring, 0, 1, "Weight    measuring"},
        {k2::WeightState::weight_measuring, 0, 0, nullptr},
    };
    auto ctx = std::make_unique<k2::Context>();
    for (const Case& c : cases) {
        ctx->settings.show_mesureing = c.show_measuring;
        k2::PlayerInfo info;
        info.weight = c.weight;
        info.weight_state = c.state;
        auto line = k2::weight_line(*ctx, info);
        if (c.line == nullptr) {
            EXPECT_FALSE(line);
        } else {
            ASSERT_TRUE(line);
            EXPECT_EQ(*line, c.line);
        }
    }
}

// Valid units are 0 to 2. The weight is known and positive, so the line needs a unit, and the
// program ends instead of falling back to kilograms.
TEST(WeightLine, UnitOutOfRangeIsFatal) {
    auto ctx = std::make_unique<k2::Context>();
    ctx->settings.weight_unit = 3;
    k2::PlayerInfo info;
    info.weight = 299;
    info.weight_state = k2::WeightState::weight_known;
    testing::internal::CaptureStderr();
    EXPECT_THROW(k2::weight_line(*ctx, info), k2::ProgramExit);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("weight_unit "), std::string::npos) << err;
    EXPECT_NE(err.find("(disp_weight)"), std::string::npos) << err;
}

}  // namespace
