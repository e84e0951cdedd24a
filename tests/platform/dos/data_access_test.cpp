// Reading KORVEL2.dat: sections, the three loaders, the pictures and their fatal errors, on the
// data file of the build and on damaged copies of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "datafile/asset_readers.hpp"
#include "datafile_offsets.hpp"
#include "kordal/loader.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Reads the whole data file as raw bytes. The tests take expected values from it by section
// offset, and the fixture below damages copies of it.
std::string built_data_file() {
    std::ifstream in(KORVEL2_BUILD_DIR "/KORVEL2.dat", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A context whose program lies in `dir`, so KORVEL2.dat is looked up there.
std::unique_ptr<k2::Context> context_for(const std::string& dir) {
    auto ctx = std::make_unique<k2::Context>();
    // Only the directory part of this path matters to the lookups; the scratch directories hold no
    // file named korvel2.
    ctx->files = k2::make_host_files("", "/", dir + "/korvel2");
    return ctx;
}

// Runs an operation that must end through fatal_error; returns what it wrote.
std::string fatal_message(const std::function<void()>& operation) {
    testing::internal::CaptureStderr();
    // The fatal error arrives here as a ProgramExit exception, so one test can check several
    // errors in a row. Both ways out fetch the captured text, because a new capture cannot start
    // while one is still active.
    try {
        operation();
    } catch (const k2::ProgramExit& ending) {
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ending.code, 2);
        return text;
    }
    testing::internal::GetCapturedStderr();
    ADD_FAILURE() << "no fatal error";
    return "";
}

// A copy of the built data file in a directory of its own, changed by the test.
class DataFileCopy : public ::testing::Test {
protected:
    // Runs before each test, so damage done by one test does not reach the next.
    void SetUp() override { bytes = built_data_file(); }
    // The default name is in upper case while the program asks for KORVEL2.dat, so the tests that
    // use it also rely on the lookup ignoring case. The temporary stream closes at the end of the
    // statement, so the bytes are on disk before a loader opens the file.
    void write(const std::string& name = "KORVEL2.DAT") {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    // Must stay declared before `dir`: members are initialized in the order of declaration, and
    // `dir` takes its value from this one.
    k2test::ScratchDir scratch;
    const std::string dir = scratch.path();
    std::string bytes;
};

TEST(DataAccess, GetDirIsTheProgramsDirectoryInDosFormWithAFinalBackslash) {
    auto ctx = context_for("/usr/./lib/../bin");
    // The "." is dropped and ".." cancels lib, which leaves /usr/bin; with drive A rooted at "/"
    // that becomes A:\USR\BIN\.
    EXPECT_EQ(k2::get_dir(ctx->files), "A:\\USR\\BIN\\");
}

TEST(DataAccess, OpenSectionSeeksToTheContentJustPastItsMarker) {
    auto ctx = context_for(KORVEL2_BUILD_DIR);
    // A raw marker offset is passed here instead of a Section, so the stream stands at the marker,
    // not past it. The marker is 28 bytes long, 24 of text and a CR LF on each side, and the
    // section's content follows at once.
    const k2::FileStream pal = k2::open_section(ctx->files, k2::kMarkerOffsets[int(k2::Section::pal)], "rb");
    char marker[29] = {};
    ASSERT_EQ(std::fread(marker, 1, 28, pal.get()), 28u);
    EXPECT_STREQ(marker, "\r\nbeginning of KORVEL2.PAL\r\n");
    char first[13] = {};
    ASSERT_EQ(std::fread(first, 1, 12, pal.get()), 12u);
    EXPECT_STREQ(first, "  0  0  0  0");
}

TEST_F(DataFileCopy, TheDataFileIsFoundWithoutRegardToCase) {
    write("korvel2.dat");
    auto ctx = context_for(dir);
    EXPECT_TRUE(k2::open_section(ctx->files, k2::Section::usg, "rt"));
}

TEST_F(DataFileCopy, AMissingDataFileCannotBeOpened) {
    auto ctx = context_for(dir);
    const std::string text = fatal_message([&] { k2::open_section(ctx->files, 0u, "rb"); });
    EXPECT_NE(text.find("KORVEL2.dat>"), std::string::npos) << text;
    EXPECT_NE(text.find("*** <A:\\"), std::string::npos) << text;
    // The two messages differ in form: open_section names the file with its full DOS path, while
    // load_g_data puts the bare name between the brackets.
    EXPECT_NE(fatal_message([&] { k2::load_g_data(ctx->machine, ctx->files, k2::section_offset(k2::Section::ttl)); }).find("<KORVEL2.dat>"),
              std::string::npos);
}

TEST(DataAccess, PatternsOfEachGraphModeAreTheirSectionsWordsAndStayInsideTheirMasks) {
    const std::string file = built_data_file();
    // Both spellings of the colour mode, 'c' and 'C', read the c32 section; 'm' and 'n' read m32.
    for (const auto& [mode, section] : {std::pair{int16_t('c'), k2::Section::c32}, std::pair{int16_t('C'), k2::Section::c32},
                                        std::pair{int16_t('m'), k2::Section::m32}, std::pair{int16_t('n'), k2::Section::m32}}) {
        auto ctx = context_for(KORVEL2_BUILD_DIR);
        ctx->settings.graph_mode = mode;
        k2::load_patterns(ctx->files, ctx->data, colour_graphics(ctx->settings));
        const uint32_t at = k2::section_offset(section);
        // Words are stored high byte first: bytes 12h 34h make 1234h. The last word, 959,
        // therefore starts at byte 2 * 959 = 1918, and the section holds 1920 bytes.
        EXPECT_EQ(ctx->data.pattern_words[0], uint16_t(uint8_t(file[at]) << 8 | uint8_t(file[at + 1])));
        EXPECT_EQ(ctx->data.pattern_words[959], uint16_t(uint8_t(file[at + 1918]) << 8 | uint8_t(file[at + 1919])));
        for (int body = 0; body < 3; ++body) {
            const k2::Sprite& sprite = k2::pattern(ctx->data, body);
            // A body takes 640 bytes, room for a mask of 128 and four planes of 128, so body 2
            // starts at byte 1280.
            EXPECT_EQ(sprite.mask[0], uint8_t(file[at + body * 640]));
            // No plane may have a bit set where the mask has none: plane byte 0Fh under mask 0Eh
            // would leave 01h and fail.
            for (int p = 0; p < 4; ++p)
                for (int i = 0; i < 128; ++i) ASSERT_EQ(sprite.planes[p][i] & ~sprite.mask[i], 0) << body << p << i;
        }
    }
}

TEST_F(DataFileCopy, APatternSectionCutShortIsDamaged) {
    // Leaves c32 with 1000 of its 1920 bytes. The second check below also needs m32 to lie beyond
    // the cut, so the order of the sections in the file matters here.
    bytes.resize(k2::section_offset(k2::Section::c32) + 1000);
    write();
    auto ctx = context_for(dir);
    EXPECT_NE(fatal_message([&] { k2::load_patterns(ctx->files, ctx->data, colour_graphics(ctx->settings)); }).find("<KORVEL2.dat / c32> "), std::string::npos);
    // The first check relied on the default mode of a new context being a colour one; this
    // switches the same context to the other section.
    ctx->settings.graph_mode = 'm';
    EXPECT_NE(fatal_message([&] { k2::load_patterns(ctx->files, ctx->data, colour_graphics(ctx->settings)); }).find("<KORVEL2.dat / m32> "), std::string::npos);
}

TEST(DataAccess, FontDefinesTheGameFontsUserCharactersInOrder) {
    auto ctx = context_for(KORVEL2_BUILD_DIR);
    k2::load_font(ctx->machine, ctx->files);
    const std::string file = built_data_file();
    const uint32_t at = k2::section_offset(k2::Section::fnt);
    for (int i : {0, 59, 63, 95, 110}) {
        const k2::CharPattern* glyph = k2::user_char(ctx->machine, k2::game_font_slot_code(i));
        ASSERT_NE(glyph, nullptr);
        // Glyphs are 32 bytes each in slot order, so glyph 59 starts 1888 bytes into the section.
        EXPECT_EQ(std::string(glyph->begin(), glyph->end()), file.substr(at + i * 32, 32)) << i;
    }
    // The yen sign (5Ch) and the backslash (80h) are different glyphs.
    EXPECT_NE(*k2::user_char(ctx->machine, k2::game_font_slot_code(59)), *k2::user_char(ctx->machine, k2::game_font_slot_code(95)));
}

TEST(DataAccess, PaletteFillsTheTableFromThePaletteSection) {
    auto ctx = context_for(KORVEL2_BUILD_DIR);
    k2::load_palette(ctx->machine, ctx->files);
    // The expected levels come from the source text, not from the data file, so the test covers
    // the builder's side as well as the loader's.
    const auto levels = k2::build::parse_palette_levels(KORVEL2_SOURCE_DIR "/assets/palette.txt");
    for (int i = 0; i < 16; ++i) {
        const k2::RgbEntry& e = ctx->machine.palette_table[i];
        EXPECT_EQ((std::array<uint8_t, 3>{e.red, e.green, e.blue}), levels[i]) << i;
    }
}

TEST_F(DataFileCopy, PaletteLinesThatAreNotFourNumbersAreDamaged) {
    const uint32_t pal = k2::section_offset(k2::Section::pal);
    for (const char* line : {"  3  1  2    ", "  3 16  2  1", " 99  1  2  3"}) {
        // Starts again from the undamaged file, so each round has a single bad line.
        bytes = built_data_file();
        // Each palette line takes 14 bytes, 12 of them numbers, so this overwrites the fourth
        // line. Exactly 12 characters go in, which keeps the line's end and the later lines in
        // place; the first sample is 13 long and loses its last blank.
        bytes.replace(pal + 3 * 14, 12, std::string(line).substr(0, 12));
        write();
        auto ctx = context_for(dir);
        EXPECT_NE(fatal_message([&] { k2::load_palette(ctx->machine, ctx->files); }).find("<KORVEL2.dat / pal> "), std::string::npos) << line;
    }
}

TEST(DataAccess, PicturesArePaintedIntoTheDrawPage) {
    auto ctx = context_for(KORVEL2_BUILD_DIR);
    // Page 1 shows that the painting follows draw_page; with page 0 a fixed target would pass
    // unnoticed.
    ctx->machine.draw_page = 1;
    k2::load_g_data(ctx->machine, ctx->files, k2::section_offset(k2::Section::gh2));
    const k2::PicturePlanes asset = k2::build::read_picture_png(KORVEL2_SOURCE_DIR "/assets/pictures/field_gh2.png");
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(std::equal(asset[p].begin(), asset[p].end(), ctx->machine.pages[1][p].begin())) << p;
    EXPECT_EQ(ctx->machine.pages[0][0][1000], 0) << "page 0 untouched";
}

TEST_F(DataFileCopy, APictureTheTitleProgramRefusesIsAnInternalFault) {
    bytes[k2::section_offset(k2::Section::ge1)] = '\x80';
    write();
    auto ctx = context_for(dir);
    // A refused picture is reported under the function's name, unlike damaged patterns and
    // palettes, which are reported under their section's name.
    EXPECT_NE(fatal_message([&] { k2::load_g_data(ctx->machine, ctx->files, k2::section_offset(k2::Section::ge1)); }).find("(load_g_data)"),
              std::string::npos);
}

TEST(DataAccess, ShowBackgroundByBackGround) {
    auto ctx = context_for(KORVEL2_BUILD_DIR);
    const k2::PicturePlanes gn0 = k2::build::read_picture_png(KORVEL2_SOURCE_DIR "/assets/pictures/field_gn0.png");
    struct Case {
        int16_t back_ground;
        bool picture;
    };
    for (const Case c : {Case{0, false}, Case{2, true}, Case{4, false}, Case{7, false}}) {
        // The fill value tells "left alone" from "cleared": setting 0 turns 5Ah into 00h, setting
        // 2 paints the picture over it, and 4 and 7 leave 5Ah standing. The page and the flag are
        // reset each round because all cases share one context.
        for (auto& plane : ctx->machine.pages[0]) plane.fill(0x5A);
        ctx->machine.picture_drawn = false;
        ctx->settings.back_ground = c.back_ground;
        k2::show_background(ctx->machine, ctx->files, ctx->settings.back_ground);
        EXPECT_EQ(ctx->machine.picture_drawn, c.picture) << c.back_ground;
        const uint8_t expected = c.back_ground == 0 ? 0x00 : c.back_ground == 2 ? gn0[0][20000] : 0x5A;
        EXPECT_EQ(ctx->machine.pages[0][0][20000], expected) << c.back_ground;
    }
}

}  // namespace

namespace {

// Every stored opponent loads to the same text as its source file: the builder's scrambling and
// the loader's descrambling agree, and the header lines stay plain.
TEST(CampaignBlocks, EachOpponentLoadsFromTheDataFileAsFromItsSource) {
    auto ctx = context_for(KORVEL2_BUILD_DIR);
    for (int i = 0; i < k2::kOpponentCount; ++i) {
        const std::vector<uint8_t> block = k2::read_campaign_block(ctx->files, i);
        ASSERT_FALSE(block.empty());
        // 1Ah is the DOS end-of-text character, expected as the last byte of each block.
        EXPECT_EQ(block.back(), 0x1A) << i;
        const std::string head(block.begin(), block.begin() + 9);
        EXPECT_EQ(head, ";player =") << i;

        k2::load_program(*ctx, 1, std::span<const uint8_t>(block));
        // A copy is needed, because the load from the source file below goes into the same slot.
        std::vector<uint8_t> stored = ctx->programs.slot[1].text;
        const std::string source = KORVEL2_SOURCE_DIR "/assets/opponents/" + std::string(k2::kOpponentNames[i]) + ".kdl";
        k2::load_program(*ctx, 1, source);
        std::vector<uint8_t> plain = ctx->programs.slot[1].text;
        // A built-in program's string literals come back in lower case.
        for (uint8_t& b : plain)
            if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
        // Both sides are folded alike, so the comparison ignores the case of letters and nothing
        // else.
        for (uint8_t& b : stored)
            if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
        EXPECT_EQ(stored, plain) << k2::kOpponentNames[i];
    }
    // Index 30 is past the last opponent and must end in a fatal error that names the function.
    EXPECT_NE(fatal_message([&] { k2::read_campaign_block(ctx->files, 30); }).find("(read_campaign_block)"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DataFileCopy, FilesOfTheProgramDirectoryOpenWithoutRegardToCase) {
    std::ofstream(dir + "/Korvel2.Cfg") << "fast_mode = on\n";
    auto ctx = context_for(dir);
    EXPECT_TRUE(k2::open_in_program_dir(ctx->files, "KORVEL2.CFG", "rt"));
    // A missing file gives an empty stream here and the program goes on, whereas open_section
    // treats a missing data file as fatal.
    EXPECT_FALSE(k2::open_in_program_dir(ctx->files, "KORVEL2.SCR", "rt"));
}

TEST(DataAccess, PaintingAPictureLeavesTheRetraceHandlerAsItFoundIt) {
    // Both starting states are tried, since painting must neither leave a handler behind nor
    // remove one that was there.
    for (const bool installed : {true, false}) {
        auto ctx = context_for(KORVEL2_BUILD_DIR);
        if (installed) k2::install_retrace_handler(ctx->machine);
        k2::load_g_data(ctx->machine, ctx->files, k2::section_offset(k2::Section::set));
        EXPECT_EQ(ctx->machine.handler_installed.load(), installed);
    }
}

}  // namespace
