// The 30 campaign opponents as shipped: their header lines, their weights, a full match each
// without a language error, the texts the campaign shows with them, and an easy rank that a
// beginner who follows the advice climbs part of the way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kordal/loader.hpp"
#include "tests/support/file_text.hpp"
#include "tools/league/league_entries.hpp"
#include "tools/league/league_match.hpp"

namespace {

const std::string kDir = std::string(KORVEL2_SOURCE_DIR) + "/assets/opponents/";

using k2test::read_file;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The value after the first "=" of a header line, trimmed, as the campaign reads it.
std::string header_value(const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return {};
    size_t a = eq + 1, b = line.size();
    while (a < b && static_cast<unsigned char>(line[a]) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(line[b - 1]) <= 0x20) --b;
    return line.substr(a, b - a);
}

TEST(Opponents, HeaderLinesNameEveryOpponentWithinTheShownWidths) {
    for (const std::string& name : k2::league::campaign_names()) {
        const std::vector<std::string> lines = lines_of(read_file(kDir + name + ".kdl"));
        ASSERT_GE(lines.size(), 3u) << name;
        // The status panel reads lines 1 and 2 as a user's file; the campaign reads all three.
        const std::string player = k2::read_header_field(lines[0], "player");
        const std::string composer = k2::read_header_field(lines[1], "composer");
        EXPECT_NE(player, "*unknown*") << name;
        EXPECT_NE(composer, "*unknown*") << name;
        EXPECT_EQ(player, header_value(lines[0])) << name << ": the name is cut to 10 bytes";
        EXPECT_EQ(composer, header_value(lines[1])) << name << ": the composer is cut to 10 bytes";
        EXPECT_EQ(lines[2].rfind(";full name", 0), 0u) << name;
        const std::string full = header_value(lines[2]);
        EXPECT_FALSE(full.empty()) << name;
        EXPECT_LE(full.size(), 39u) << name;
    }
}

TEST(Opponents, EveryOpponentWeighsWhatTheStatusPanelCanShow) {
    for (const std::string& name : k2::league::campaign_names()) {
        const std::string source = read_file(kDir + name + ".kdl");
        const int16_t weight = k2::measure_program(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(source.data()), source.size()));
        // -1 is shown as "Too Heavy" and cannot be loaded; 7 is the weight of a program of only "@".
        EXPECT_GT(weight, 7) << name;
    }
}

// Each opponent plays one full match against the next one, in both seats across the list, so
// every program runs from both sides of the field.
TEST(Opponents, EveryOpponentPlaysAFullMatchWithoutALanguageError) {
    const std::vector<std::string> names = k2::league::campaign_names();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& a = names[i];
        const std::string& b = names[(i + 1) % names.size()];
        const bool a_right = i % 2 == 0;
        const std::string right = kDir + (a_right ? a : b) + ".kdl";
        const std::string left = kDir + (a_right ? b : a) + ".kdl";
        const k2::league::MatchResult r = k2::league::play_match_between(right, left, static_cast<uint32_t>(100 + i));
        EXPECT_NE(r.outcome, k2::league::Outcome::failed) << a << " against " << b << ": exit code " << r.exit_code;
        EXPECT_GE(r.rounds, 10) << a << " against " << b << ": a match to 10 points";
    }
}

// The match runner that the test above and the ladder rely on tells a language error from a
// result: a program that divides by zero in its first run fails its match with exit code 1.
TEST(Opponents, ALanguageErrorFailsTheMatchInsteadOfScoring) {
    const std::filesystem::path bad =
        std::filesystem::temp_directory_path() / ("k2_opponents_" + std::to_string(::getpid()) + "_bad.kdl");
    std::ofstream(bad) << ";player = Bad\n;composer = test\nx0=(1/0)@\n";
    testing::internal::CaptureStderr();   // the error report
    const k2::league::MatchResult r = k2::league::play_match_between(kDir + "easy_1.kdl", bad.string(), 1);
    const std::string report = testing::internal::GetCapturedStderr();
    std::filesystem::remove(bad);
    EXPECT_EQ(r.outcome, k2::league::Outcome::failed);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(report.find("Error"), std::string::npos) << report;
}

// A scripted beginner who does what the advice before the easy rank says (stay between the ball
// and the own goal, repel behind the ball, brake at the spot) and reacts as slowly as a person
// plays the easy rank as the campaign does, in the human's seat, until a match is not won: the
// first opponent must be beatable, and the rank must not be cleared by that alone.
TEST(Opponents, ABeginnerWhoFollowsTheAdviceReachesStageTwoToFiveOfTheEasyRank) {
    const std::string beginner = std::string(KORVEL2_SOURCE_DIR) + "/tests/tools/ladder/beginner.kdl";
    const std::vector<std::string> names = k2::league::campaign_names();
    for (uint32_t seed : {1u, 2u, 3u}) {
        int stage = 1;
        while (stage <= 10) {
            const k2::league::MatchResult r = k2::league::play_match_between(
                beginner, kDir + names[static_cast<size_t>(stage - 1)] + ".kdl", seed * 100 + static_cast<uint32_t>(stage));
            ASSERT_NE(r.outcome, k2::league::Outcome::failed) << "stage " << stage;
            if (r.outcome != k2::league::Outcome::right_won) break;
            ++stage;
        }
        EXPECT_GE(stage, 2) << "seed " << seed << ": the beginner lost to the first opponent";
        EXPECT_LE(stage, 5) << "seed " << seed << ": the beginner got past stage 5";
    }
}

// The campaign centres every line of these texts on the 80 columns; profiles are kept to 74.
TEST(Opponents, CampaignTextsHaveTheirShapes) {
    struct Case {
        std::string file;
        size_t min_lines, max_lines, max_bytes;
    };
    std::vector<Case> cases = {
        {"beginners_hint.txt", 6, 6, 80},        // rows 9, 11, 13, 15, 17 and 20
        {"rank_ending_easy.txt", 2, 2, 80},      // rows 11 and 16
        {"rank_ending_normal.txt", 6, 6, 80},    // rows 8 to 18, every second
        {"rank_ending_hard.txt", 7, 7, 80},      // rows 8 to 20, every second
    };
    for (const std::string& name : k2::league::campaign_names()) cases.push_back({name + ".profile.txt", 5, 12, 74});
    for (const Case& c : cases) {
        const std::string text = read_file(kDir + c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        const std::vector<std::string> lines = lines_of(text);
        EXPECT_GE(lines.size(), c.min_lines) << c.file;
        EXPECT_LE(lines.size(), c.max_lines) << c.file;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), c.max_bytes) << c.file << ": " << line;
            EXPECT_FALSE(line.empty()) << c.file << ": an empty line";
            for (unsigned char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << c.file << ": " << line;
        }
    }
}

}  // namespace
