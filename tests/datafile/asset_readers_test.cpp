// The builder's checks of the asset sources: each broken source is refused with a message that
// names the file and the fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "datafile/asset_readers.hpp"
#include "datafile/opponents.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Each test works in its own scratch directory: write() puts a source there, the reader under test
// opens it by path, and refusal() turns the outcome into text to compare. Only AssetError is
// caught, so any other exception still fails the test.
class BrokenAsset : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a reader opens it. Binary mode keeps line ends and control bytes exactly as the test
        // gave them.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The message of the AssetError the reader throws, or "" when it accepts the source.
    static std::string refusal(const std::function<void()>& read) {
        try {
            read();
        } catch (const k2::build::AssetError& e) {
            return e.what();
        }
        return "";
    }
    // Must stay declared before dir: members are initialised in declaration order, and dir takes
    // its path from scratch.
    k2test::ScratchDir scratch;
    const std::string dir = scratch.path();
};

std::string rows(int n, const std::string& row) {
    std::string out;
    for (int i = 0; i < n; ++i) out += row + "\n";
    return out;
}

// Three sprites of 32 rows, the given row first and 31 blank ones after it, so one row is enough
// to place a digit or a fault.
std::string sprites(const std::string& first_row) {
    std::string art;
    for (const char* name : {"right", "left", "ball"})
        art += std::string("sprite ") + name + "\n" + first_row + "\n" + rows(31, std::string(32, '.'));
    return art;
}

TEST_F(BrokenAsset, SpriteArt) {
    // The row uses each of the sixteen colour digits once and pads with dots to 32 characters.
    EXPECT_EQ(refusal([&] { k2::build::read_sprite_art(write("ok.txt", sprites("0123456789abcdef" + std::string(16, '.')))); }), "");
    const std::string section = k2::build::read_sprite_art(write("ok.txt", sprites("f" + std::string(31, '.'))));
    // A sprite plane is 32 rows of 4 bytes, 128 in all; a mask and four colour planes make 640
    // bytes, and three sprites 1920.
    ASSERT_EQ(section.size(), 1920u);
    EXPECT_EQ(uint8_t(section[0]), 0x80) << "mask";
    // Planes follow the mask, so plane 3 starts after four blocks, at byte 512. Colour f has bit 3
    // set, and the leftmost pixel is the top bit of its byte: 80h.
    EXPECT_EQ(uint8_t(section[128 * 4]), 0x80) << "plane 3 (intensity)";
    struct Case {
        const char* name;
        std::string art;
        const char* fault;
    };
    const Case cases[] = {
        {"short_row.txt", sprites(std::string(31, '.')), "must be 32 characters"},
        {"bad_digit.txt", sprites("g" + std::string(31, '.')), "neither '.' nor a colour digit"},
        {"two.txt", "sprite a\n" + rows(32, std::string(32, '.')), "must hold three sprites"},
        {"rows.txt", "sprite a\n" + rows(20, std::string(32, '.')), "fewer than 32 rows"},
    };
    for (const Case& c : cases) {
        // The case's name is also its file name, so the message can be searched for it.
        const std::string message = refusal([&] { k2::build::read_sprite_art(write(c.name, c.art)); });
        EXPECT_NE(message.find(c.name), std::string::npos) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
}

TEST_F(BrokenAsset, FontArtNeedsAllGlyphsInOrder) {
    std::string font;
    // Codes 21h to 8Fh are 111 glyphs; at 16 rows of two bytes each they give the 3552 bytes
    // expected below.
    for (int code = 0x21; code < 0x90; ++code) {
        char head[16];
        std::snprintf(head, sizeof head, "glyph %02X\n", code);
        // Only the first glyph is solid, so FFh in byte 0 shows that the section starts with it.
        // It touches both side edges, a shape that is not moved right.
        font += head + rows(16, std::string(16, code == 0x21 ? '#' : '.'));
    }
    const std::string section = k2::build::read_font_art(write("font.txt", font));
    ASSERT_EQ(section.size(), 3552u);
    EXPECT_EQ(uint8_t(section[0]), 0xFF);
    std::string skipped = font;
    // Renaming the heading keeps the count at 111, so this source can be refused only for its
    // order.
    skipped.replace(skipped.find("glyph 22"), 8, "glyph 23");
    EXPECT_NE(refusal([&] { k2::build::read_font_art(write("skip.txt", skipped)); }).find("expected the glyph of 22"),
              std::string::npos);
    // Here the order is right and just the last glyph is gone, which leaves 110.
    std::string cut = font.substr(0, font.find("glyph 8F"));
    EXPECT_NE(refusal([&] { k2::build::read_font_art(write("cut.txt", cut)); }).find("111 glyphs"), std::string::npos);
}

TEST(FontArt, TheFirstColumnIsLeftBlank) {
    using Rows = std::array<uint16_t, 16>;
    // Bit 15 of a row is the first column and bit 0 the last. Rows a case does not list are zero.
    struct Case {
        const char* glyph;
        Rows rows, converted;
    };
    // The choice is made for the glyph as a whole: in the first case the row 0002h moves to 0001h
    // along with the others, though it does not touch the first column itself. With both edges in
    // use, even in different rows, a shift would push pixels out, so nothing moves.
    const Case cases[] = {
        {"drawn in the first column: one column right", Rows{0x8000, 0xC000, 0x0002}, Rows{0x4000, 0x6000, 0x0001}},
        {"drawn in the first and the last: a piece that joins stays", Rows{0x8001, 0xFFFF}, Rows{0x8001, 0xFFFF}},
        {"first column blank already: as it is", Rows{0x4002, 0x0004}, Rows{0x4002, 0x0004}},
        {"empty", Rows{}, Rows{}},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::build::keep_first_column_blank(c.rows), c.converted) << c.glyph;

    // The game font as built: every glyph that joins no neighbour leaves its first column blank.
    const std::string section = k2::build::read_font_art(std::string(KORVEL2_SOURCE_DIR) + "/assets/font/game_font.txt");
    for (size_t glyph = 0; glyph < 111; ++glyph) {
        // Gathers the columns used by any of the 16 rows; each row is stored high byte first.
        uint16_t used = 0;
        for (size_t row = 0; row < 16; ++row)
            used |= static_cast<uint16_t>(uint8_t(section[glyph * 32 + row * 2]) << 8 | uint8_t(section[glyph * 32 + row * 2 + 1]));
        // A used first column is accepted only when the last column is used too, the mark of a
        // glyph that joins its neighbours.
        EXPECT_TRUE((used & 0x8000) == 0 || (used & 0x0001) != 0) << "glyph " << std::hex << glyph + 0x21;
    }
}

// The best-players title fills the whole top text row (38 to 40 double-width characters): the
// picture leaves that row black, so the title reads in full.
TEST(Pictures, TheBestPlayersPictureLeavesTheTitleRowClear) {
    const std::vector<uint8_t> indices = k2::build::planes_to_indices(
        k2::build::read_picture_png(std::string(KORVEL2_SOURCE_DIR) + "/assets/pictures/best_players.png"));
    ASSERT_EQ(indices.size(), 640u * 400u);
    // Covers the top 16 pixel lines. The assertion stops at the first coloured pixel instead of
    // reporting thousands.
    for (size_t i = 0; i < 640u * 16u; ++i) ASSERT_EQ(indices[i], 0) << "pixel " << i % 640 << ", " << i / 640;
}

TEST_F(BrokenAsset, PaletteText) {
    std::string good;
    for (int i = 0; i < 16; ++i) good += std::to_string(i) + " " + (i ? "15 8 1" : "0 0 0") + "  # entry\n";
    const std::string section = k2::build::read_palette(write("pal.txt", good));
    // Two lines of 14 bytes: four numbers, each right-aligned to three characters, then CR LF. The
    // comment in the source is dropped.
    EXPECT_EQ(section.substr(0, 28), "  0  0  0  0\r\n  1 15  8  1\r\n");
    struct Case {
        std::string text;
        const char* fault;
    };
    std::string three = good;
    // The search finds entry 3 before entry 13, whose line also contains this text; the same holds
    // for entries 4 and 14 below.
    three.replace(three.find("3 15 8 1"), 8, "3 15 8");
    std::string high = good;
    high.replace(high.find("4 15 8 1"), 8, "4 16 8 1");
    std::string red_zero = good;
    red_zero.replace(0, 7, "0 1 0 0");
    // The last case is cut just before entry 15, so it holds entries 0 to 14, all well formed.
    const Case cases[] = {
        {three, "expected \"index red green blue\""},
        {high, "levels run from 0 to 15"},
        {red_zero, "entry 0 must be black"},
        {good.substr(0, good.find("15 15")), "16 entries"},
    };
    for (const Case& c : cases)
        EXPECT_NE(refusal([&] { k2::build::read_palette(write("bad.txt", c.text)); }).find(c.fault), std::string::npos)
            << c.fault;
}

TEST_F(BrokenAsset, OpponentSources) {
    // Stands in for the text conversion and returns its input, so the results can be compared with
    // the source directly.
    const auto same = [](std::string_view text) { return std::string(text); };
    const std::string head = ";player = tester\n;composer = me\n;full name (Alphabet) = A Tester\n";
    const k2::build::CampaignBlock block = k2::build::read_opponent(write("ok.kdl", head + "di=1 ; a comment\n@\n"), same);
    EXPECT_EQ(block.header_lines[0], ";player = tester");
    // The three header lines are kept apart from the stored program, and each LF has become CR LF.
    EXPECT_EQ(block.stored_text, "di=1 ; a comment\r\n@\r\n");
    struct Case {
        std::string source;
        const char* fault;
    };
    // The header cases break one rule each: length, the equals sign, the order of the fields, the
    // comment mark. The double-byte character is refused here because it stands in a string of the
    // program; the same bytes in a comment are accepted at the end of this test.
    const Case cases[] = {
        {";player = much_too_long\n;composer = me\n;full name = x\n@\n", "longer than 10 bytes"},
        {";player = a\n;composer me\n;full name = x\n@\n", "has no \"=\""},
        {";composer = a\n;player = b\n;full name = x\n@\n", "must give \"player\""},
        {"player = a\n;composer = b\n;full name = x\n@\n", "must be a comment"},
        {head + "?\"\x82\xA0\"@\n", "keeps to ASCII outside its comments"},
        {head + "di=1\x1A@\n", "would end the stored program early"},
        {";player = a\n;composer = b\n", "three header lines"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal([&] { k2::build::read_opponent(write("bad.kdl", c.source), same); });
        EXPECT_NE(message.find("bad.kdl"), std::string::npos) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
    // Shift-JIS in a comment is fine.
    EXPECT_EQ(refusal([&] { k2::build::read_opponent(write("sjis.kdl", head + "@ ; \x82\xA0\n"), same); }), "");
}

TEST_F(BrokenAsset, PicturesMustBe640By400IndexedWithinTheirColours) {
    std::vector<uint8_t> indices(640 * 400, 0);
    indices[5 * 640 + 7] = 9;
    // Every palette entry is black, so the picture can come back intact only if the reader takes
    // the indices and not the colours.
    const std::array<std::array<uint8_t, 3>, 16> grey{};
    const std::string path = dir + "/pic.png";
    k2::build::write_indexed_png(path, indices, grey);
    const k2::PicturePlanes planes = k2::build::read_picture_png(path);
    EXPECT_EQ(k2::build::planes_to_indices(planes), indices);
    // 0107h has bits 0, 1, 2 and 8 set. The background index 0 is within it, index 9 is not, and
    // the message must give that pixel as x, y.
    const std::string refused = refusal([&] { k2::build::read_picture_png(path, 0x0107); });
    EXPECT_NE(refused.find("pixel (7, 5) has colour index 9"), std::string::npos) << refused;
    EXPECT_NE(refusal([&] { k2::build::read_picture_png(write("text.png", "not a picture")); }).find("not a readable PNG"),
              std::string::npos);
}

}  // namespace
