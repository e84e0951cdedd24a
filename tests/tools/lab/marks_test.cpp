// Marks and prints kept in match files: what the programs drew with ?@ and ?? and printed is
// kept per tick, survives writing and reading, verify checks it, and watch draws the marks as
// the game drew them live; a match without them is written as before.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "match/match_file.hpp"
#include "tests/tools/lab/damaged_match.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

using k2::MatchRecord;

std::string example(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/examples/" + name + ".kdl"; }

// Chases the ball; marks a fixed spot in colour 13 every tick, and its own place every 10th
// tick with ??; prints the tick at 5 and 6 (the error stream at 6).
constexpr const char* kMarker =
    ";player = Marker\ndi=((bx-mx)@(by-my)) re=1 bk=1\n?@600,-500,13\n((nc%10)==0)[{x3=mx y3=my ??3}]\n"
    "(nc==5)[{?\"tick\\s\"?nc}]\n(nc==6)[{f?\"six\\n\"}]\n@\n";

MatchRecord played(const k2test::ScratchDir& dir, const char* text, const char* name) {
    std::ofstream(dir / name) << text;
    return k2::lab::play_recorded({"-m2", dir / name, example("keeper")}, 3);
}

TEST(Marks, AreKeptPerTickAndSurviveSaveAndVerify) {
    k2test::ScratchDir dir;
    const MatchRecord m = played(dir, kMarker, "marker.kdl");
    ASSERT_FALSE(m.rounds.empty());
    const k2::RoundRecord& r = m.rounds[0];
    ASSERT_EQ(r.outputs.size(), r.ticks.size());   // the left side marks in every tick
    EXPECT_EQ(r.outputs[0].side, 1);
    EXPECT_EQ(r.outputs[0].marks.size(), 2u);      // the spot and, at tick 0, its place
    EXPECT_EQ(r.outputs[0].marks[0], (k2::ProgramMark{600, -500, 13}));
    EXPECT_EQ(r.outputs[0].marks[1].colour, -1);
    EXPECT_EQ(r.outputs[1].marks.size(), 1u);
    EXPECT_EQ(r.outputs[5].printed, "tick       5 ");
    EXPECT_EQ(r.outputs[6].errors, "six\n");

    const std::string text = k2::write_match_file(m);
    EXPECT_NE(text.find("  mark 0 left 600,-500,13 "), std::string::npos);
    EXPECT_NE(text.find("  print 5 left tick       5 \n"), std::string::npos);
    EXPECT_NE(text.find("  eprint 6 left six\\x0a\n"), std::string::npos);
    const MatchRecord read = k2::read_match_file(text);
    EXPECT_EQ(read.rounds, m.rounds);
    EXPECT_TRUE(k2::lab::verify_record(read).empty());

    MatchRecord changed = read;
    changed.rounds[0].outputs[7].marks[0].x += 1;
    const std::vector<std::string> d = k2::lab::verify_record(changed);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.front(), "round 1: the marks or prints differ at tick 7");
}

TEST(Marks, AMatchWithoutThemIsWrittenAsBefore) {
    const MatchRecord m = k2::lab::play_recorded({"-m2", example("chaser"), example("keeper")}, 3);
    const std::string text = k2::write_match_file(m);
    EXPECT_EQ(text.find("  mark "), std::string::npos);
    EXPECT_EQ(text.find("print "), std::string::npos);
    for (const k2::RoundRecord& r : m.rounds) EXPECT_TRUE(r.outputs.empty());
}

TEST(Marks, DamagedLinesAreRefused) {
    k2test::ScratchDir dir;
    const std::string good = k2::write_match_file(played(dir, kMarker, "marker.kdl"));
    k2test::expect_each_edit_refused(good, {
        {"a tick the round has not", "  mark 0 left", "  mark 99999 left", "does not have"},
        {"out of order", "  mark 1 left", "  mark 0 right 1,1,1\n  mark 1 left", "tick order"},
        {"a mark without its colour", "  mark 0 left 600,-500,13", "  mark 0 left 600,-500", "X,Y,C"},
        {"no side", "  mark 0 left", "  mark 0 middle", "\"right\" or \"left\""},
    });
}

uint32_t pixel(const std::string& path, int x, int y) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return 0xFFFFFFFF;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr);
    const size_t i = (static_cast<size_t>(y) * png.width + static_cast<size_t>(x)) * 3;
    return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
}

// The same match watched with and without the mark: the marker's box (left player, (600,-500):
// pixels 468..472, 105..109) shows only where the program marked it.
TEST(Marks, WatchDrawsThemAsTheGameDid) {
    k2test::ScratchDir dir;
    std::string plain = kMarker;
    plain.replace(plain.find("?@600,-500,13\n"), 14, "");
    std::ofstream(dir / "marked.k2m") << k2::write_match_file(played(dir, kMarker, "marker.kdl"));
    std::ofstream(dir / "plain.k2m") << k2::write_match_file(played(dir, plain.c_str(), "plain.kdl"));
    std::ofstream(dir / "keys.txt") << "wait 40\nsnapshot shot.png\ntap Q\n";
    for (const char* name : {"marked", "plain"}) {
        const std::string command = "cd " + dir.path() + " && KORVEL2_VIDEO=none KORVEL2_KEYS=keys.txt " + KORVEL2_BUILD_DIR +
                                    "/korvel2_lab watch " + name + ".k2m --tick 20 >/dev/null 2>&1 && mv shot.png " + name + ".png";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
    }
    EXPECT_NE(pixel(dir / "marked.png", 470, 107), pixel(dir / "plain.png", 470, 107));
    EXPECT_EQ(pixel(dir / "marked.png", 470, 120), pixel(dir / "plain.png", 470, 120));
}

}  // namespace
