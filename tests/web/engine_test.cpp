// The browser edition's engine is the desktop's: the WebAssembly build run under Node
// (KORVEL2_WEB_NODE, built by make test) plays the same seeded matches to the byte and draws
// the same screens to the pixel as the native program.
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_text.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

const std::string kSource = KORVEL2_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";
const std::string kOpponents = kSource + "/assets/opponents/";

using k2test::read_file;

// One seeded headless match: the programs (right, then left) and the options that act on it.
struct Pairing {
    std::string right, left;
    std::string seed;
    std::vector<std::string> options;
};

void PrintTo(const Pairing& p, std::ostream* out) {
    *out << p.right.substr(p.right.rfind('/') + 1) << " v " << p.left.substr(p.left.rfind('/') + 1) << " seed " << p.seed;
}

// Examples against examples and campaign opponents, every rank, in both seats, with the rules
// that change a match's course: scores and round limits, deuce, the wait, the touch sound.
const Pairing kPairings[] = {
    {kExamples + "striker.kdl", kExamples + "chaser.kdl", "1", {"-m4", "-l50"}},
    {kExamples + "chaser.kdl", kExamples + "striker.kdl", "2", {"-m7", "-l100"}},
    {kExamples + "keeper.kdl", kExamples + "counter.kdl", "3", {"-m4"}},
    {kExamples + "mirror.kdl", kExamples + "showcase.kdl", "4", {"-m4", "-l10"}},
    {kExamples + "remote.kdl", kExamples + "keeper.kdl", "5", {"-m1"}},
    {kExamples + "showcase.kdl", kExamples + "striker.kdl", "6", {"-m10"}},
    {kExamples + "counter.kdl", kExamples + "mirror.kdl", "7", {"-l4"}},
    {kOpponents + "easy_1.kdl", kExamples + "chaser.kdl", "8", {"-m4"}},
    {kOpponents + "easy_5.kdl", kOpponents + "easy_9.kdl", "9", {"-m7"}},
    {kOpponents + "easy_a.kdl", kExamples + "striker.kdl", "10", {"-m4", "-l7"}},
    {kOpponents + "normal_1.kdl", kOpponents + "easy_2.kdl", "11", {"-m4"}},
    {kOpponents + "normal_3.kdl", kExamples + "keeper.kdl", "12", {"-m4"}},
    {kOpponents + "normal_5.kdl", kOpponents + "normal_6.kdl", "13", {"-m7"}},
    {kOpponents + "normal_8.kdl", kExamples + "showcase.kdl", "14", {"-m4"}},
    {kOpponents + "normal_a.kdl", kOpponents + "hard_1.kdl", "15", {"-m4"}},
    {kOpponents + "hard_2.kdl", kExamples + "counter.kdl", "16", {"-m4"}},
    {kOpponents + "hard_4.kdl", kOpponents + "hard_5.kdl", "17", {"-m7", "-l50"}},
    {kOpponents + "hard_7.kdl", kOpponents + "normal_2.kdl", "18", {"-m4"}},
    {kOpponents + "hard_9.kdl", kExamples + "remote.kdl", "19", {"-m4"}},
    {kOpponents + "hard_a.kdl", kOpponents + "easy_3.kdl", "20", {"-m4"}},
    {kExamples + "chaser.kdl", kOpponents + "hard_3.kdl", "21", {"-m15", "-l200"}},
    {kOpponents + "easy_7.kdl", kOpponents + "normal_9.kdl", "22", {"-m4"}},
};

struct Outcome {
    k2test::RunResult run;
    std::string replay, results;
};

Outcome play(const std::string& program, const Pairing& p) {
    const k2test::ScratchDir dir;
    dir.write("empty.cfg", "");
    std::vector<std::string> arguments = {p.right, p.left, "-c" + (dir / "empty.cfg"), "-s+", "-f+", "-*+", "-o" + (dir / "results.txt")};
    arguments.insert(arguments.end(), p.options.begin(), p.options.end());
    Outcome outcome;
    outcome.run = k2test::run_game(
        {.arguments = arguments, .environment = {"KORVEL2_SEED=" + p.seed}, .directory = dir.path(), .program = program});
    outcome.replay = read_file(dir / "k2replay.txt");
    outcome.results = read_file(dir / "results.txt");
    return outcome;
}

class SeededMatch : public ::testing::TestWithParam<Pairing> {};

TEST_P(SeededMatch, GivesTheNativeReplayAndSummary) {
    const Outcome native = play(KORVEL2_BINARY, GetParam());
    const Outcome web = play(KORVEL2_WEB_NODE, GetParam());
    ASSERT_EQ(native.run.code, 0) << native.run.err;
    EXPECT_EQ(web.run.code, 0) << web.run.err;
    ASSERT_FALSE(native.replay.empty());
    EXPECT_EQ(k2test::first_difference(web.replay, native.replay), "") << "k2replay.txt, WebAssembly against native";
    EXPECT_EQ(web.results, native.results);
    EXPECT_EQ(web.run.out, native.run.out);
    EXPECT_EQ(web.run.err, native.run.err);
}

INSTANTIATE_TEST_SUITE_P(ExamplesAndOpponents, SeededMatch, ::testing::ValuesIn(kPairings));

TEST(WebEngine, PlaysTheGoldenMatch) {
    const k2test::ScratchDir dir;
    dir.write("empty.cfg", "");
    const std::string fixtures = kSource + "/tests/match/fixtures/";
    const k2test::RunResult run = k2test::run_game(
        {.arguments = {fixtures + "keeper.kdl", fixtures + "chaser.kdl", "-c" + (dir / "empty.cfg"), "-s+", "-f+", "-m4", "-l50", "-*+"},
         .directory = dir.path(),
         .program = KORVEL2_WEB_NODE});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(k2test::first_difference(read_file(dir / "k2replay.txt"), read_file(fixtures + "golden_k2replay.txt")), "");
}

// The program finds its data file through its folder's DOS path: a long folder name is known by
// the alias the listing of the folder above gives it. In a busy directory, where entries go
// while Node lists it, every name must still be listed, or the program's own folder has no
// alias and its data file cannot be opened.
TEST(WebEngine, StartsFromALongNamedFolderInABusyDirectory) {
    const k2test::ScratchDir busy;
    const std::string folder = busy / "korvel2 edition for node";
    std::filesystem::copy(std::filesystem::path(KORVEL2_WEB_NODE).parent_path(), folder);
    // Entries come and go all the time: at any moment half of them are gone, each a little
    // after the last listing could have named it.
    constexpr int kChurned = 2000;
    auto churned = [&](int i) { return busy / ("churn" + std::to_string(i % kChurned)); };
    for (int i = 0; i < kChurned / 2; ++i) std::ofstream(churned(i)).put('x');
    std::atomic<bool> done = false;
    std::thread churn([&] {
        for (int i = 0; !done.load(); ++i) {
            std::filesystem::remove(churned(i));
            std::ofstream(churned(i + kChurned / 2)).put('x');
        }
    });
    const k2test::ScratchDir here;
    here.write("empty.cfg", "");
    std::vector<k2test::RunResult> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(k2test::run_game({.arguments = {kExamples + "chaser.kdl", kExamples + "striker.kdl", "-cempty.cfg", "-s+",
                                                       "-f+", "-m1", "-l1"},
                                         .directory = here.path(),
                                         .program = folder + "/korvel2"}));
    done = true;
    churn.join();
    for (const k2test::RunResult& run : runs) EXPECT_EQ(run.code, 0) << run.out << run.err;
}

// The pixels of an RGB snapshot, whatever its compression.
std::vector<uint8_t> pixels_of(const std::string& path, int& width, int& height) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

// The title, the main menu and the player selection screen: a snapshot and a text dump of each
// into `out`, while both builds run in one and the same current directory (which the selection
// screen shows).
std::string screens_script(const std::string& out) {
    return "wait 100\nsnapshot " + out + "/title.png\ndump " + out + "/title.txt\nwait 200\nsnapshot " + out +
           "/menu.png\ntap DOWN\nwait 10\ntap RETURN\nwait 120\nsnapshot " + out + "/select.png\ndump " + out +
           "/select.txt\ntap ESC\n";
}

TEST(WebEngine, DrawsTheNativeScreensToThePixel) {
    const k2test::ScratchDir here, native_out, web_out;
    here.write("mine.kdl", ";player = Mine\n@\n");
    const k2test::RunResult native =
        k2test::run_game({.directory = here.path(), .keys = screens_script(native_out.path()), .program = KORVEL2_BINARY});
    const k2test::RunResult web =
        k2test::run_game({.directory = here.path(), .keys = screens_script(web_out.path()), .program = KORVEL2_WEB_NODE});
    ASSERT_EQ(native.code, 0) << native.err;
    EXPECT_EQ(web.code, 0) << web.err;
    for (const char* shot : {"title.png", "menu.png", "select.png"}) {
        int nw = 0, nh = 0, ww = 0, wh = 0;
        const std::vector<uint8_t> expected = pixels_of(native_out / shot, nw, nh);
        const std::vector<uint8_t> got = pixels_of(web_out / shot, ww, wh);
        ASSERT_EQ(expected.size(), 640u * 400u * 3u) << shot;
        EXPECT_EQ(ww, nw) << shot;
        EXPECT_EQ(wh, nh) << shot;
        EXPECT_TRUE(got == expected) << shot << ": the WebAssembly build's pixels differ from the native ones";
    }
    for (const char* dump : {"title.txt", "select.txt"}) EXPECT_EQ(web_out.read(dump), native_out.read(dump)) << dump;
}

}  // namespace
