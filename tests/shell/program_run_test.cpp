// The built program, headless, with a key script (KORVEL2_KEYS): a match of two example bots
// from a match table, watched through the script's text dumps and a snapshot.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_game.hpp"

namespace {

namespace fs = std::filesystem;

// Puts a text in the form of the dumps, where a blank follows every character: "099" becomes "0 9
// 9". Trailing blanks go, but leading ones stay doubled, so the four before "Keeper" become eight.
std::string dumped(std::string_view text) {
    std::string out;
    for (char c : text) out += c == ' ' ? std::string("  ") : std::string{c, ' '};
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST(ProgramRun, TwoBotsFromAMatchTableOnTheHeadlessScreen) {
    const k2test::ScratchDir scratch;
    const fs::path dir = scratch.path();
    for (const char* bot : {"striker.kdl", "keeper.kdl"})
        fs::copy_file(fs::path(KORVEL2_SOURCE_DIR) / "examples" / bot, dir / bot);
    std::ofstream(dir / "table.txt") << "striker.kdl keeper.kdl\n";

    // The snapshot is taken after a wait of 300, then a dump follows every 25 up to 1500: 48
    // files, d325 to d1500. The closing quit lets the program end by itself with code 0.
    std::string script = "wait 300\nsnapshot " + (dir / "marks.png").string() + "\n";
    const int every = 25, until = 1500;
    for (int r = 300 + every; r <= until; r += every)
        script += "wait " + std::to_string(every) + "\ndump " + (dir / ("d" + std::to_string(r))).string() + "\n";
    script += "quit\n";

    const k2test::RunResult run = k2test::run_game({.arguments = {"-@table.txt"}, .directory = scratch.path(), .keys = script});
    ASSERT_EQ(run.code, 0) << run.err;

    std::map<int, std::vector<std::string>> dumps;
    for (int r = 300 + every; r <= until; r += every) {
        std::ifstream in(dir / ("d" + std::to_string(r)));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Pads a short or absent dump to 25 lines, so that seen can index rows 1 to 25 without a
        // check.
        lines.resize(25);
        dumps[r] = lines;
    }
    // Columns and rows count from 1. The map is ordered by r, so the result is the earliest dump
    // that shows the text, or -1 when none does. The length test comes first because compare
    // throws when its start lies past the end of the line.
    auto seen = [&](int column, int row, std::string_view text) {
        const std::string want = dumped(text);
        for (const auto& [r, lines] : dumps)
            if (lines[row - 1].size() >= column - 1 + want.size() && lines[row - 1].compare(column - 1, want.size(), want) == 0)
                return r;
        return -1;
    };
    EXPECT_GT(seen(1, 2, "Striker"), 0);
    EXPECT_GT(seen(61, 2, "    Keeper"), 0);
    EXPECT_GT(seen(38, 3, "099"), 0) << "the clock";
    const int goal = seen(11, 16, "The Left player scored a goal!");
    EXPECT_GT(goal, 0);
    EXPECT_GT(seen(35, 15, "Replay"), goal) << "replay_case always";

    // The ten marks of max_score 10 at columns 5 + 31 i .. : one colour inside every mark,
    // another in the gaps.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, (dir / "marks.png").c_str()));
    // The format has to be chosen after the header is read and before PNG_IMAGE_SIZE, which
    // depends on it. RGB gives three bytes a pixel, and the row stride of 0 below means rows
    // without padding, as pixel assumes.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr));
    auto pixel = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * png.width + x) * 3;
        return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    };
    const uint32_t inside = pixel(6, 60);
    // For i = 0, x0 is 5 and x1 is 32: pixels 6 and 31 are inside the mark and 32 is in the gap.
    // The right side is mirrored from 640, with 634 inside and 608 outside.
    for (int i = 0; i < 10; ++i) {
        const int x0 = i * 31 + 5, x1 = (i + 1) * 31 + 1;
        EXPECT_EQ(pixel(x0 + 1, 60), inside) << i;
        EXPECT_EQ(pixel(x1 - 1, 60), inside) << i;
        EXPECT_NE(pixel(x1, 60), inside) << i;
        EXPECT_EQ(pixel(640 - x0 - 1, 60), inside) << i;
        EXPECT_NE(pixel(640 - x1, 60), inside) << i;
    }
}

}  // namespace
