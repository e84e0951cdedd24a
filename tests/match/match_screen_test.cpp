// Whole matches on the headless machine, driven by key scripts and watched through text dumps
// and snapshots taken by the same scripts: names, clock, announcements, round-end, deuce,
// match point and round-limit messages on their rows; the score marks; the count-down discs;
// pause; fast mode; trails.
#include <gtest/gtest.h>
#include <unistd.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "kordal/loader.hpp"
#include "match/display.hpp"
#include "match/physics.hpp"
#include "match/rules.hpp"
#include "platform/machine/graphics.hpp"
#include "tests/match/display_fixture.hpp"
#include "tests/support/scratch_dir.hpp"

namespace k2 {
namespace {

namespace fs = std::filesystem;

// A program that stays where it is: brakes, attracts, no thrust. Two of them play every round
// to the clock.
constexpr const char* kIdle = ";player = Idle\n;composer = tests\ndi=0\nre=1\nbk=0\n@\n";

// The text dumps and snapshots of one scripted match.
class ScriptedMatch {
public:
    ScriptedMatch() {
        setenv("KORVEL2_SEED", "1", 1);  // the same ball every run
    }

    // Commands at retraces; a dump every `every` retraces until `until`.
    void at(int retrace, const std::string& command) { events_.emplace(retrace, command); }
    void dumps(int every, int until) {
        for (int r = every; r <= until; r += every) at(r, "dump " + (dir_ / ("d" + std::to_string(r))).string());
    }
    std::string snapshot_at(int retrace, const std::string& name) {
        const std::string path = (dir_ / name).string();
        at(retrace, "snapshot " + path);
        return path;
    }

    std::string script() const {
        std::string text;
        int now = 0;
        for (const auto& [r, command] : events_) {
            if (r > now) text += "wait " + std::to_string(r - now) + "\n";
            now = r;
            text += command + "\n";
        }
        return text;
    }

    std::string write_program(const std::string& name, const char* source) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << source;
        return path;
    }

    // Every dump taken, by retrace: 25 lines each.
    std::map<int, std::vector<std::string>> read_dumps() const {
        std::map<int, std::vector<std::string>> out;
        for (const auto& [r, command] : events_) {
            if (command.rfind("dump ", 0) != 0) continue;
            std::ifstream in(command.substr(5));
            if (!in) continue;
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            lines.resize(25);
            out[r] = lines;
        }
        return out;
    }

private:
    k2test::ScratchDir scratch_;
    fs::path dir_ = scratch_.path();
    std::multimap<int, std::string> events_;
};

// How a game text reads in a dump: two columns a character, trailing blanks dropped.
std::string dumped(std::string_view text) {
    std::string out;
    for (char c : text) out += c == ' ' ? std::string("  ") : std::string{c, ' '};
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool shows(const std::vector<std::string>& lines, int column, int row, std::string_view text, bool game_font = true) {
    const std::string want = game_font ? dumped(text) : std::string(text);
    const std::string& line = lines[row - 1];
    return line.size() >= column - 1 + want.size() && line.compare(column - 1, want.size(), want) == 0;
}

// The first retrace whose dump shows the text there, or -1.
int first_showing(const std::map<int, std::vector<std::string>>& dumps, int column, int row, std::string_view text,
                  bool game_font = true) {
    for (const auto& [r, lines] : dumps)
        if (shows(lines, column, row, text, game_font)) return r;
    return -1;
}

int centred(std::string_view text) { return 41 - static_cast<int>(text.size()); }

// Reads an RGB snapshot.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};
Image read_png(const std::string& path) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr);
    return image;
}

// The composed screen's colour of a palette index (4-bit levels shown as v * 17).
uint32_t shown_colour(const Context& ctx, int index) {
    const RgbEntry& e = ctx.machine.palette[index];
    return uint32_t{e.red} * 17u << 16 | uint32_t{e.green} * 17u << 8 | uint32_t{e.blue} * 17u;
}

// The field: a plain picture in the background store and on both pages; the physics' tables.
void plain_field(Context& ctx) {
    build_distance_tables(ctx.physics.distance);
    graphics_display(ctx.machine, 1);
    set_draw_page(ctx.machine, 0);
    fill_rect(ctx.machine, 0, 0, 640, 399, 6);
    vram_copy(ctx.machine, 0);
    copy_page(ctx.machine, 0);
}

// --- Two programs -----------------------------------------------------------------------------

// Two idle programs, max_score 3 without deuce, max_round 3: every round is a time-up; the
// second makes it 2-2 (match point for both), the third leaves it and the round limit ends it.
TEST(MatchScreen, TwoProgramsTimeUpsMatchPointAndTheRoundLimit) {
    ScriptedMatch run;
    auto ctx = test::fresh_match();
    plain_field(*ctx);
    ctx->settings.max_score = 3;
    ctx->settings.deuce = 0;
    ctx->settings.max_round = 3;
    ctx->settings.replay_case = 2;
    ctx->settings.play_mode = PlayMode::confrontation;
    ctx->players[1] = PlayerInfo{"Idle", "tests", "LEFTIDLE"};
    ctx->players[0] = PlayerInfo{"Stillness", "tests", "RIGHTIDL"};
    load_program(*ctx, 0, run.write_program("right.kdl", kIdle));
    load_program(*ctx, 1, run.write_program("left.kdl", kIdle));
    run.dumps(8, 7000);
    const std::string marks = run.snapshot_at(20, "marks.png");
    test::run_script(*ctx, run.script());
    play_match(*ctx);
    const auto dumps = run.read_dumps();

    // The names on row 2, the clock at column 38 of row 3, the first announcement on row 16.
    const int first = first_showing(dumps, centred("1st round"), 16, "1st round");
    ASSERT_GE(first, 0);
    EXPECT_TRUE(shows(dumps.at(first), 1, 2, "Idle"));
    EXPECT_TRUE(shows(dumps.at(first), 61, 2, " Stillness"));
    EXPECT_TRUE(shows(dumps.at(first), 38, 3, "100"));
    // The clock runs down during the round.
    EXPECT_GE(first_showing(dumps, 38, 3, "050"), 0);
    // Each round ends on the clock, with the message on row 16.
    const int time_up = first_showing(dumps, centred("Time is up."), 16, "Time is up.");
    EXPECT_GT(time_up, first);
    const int second = first_showing(dumps, centred("2nd round"), 16, "2nd round");
    EXPECT_GT(second, time_up);
    // After the second round: 2-2, match point for both, on row 14.
    const int point = first_showing(dumps, centred("Match point for both the player."), 14,
                                    "Match point for both the player.");
    EXPECT_GT(point, second);
    const int third = first_showing(dumps, centred("3rd round"), 16, "3rd round");
    EXPECT_GT(third, point);
    const int limit = first_showing(dumps, centred("Too many rounds."), 6, "Too many rounds.");
    EXPECT_GT(limit, third);
    EXPECT_EQ(ctx->match.round_result, round_max_round);
    EXPECT_EQ(ctx->match.even_rounds, 3);
    EXPECT_EQ(ctx->match.score[0], 2);
    EXPECT_EQ(ctx->match.score[1], 2);

    // Before any round ends, three empty marks a side: the left from column 5, the right
    // mirrored.
    const Image image = read_png(marks);
    ASSERT_EQ(image.width, 640);
    const uint32_t empty = shown_colour(*ctx, 4), picture = shown_colour(*ctx, 6);
    EXPECT_EQ(image.at(6, 60), empty);        // 3 marks: x0 = 5, 108, 211; x1 = 104, 207, 311
    EXPECT_EQ(image.at(103, 60), empty);
    EXPECT_EQ(image.at(104, 60), picture);
    EXPECT_EQ(image.at(109, 60), empty);
    EXPECT_EQ(image.at(310, 60), empty);
    EXPECT_EQ(image.at(311, 60), picture);
    EXPECT_EQ(image.at(634, 60), empty);
    EXPECT_EQ(image.at(536, 60), picture);    // 640 - 104
}

// With deuce on, a time-out at 2-2 (max_score 3) counts as a deuce: "Deuce." then "Deuce 2."
TEST(MatchScreen, DeuceMessagesOnRowFourteen) {
    ScriptedMatch run;
    auto ctx = test::fresh_match();
    plain_field(*ctx);
    ctx->settings.max_score = 3;
    ctx->settings.deuce = 1;
    ctx->settings.max_round = 4;
    ctx->settings.replay_case = 2;
    ctx->settings.play_mode = PlayMode::confrontation;
    load_program(*ctx, 0, run.write_program("right.kdl", kIdle));
    load_program(*ctx, 1, run.write_program("left.kdl", kIdle));
    run.dumps(8, 9000);
    test::run_script(*ctx, run.script());
    play_match(*ctx);
    const auto dumps = run.read_dumps();
    const int deuce = first_showing(dumps, centred("Deuce."), 14, "Deuce.");
    const int deuce2 = first_showing(dumps, centred("Deuce 2."), 14, "Deuce 2.");
    EXPECT_GT(deuce, 0);
    EXPECT_GT(deuce2, deuce);
    EXPECT_EQ(ctx->match.deuce_count, 3);
}

// max_score 1: one mark a side spanning 306 columns.
TEST(MatchScreen, OnePointMarksSpanTheHalfField) {
    ScriptedMatch run;
    auto ctx = test::fresh_match();
    plain_field(*ctx);
    ctx->settings.max_score = 1;
    ctx->settings.max_round = 1;
    ctx->settings.replay_case = 2;
    ctx->settings.play_mode = PlayMode::confrontation;
    load_program(*ctx, 0, run.write_program("right.kdl", kIdle));
    load_program(*ctx, 1, run.write_program("left.kdl", kIdle));
    const std::string marks = run.snapshot_at(20, "marks.png");
    run.at(3000, "wait 1");
    test::run_script(*ctx, run.script());
    play_match(*ctx);
    const Image image = read_png(marks);
    ASSERT_EQ(image.width, 640);
    const uint32_t empty = shown_colour(*ctx, 4), picture = shown_colour(*ctx, 6);
    EXPECT_EQ(image.at(6, 60), empty);
    EXPECT_EQ(image.at(310, 60), empty);
    EXPECT_EQ(image.at(311, 60), picture);
    EXPECT_EQ(image.at(330, 60), empty);
    EXPECT_EQ(image.at(634, 60), empty);
    EXPECT_EQ(image.at(635, 60), picture);
}

// --- A human ------------------------------------------------------------------------------------

// The human on the right: the announcement waits for a key, the count-down shows 3, 2, 1
// discs, f5 pauses until a key, INS and DEL switch fast mode, CAPS and KANA leave trails.
TEST(MatchScreen, HumanCountDownPauseFastModeAndTrails) {
    ScriptedMatch run;
    auto ctx = test::fresh_match();
    plain_field(*ctx);
    ctx->settings.max_score = 1;
    ctx->settings.max_round = 2;
    ctx->settings.replay_case = 2;
    ctx->settings.play_mode = PlayMode::confrontation;
    ctx->players[0] = PlayerInfo{"*Human*", "", "", true};
    ctx->programs.slot[0].human = true;
    ctx->players[1] = PlayerInfo{"Idle", "tests", "IDLE"};
    load_program(*ctx, 1, run.write_program("left.kdl", kIdle));
    run.dumps(4, 2400);
    run.at(40, "tap SPACE");                  // ends the announcement's wait
    run.at(600, "press F5");                  // pause ...
    run.at(610, "release F5");
    run.at(700, "tap RETURN");                // ... until a key
    // Fast mode runs the rest of the round without waiting, so no retrace passes until the
    // round has ended; DEL comes during the second round's count-down and acts on its first tick.
    run.at(800, "press INS");
    run.at(804, "release INS");
    run.at(900, "tap SPACE");                 // the second announcement
    run.at(1000, "press DEL");
    run.at(1200, "release DEL");
    run.at(1300, "tap CAPS");
    run.at(1300, "tap KANA");
    run.at(1300, "press KP4");                // the human runs left, leaving a trail
    run.at(1700, "release KP4");
    const std::string trails = run.snapshot_at(1800, "trails.png");
    run.at(1900, "tap CAPS");
    run.at(1900, "tap KANA");
    run.at(2400, "tap ESC");                  // suspends the second round
    test::run_script(*ctx, run.script());
    play_match(*ctx);
    const auto dumps = run.read_dumps();

    // The count-down after the announcement: discs in block graphics on rows 7..12.
    auto discs_at = [&](int r) {
        const std::string block = "\u2588";
        const std::string& line = dumps.at(r)[8];  // row 9
        int runs = 0;
        bool in_run = false;
        for (size_t i = 0; i < line.size();) {
            const bool is_block = line.compare(i, block.size(), block) == 0;
            if (is_block && !in_run) ++runs;
            in_run = is_block;
            i += is_block ? block.size() : 1;
        }
        return runs;
    };
    std::vector<int> sequence;
    for (const auto& [r, lines] : dumps) {
        const int n = discs_at(r);
        if (n > 0 && (sequence.empty() || sequence.back() != n)) sequence.push_back(n);
    }
    EXPECT_EQ(sequence, (std::vector<int>{3, 2, 1, 3, 2, 1})) << "one count-down a round";

    const int pause = first_showing(dumps, centred("Pause"), 16, "Pause");
    EXPECT_GE(pause, 600);
    EXPECT_LT(pause, 700);
    EXPECT_FALSE(shows(dumps.at(760), centred("Pause"), 16, "Pause")) << "resumed";
    const int fast_on = first_showing(dumps, 3, 1, "Fast mode : on", false);
    const int fast_off = first_showing(dumps, 3, 1, "Fast mode : off", false);
    EXPECT_GE(fast_on, 800);
    EXPECT_GT(fast_off, 1000);
    EXPECT_EQ(ctx->match.total_rounds, 1);
    EXPECT_EQ(ctx->settings.fast_mode, 0);
    EXPECT_EQ(ctx->match.round_result, round_suspended);

    // Trails: the human's colour covers far more than its one 32 x 32 sprite.
    const Image image = read_png(trails);
    ASSERT_EQ(image.width, 640);
    const uint32_t human = shown_colour(*ctx, 2);
    int covered = 0;
    for (int y = 66; y < 400; ++y)
        for (int x = 0; x < 640; ++x) covered += image.at(x, y) == human;
    EXPECT_GT(covered, 3 * 32 * 32);
}

}  // namespace
}  // namespace k2
