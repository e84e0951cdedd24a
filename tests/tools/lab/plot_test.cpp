// plot: the whole round or a part of it (--from, --to), the programs' marks drawn in their
// colours, and a legend on the bottom line.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>

#include "match/match_file.hpp"
#include "tests/support/run_game.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

std::string example(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/examples/" + name + ".kdl"; }

std::vector<uint8_t> rgb_of(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr);
    return rgb;
}

uint32_t pixel(const std::vector<uint8_t>& rgb, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
    return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
}

TEST(Plot, DrawsAPartOfTheRoundTheMarksAndALegend) {
    k2test::ScratchDir dir;
    const std::string marker = ";player = Marker\ndi=((bx-mx)@(by-my)) re=1 bk=1\n(nc<20)[{?@600,-500,13}]\n@\n";
    std::ofstream(dir / "marker.kdl") << marker;
    std::ofstream(dir / "m.k2m") << k2::write_match_file(k2::lab::play_recorded({"-m2", dir / "marker.kdl", example("keeper")}, 3));
    const auto plot = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"plot", "m.k2m", "--round", "1"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return k2test::run_game({.arguments = arguments, .directory = dir.path(),
                                 .program = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab"});
    };
    const k2test::RunResult whole = plot({"--png", "whole.png"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    EXPECT_EQ(whole.out.rfind("round 1: ", 0), 0u) << whole.out;
    const k2test::RunResult part = plot({"--from", "10", "--to", "60", "--png", "part.png"});
    ASSERT_EQ(part.code, 0) << part.err;
    EXPECT_EQ(part.out.rfind("round 1, ticks 10 to 60: 51 ticks, ", 0), 0u) << part.out;
    const k2test::RunResult late = plot({"--from", "30", "--png", "late.png"});
    ASSERT_EQ(late.code, 0) << late.err;
    EXPECT_EQ(plot({"--from", "60", "--to", "10", "--png", "x.png"}).code, 2);

    const std::vector<uint8_t> a = rgb_of(dir / "whole.png"), b = rgb_of(dir / "part.png"), c = rgb_of(dir / "late.png");
    ASSERT_EQ(a.size(), 640u * 400u * 3u);
    EXPECT_NE(a, b);
    // The mark of ticks 0 to 19 (the left player at (600,-500): pixels 468..472, 105..109) is
    // in the plots that draw those ticks, not in the one from tick 30.
    EXPECT_EQ(pixel(a, 470, 107), pixel(b, 470, 107));
    EXPECT_NE(pixel(a, 470, 107), pixel(c, 470, 107));
    // The legend's first swatch, the right player's colour, on the bottom line.
    EXPECT_NE(pixel(a, 12, 392), pixel(a, 12, 380));
}

}  // namespace
