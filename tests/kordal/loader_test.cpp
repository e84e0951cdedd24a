#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/scramble.hpp"
#include "kordal/loader.hpp"
#include "tests/kordal/kordal_fixture.hpp"

namespace {

using kordal_test::KordalTest;
using k2::KordalMessage;

// The span only points into the string, so the string must outlive it; the explicit size lets NUL
// bytes through.
std::span<const uint8_t> bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

struct MeasureCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string source;
    int16_t weight;
};

class Measure : public testing::TestWithParam<MeasureCase> {};

TEST_P(Measure, CountsTheLoadedBytesPlusSix) { EXPECT_EQ(k2::measure_program(bytes(GetParam().source)), GetParam().weight); }

// The weights of the lines add up to the measure of every source that loads.
TEST_P(Measure, LineByLineAddsUpToTheMeasure) {
    if (GetParam().weight < 0) return;
    int32_t sum = 0;
    for (int32_t w : k2::measure_lines(bytes(GetParam().source))) sum += w;
    EXPECT_EQ(sum + k2::kMeasureExtra, GetParam().weight);
}

TEST(MeasureLines, GivesEachLineWhatItsSignificantBytesWeigh) {
    // A comment and a blank line weigh nothing; a "{" weighs its slot; a comment ends its line.
    EXPECT_EQ(k2::measure_lines(bytes(";player = A\n(x0<0)[{ di=5 }]\n\nx1=1 ; note\n@")),
              (std::vector<int32_t>{0, 16, 0, 4, 1}));
    EXPECT_EQ(k2::measure_lines(bytes("")), std::vector<int32_t>{});
    EXPECT_EQ(k2::measure_lines(bytes("@\n\n; only comments after")), std::vector<int32_t>{1});
}

// The six extra bytes show in the empty source, which weighs 6. A "{" counts three, itself and a
// two-byte slot, so "{ }" with its blanks gives 3+1+6=10. "mx=1;di=5" keeps four bytes, and "@"
// makes it 4+1+6=11. The lead-byte case has six bytes, one of them a brace counted as three:
// 5+3+6=14. The NUL case passes its length, since a plain literal would be cut off at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Sources, Measure,
    testing::Values(MeasureCase{"only_at", "@", 7}, MeasureCase{"empty", "", 6},
                    MeasureCase{"block_with_blanks", "{ \r\n }", 10},
                    MeasureCase{"comment_to_line_end", "mx=1;di=5\n@", 11},
                    MeasureCase{"slash_comment", "mx=1// di=5\n@", 11},
                    MeasureCase{"single_slash_counts", "(4/2)@", 12},
                    MeasureCase{"slash_at_the_end_is_dropped", "@/", 7},
                    MeasureCase{"stops_at_1a", "@\x1a" "mx=1", 7},
                    MeasureCase{"stops_at_ff", "@\xff" "mx=1", 7},
                    MeasureCase{"stops_at_nul", std::string("@\0mx=1", 6), 7},
                    MeasureCase{"lead_byte_brace_still_counts_three", "?\"\x83{\"@", 14},
                    MeasureCase{"largest", std::string(30001, '1'), 30007},
                    MeasureCase{"one_byte_too_many", std::string(30002, '1'), -1},
                    // A comment swallows 511 bytes; the rest of a longer line is program text.
                    MeasureCase{"long_comment_line", ";" + std::string(511, 'a') + "bc\n@", 9}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Slot 1 is the default player of load(). The result is a copy, so a text can be kept and compared
// after the slot is loaded again.
std::vector<uint8_t> loaded(k2::Context& ctx) { return ctx.programs.slot[1].text; }

std::vector<uint8_t> v(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

TEST_F(KordalTest, LoadedTextHasSlotsTokensConstantsAndTheMeasuredSize) {
    struct Case {
        std::string source;
        std::vector<uint8_t> text;
    };
    // In the last case the measure still counts three bytes for the brace while the loader writes
    // one. The two bytes left over stay zero, which is why eight zeros follow the "@" and not six.
    const std::vector<Case> cases = {
        {"@", v({'@', 0, 0, 0, 0, 0, 0})},
        // "{" and its slot: the distance from the brace to the byte after "}", high byte first.
        {"(1)[{ }]@", v({'(', '1', ')', '[', '{', 0, 4, '}', ']', '@', 0, 0, 0, 0, 0, 0})},
        // System variables become a token and a space, constants a capital and their second letter.
        {"MX=pi@", v({0xB1, ' ', '=', 'G', 'i', '@', 0, 0, 0, 0, 0, 0})},
        {"vs=x0@", v({0xCC, ' ', '=', 'x', '0', '@', 0, 0, 0, 0, 0, 0})},
        // Names are found wherever their letters stand: "epi" is ep and i.
        {"epi", v({0xC3, ' ', 'i', 0, 0, 0, 0, 0, 0})},
        // String literals keep their case and bytes; blanks are dropped everywhere.
        {"?\"Mx a\"@", v({'?', '"', 'M', 'x', 'a', '"', '@', 0, 0, 0, 0, 0, 0})},
        // A brace after a Shift-JIS lead byte is half of a character: no slot.
        {"?\"\x83{\"@", v({'?', '"', 0x83, '{', '"', '@', 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        load(c.source);
        EXPECT_EQ(loaded(ctx()), c.text) << c.source;
        // Ties the two functions together: the text takes up exactly the size measured beforehand.
        EXPECT_EQ(static_cast<int>(loaded(ctx()).size()), k2::measure_program(bytes(c.source))) << c.source;
    }
}

TEST_F(KordalTest, UpperAndLowerCaseLoadAlike) {
    load("MX=1@");
    const auto upper = loaded(ctx());
    load("mx=1@");
    EXPECT_EQ(loaded(ctx()), upper);
}

TEST_F(KordalTest, NestedBlocksLinkToTheirOwnClosingBrace) {
    load("[{[{}]}{}]@");
    // The outer first block's "{" at 1 closes at 10, the inner one's at 5 closes at 8, the
    // second block's at 11 closes at 14.
    const auto t = loaded(ctx());
    EXPECT_EQ(t[1], '{');
    // The link is relative to its own brace: 1+10=11 is the byte after the "}" at 10, which is
    // also where the second block starts.
    EXPECT_EQ(t[2] * 256 + t[3], 10);
    EXPECT_EQ(t[5], '{');
    EXPECT_EQ(t[6] * 256 + t[7], 4);
    EXPECT_EQ(t[11], '{');
    EXPECT_EQ(t[12] * 256 + t[13], 4);
}

TEST_F(KordalTest, BracesInsideStringLiteralsAreNotMatched) {
    load("?\"}\"[{?\"{\"}]@");
    const auto t = loaded(ctx());
    EXPECT_EQ(t[5], '{');
    // The literal's brace at 10 still gets a slot at 11 and 12 but takes no part in the matching,
    // so the block's "}" is at 14 and 5+10=15.
    EXPECT_EQ(t[6] * 256 + t[7], 10);  // "{" slot ?"{ slot " "}" -> the byte after "}"
}

// Depth 2 gives "(0)[{[{}]}]@". Source length stays tiny, so only the depth can make it fail.
std::string nested(int depth) {
    std::string s = "(0)";
    for (int i = 0; i < depth; ++i) s += "[{";
    for (int i = 0; i < depth; ++i) s += "}]";
    return s + "@";
}

TEST_F(KordalTest, ThirtyEightNestedBlocksLoadAndThirtyNineDoNot) {
    load(nested(38));
    const auto e = failure_of(nested(39));
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.message, KordalMessage::nest_too_deep);
}

TEST_F(KordalTest, LoadErrorsAreReportedAtTheirPlace) {
    struct Case {
        std::string source;
        KordalMessage message;
        int line;
    };
    const std::vector<Case> cases = {
        {"mx=1\n[{\nmx=2\n@", KordalMessage::unmatched_brace, 2},
        // ";" inside a literal still starts a comment, so the literal runs on and never ends.
        {"?\"a;b\"\n@", KordalMessage::unmatched_quote, 1},
        // A backslash before the closing quote keeps the literal open for the loader.
        {"x0=1\n?\"ab\\\"\n@", KordalMessage::unmatched_quote, 2},
    };
    for (const Case& c : cases) {
        const auto e = failure_of(c.source);
        EXPECT_EQ(e.code, 1) << c.source;
        EXPECT_EQ(e.message, c.message) << c.source;
        // The space before the number keeps an expected 2 from matching inside 12.
        EXPECT_NE(e.stderr_text.find(" " + std::to_string(c.line) + " : " + kordal_test::message_utf8(c.message)), std::string::npos)
            << c.source << "\n" << e.stderr_text;
    }
}

TEST_F(KordalTest, QuoteClosedLaterAfterACommentLoads) {
    // The literal opened on line 1 closes at the quote of line 2.
    load("?\"a;b\n\"@");
    // An unmatched quote would have thrown out of load(), so arriving here is the main check.
    EXPECT_EQ(loaded(ctx())[0], '?');
}

TEST_F(KordalTest, MissingFileAndTooLargeProgramAreFatal) {
    // The file is never written, and the scratch directory belongs to this test, so the path
    // cannot exist.
    const std::string path = (dir_ / "none.kdl").string();
    auto e = ending_of([&] { k2::load_program(ctx(), 0, path); });
    // Failures to get a program loaded at all end with code 2; errors in the language end with 1.
    EXPECT_EQ(e.code, 2);
    EXPECT_NE(e.stderr_text.find("*** <" + path + "> が見つかりません。 *** "), std::string::npos) << e.stderr_text;
    // The slot keeps the name even though the file could not be opened.
    EXPECT_EQ(ctx().programs.slot[0].file_name, path);

    // One byte above the largest size that measure_program accepts.
    e = ending_of([&] { load(std::string(30002, '1')); });
    EXPECT_EQ(e.code, 2);
    EXPECT_NE(e.stderr_text.find("*** メモリが足りません。 *** "), std::string::npos) << e.stderr_text;
}

TEST_F(KordalTest, LoadingClearsTheVariables) {
    run("x0=5 w20=7 @");
    EXPECT_EQ(x(0), 5);
    EXPECT_EQ(x(80), 7);
    // Loaded but not run, so the zeros below come from the load itself. Index 80 is the last word,
    // reached as w20.
    load("@");
    EXPECT_EQ(x(0), 0);
    EXPECT_EQ(x(80), 0);
}

TEST_F(KordalTest, FreeProgramsReleasesTheTexts) {
    load("@", 0);
    load("@", 1);
    k2::free_programs(ctx());
    EXPECT_TRUE(ctx().programs.slot[0].text.empty());
    EXPECT_TRUE(ctx().programs.slot[1].text.empty());
}

TEST_F(KordalTest, BuiltInProgramIsDescrambledAndHasNoFileName) {
    const std::string plain = ";player = Tester\n;composer = Us\nMX=(x0+1)[{?\"hi\\n\"}]x0+=1@";
    // The bytes after the scrambled text must not be loaded: the reader has to stop at the NUL or
    // the 0x1A. The length 9 is needed because the literal begins with a NUL.
    const std::string block = k2::scramble_text(plain) + std::string("\0\x1a" "garbage", 9);
    load("@");  // a file load first: its name must not stay with the built-in program
    k2::load_program(ctx(), 1, bytes(block));
    EXPECT_FALSE(ctx().programs.slot[1].file_name);

    // Loading the plain source into the same slot gives the reference text for the comparison.
    load(plain);
    const auto from_file = loaded(ctx());
    k2::load_program(ctx(), 1, bytes(block));
    EXPECT_EQ(loaded(ctx()), from_file);
}

TEST(Scramble, KeepsLengthLineStructureAndTheReadersMarks) {
    const std::string plain = ";player = A\n{}?\"\\;/ x0=1\n\x83\x84";
    const std::string stored = k2::scramble_text(plain);
    ASSERT_EQ(stored.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        const char c = plain[i];
        // These bytes must survive scrambling unchanged. Other bytes are not checked one by one;
        // the last check only asks that "x0=1" as a whole comes out different.
        const bool kept = std::string("{}?\"\\;/ \n\x83\x84").find(c) != std::string::npos;
        if (kept) {
            EXPECT_EQ(stored[i], c) << i;
        }
    }
    EXPECT_NE(stored.substr(plain.find("x0=1"), 4), "x0=1");
}

struct HeaderCase {
    std::string line;
    std::string key;
    std::string name;
};

class HeaderField : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderField, TakesAtMostTenBytesOfTheName) {
    EXPECT_EQ(k2::read_header_field(GetParam().line, GetParam().key), GetParam().name) << GetParam().line;
}

// The twelve letters of "Abcdefghijkl" are cut to the first ten. Text between the key and the "="
// is passed over, so "player name = X" gives X. Blanks around a name go, but the one inside "a b"
// stays. A line without a comment mark or without "=" yields "*unknown*", as does an empty name.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderField,
    testing::Values(HeaderCase{";Player=Tester\n", "player", "Tester"},
                    HeaderCase{";  composer =   \n", "composer", "*unknown*"},
                    HeaderCase{";player = Abcdefghijkl\n", "player", "Abcdefghij"},
                    HeaderCase{";player name = X\n", "player", "X"},
                    HeaderCase{"\t// player = Slash \r\n", "player", "Slash"},
                    HeaderCase{";player = a b \n", "player", "a b"},
                    HeaderCase{";composer = X\n", "player", "*unknown*"},
                    HeaderCase{"player = X\n", "player", "*unknown*"},
                    HeaderCase{";player X\n", "player", "*unknown*"},
                    HeaderCase{";player = \x83\x41\x83\x42\n", "player", "*unknown*"}));

}  // namespace
