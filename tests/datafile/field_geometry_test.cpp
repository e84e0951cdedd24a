// The twelve field pictures against the geometry of the match display: the text rows stay
// black, walls frame exactly the area the bodies cover (columns 4-635, rows 66-397), and the
// goal lines stand at columns 80 and 560 from row 172 to row 292.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "datafile/asset_readers.hpp"

namespace {

class FieldPicture : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        px = k2::build::planes_to_indices(
            k2::build::read_picture_png(KORVEL2_SOURCE_DIR "/assets/pictures/field_" + GetParam() + ".png"));
    }
    uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * 640 + x]; }
    std::set<uint8_t> colours(int x0, int y0, int x1, int y1) const {
        std::set<uint8_t> seen;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) seen.insert(at(x, y));
        return seen;
    }
    std::vector<uint8_t> px;
};

TEST_P(FieldPicture, FollowsTheGeometryOfTheMatch) {
    EXPECT_EQ(colours(0, 0, 639, 47), std::set<uint8_t>{0}) << "the text rows of names and clock";
    // The walls (a colour and its shade) just outside the area the sprites cover, on all four
    // sides, and none of their colours on the field's edge inside it.
    std::set<uint8_t> frame = colours(0, 64, 639, 65);
    for (const auto& part : {colours(0, 398, 639, 399), colours(0, 66, 3, 397), colours(636, 66, 639, 397)})
        frame.insert(part.begin(), part.end());
    EXPECT_LE(frame.size(), 2u);
    for (const auto& edge : {colours(4, 90, 4, 160), colours(635, 90, 635, 160), colours(100, 66, 300, 66),
                             colours(340, 397, 540, 397)})
        for (const uint8_t c : edge) EXPECT_EQ(frame.count(c), 0u) << "colour " << int(c) << " on the field's edge";
    // The goal lines: one colour, from the top to the bottom of the goal zone, and nowhere
    // beyond it on the same columns.
    for (const int x : {80, 560}) {
        const std::set<uint8_t> line = colours(x, 172, x, 292);
        EXPECT_EQ(line.size(), 1u) << x;
        EXPECT_NE(at(x, 170), *line.begin()) << x;
        EXPECT_NE(at(x, 294), *line.begin()) << x;
    }
    EXPECT_NE(colours(20, 180, 70, 284), colours(570, 180, 620, 284)) << "the two goals look different";
}

INSTANTIATE_TEST_SUITE_P(AllRanks, FieldPicture,
                         testing::Values("ge0", "ge1", "ge2", "ge3", "gn0", "gn1", "gn2", "gn3", "gh0", "gh1", "gh2",
                                         "gh3"));

}  // namespace
