// The built KORVEL2.dat against its layout and the offsets the program is compiled with.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "datafile/asset_readers.hpp"
#include "datafile/layout.hpp"
#include "datafile/picture_codec.hpp"
#include "datafile/sections.hpp"
#include "datafile/title_program.hpp"
#include "datafile_offsets.hpp"

namespace {

// Loads the built data file into one string and holds it against the offsets, sizes and tables
// compiled into the program. The first call reads the file and later calls return the same bytes,
// so the tests share only this read-only string and can run in any order. section_lines cuts a
// text section out of it for the text tests, while the other tests address bytes directly. The
// picture test also has the title program open the file from disk and decode it. A file that
// cannot be opened leaves the string empty, which the size check of the first test reports.
const std::string& data_file() {
    static const std::string bytes = [] {
        // Binary mode keeps CR LF pairs and 1Ah bytes as they are on disk; a translated read could
        // shift the bytes that the offsets point to.
        std::ifstream in(KORVEL2_BUILD_DIR "/KORVEL2.dat", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return bytes;
}

// The lines of a text section from its offset up to and including the "$" line.
std::vector<std::string> section_lines(uint32_t offset) {
    std::vector<std::string> lines;
    std::size_t pos = offset;
    while (true) {
        const std::size_t end = data_file().find("\r\n", pos);
        // Without a further CR LF the lines gathered so far are returned, so a section cut short
        // shows up as a wrong line count or a last line other than "$".
        if (end == std::string::npos) break;
        lines.push_back(data_file().substr(pos, end - pos));
        pos = end + 2;
        // rfind with position 0 looks only at the line's first byte. A line that merely starts
        // with "$" stops the loop too, which is why the tests compare the last line with "$"
        // themselves.
        if (lines.back().rfind('$', 0) == 0) break;
    }
    return lines;
}

// The head's length is established twice, from the MZ header by mz_image_length and from the
// position of the first marker, and both must equal the compiled constant.
TEST(DataFileLayout, HeadIsAnMzProgramWhoseLoadImageEndsAtTheFirstMarker) {
    ASSERT_EQ(data_file().size(), k2::kDataFileBytes);
    EXPECT_EQ(data_file().substr(0, 2), "MZ");
    EXPECT_EQ(k2::build::mz_image_length(data_file()), k2::kDataHeadBytes);
    EXPECT_EQ(k2::kMarkerOffsets[0], k2::kDataHeadBytes);
}

TEST(DataFileLayout, EveryContentOffsetIsItsMarkersOffsetPlus28) {
    for (int i = 0; i < k2::kSectionCount; ++i) {
        const std::string tag(k2::kSectionTable[i].tag);
        // The 28 bytes are CR LF (2), "beginning of KORVEL2." (21), a tag of three characters and
        // CR LF (2). A tag of another length would break both this sum and the comparison below.
        EXPECT_EQ(k2::kSectionOffsets[i], k2::kMarkerOffsets[i] + 28) << tag;
        EXPECT_EQ(data_file().substr(k2::kMarkerOffsets[i], 28), "\r\nbeginning of KORVEL2." + tag + "\r\n");
        if (i + 1 < k2::kSectionCount) {
            // Zero stands for a section without a fixed length, which is not measured. The length
            // runs from the content to the next marker, so the last section has nothing to be
            // measured against.
            const int fixed = k2::kSectionTable[i].fixed_bytes;
            if (fixed) {
                EXPECT_EQ(k2::kMarkerOffsets[i + 1] - k2::kSectionOffsets[i], uint32_t(fixed)) << tag;
            }
        }
    }
    // The background table is indexed by number, so the Section values from ge0 on must stay
    // consecutive and in the table's order.
    for (int i = 0; i < k2::kFieldBackgroundCount; ++i)
        EXPECT_EQ(k2::kFieldBackgroundOffsets[i], k2::section_offset(static_cast<k2::Section>(int(k2::Section::ge0) + i)));
}

TEST(DataFileLayout, PaletteSectionIsSixteenLinesOfFourRightAlignedNumbers) {
    // 16 lines of 14 bytes make the 224: four numbers, each three columns wide, and CR LF.
    const std::string pal = data_file().substr(k2::section_offset(k2::Section::pal), 224);
    EXPECT_EQ(pal.substr(0, 14), "  0  0  0  0\r\n");
    for (int i = 0; i < 16; ++i) {
        const std::string line = pal.substr(i * 14, 14);
        EXPECT_EQ(line.substr(12), "\r\n");
        // The first number of each line is the line's own index, 0 to 15; stoi skips the blanks
        // that right-align it.
        EXPECT_EQ(std::stoi(line.substr(0, 3)), i);
    }
}

TEST(DataFileLayout, TextSectionsArePaddedLinesEndedByADollarLine) {
    const std::vector<std::string> usage = section_lines(k2::section_offset(k2::Section::usg));
    ASSERT_EQ(usage.size(), 23u);   // 20 usage lines, two lines of terms, "$"
    // With 23 lines this covers indexes 0 to 20, the usage lines and the first line of terms;
    // index 21 is the unpadded second one and 22 the "$".
    for (std::size_t i = 0; i + 2 < usage.size(); ++i) EXPECT_EQ(usage[i].size(), 79u) << i;
    EXPECT_LE(usage[21].size(), 79u);
    EXPECT_NE(usage[21].back(), ' ') << "the second line of terms is not padded";
    EXPECT_EQ(usage[22], "$");
    EXPECT_EQ(usage[0], std::string(79, '-'));
    EXPECT_EQ(usage[1].substr(0, 8), "\x8B\x4E\x93\xAE\x95\xFB\x96\x40");   // 起動方法 in Shift-JIS

    const std::vector<std::string> keys = section_lines(k2::section_offset(k2::Section::khp));
    ASSERT_EQ(keys.size(), 23u);
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i].size(), 73u) << i;
    EXPECT_EQ(keys.back(), "$");
}

// Each English text beside its Japanese one: marked after the campaign blocks, as many lines
// of the same width where the screen needs it, the Japanese left where they were.
TEST(DataFileLayout, EveryJapaneseTextHasItsEnglishOneWithTheSameLines) {
    struct Case {
        k2::Section japanese;
        k2::EnglishSection english;
        std::size_t width;  // every line but those the width leaves out below
        std::size_t unpadded;  // the last lines before "$" that are not padded
    };
    const Case cases[] = {
        {k2::Section::usg, k2::EnglishSection::usg, 79, 1},  // the second line of terms
        {k2::Section::khp, k2::EnglishSection::khp, 73, 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> japanese = section_lines(k2::section_offset(c.japanese));
        const std::vector<std::string> english = section_lines(k2::section_offset(c.english));
        const std::string tag(k2::kEnglishSectionTable[static_cast<int>(c.english)].tag);
        // Fatal, unlike the checks after it: the line counts must agree before widths and the last
        // line mean anything, and an empty list would have no back().
        ASSERT_EQ(english.size(), japanese.size()) << tag;
        // The bound leaves out "$" and the unpadded lines before it: of 23 lines, the usage text
        // is checked up to index 20, the key help up to 21.
        for (std::size_t i = 0; i + 1 + c.unpadded < english.size(); ++i) EXPECT_EQ(english[i].size(), c.width) << tag << " line " << i;
        EXPECT_EQ(english.back(), "$") << tag;
        // The bytes are taken as unsigned char because a signed char from 80h up is negative and
        // would pass the comparison with 0x80.
        for (const std::string& line : english)
            for (unsigned char b : line) EXPECT_LT(b, 0x80) << tag << ": English is ASCII: " << line;
        // section_offset gives the start of the content, so the marker is found 28 bytes before
        // it, as with the Japanese sections.
        EXPECT_EQ(data_file().substr(k2::section_offset(c.english) - 28, 28), "\r\nbeginning of KORVEL2." + tag + "\r\n");
        EXPECT_GT(k2::section_offset(c.english), k2::kCampaignOffsets.back()) << tag << ": after the campaign blocks";
    }
    const std::vector<std::string> help = section_lines(k2::section_offset(k2::EnglishSection::hlp));
    // A line holding only "%" separates two pages, so three of them make four pages.
    EXPECT_EQ(std::count(help.begin(), help.end(), "%"), 3) << "four pages";
    // The English texts whose Japanese ones the program holds: as many lines, as wide.
    struct Own {
        k2::EnglishSection english;
        std::size_t lines;  // before "$"
        std::size_t width;
    };
    const Own own[] = {
        {k2::EnglishSection::bst, 1, 76},  // the best players' column heading, 76 columns as the game's
    };
    for (const Own& c : own) {
        const std::vector<std::string> english = section_lines(k2::section_offset(c.english));
        const std::string tag(k2::kEnglishSectionTable[static_cast<int>(c.english)].tag);
        ASSERT_EQ(english.size(), c.lines + 1) << tag;
        for (std::size_t i = 0; i < c.lines; ++i) EXPECT_EQ(english[i].size(), c.width) << tag << " line " << i;
        EXPECT_EQ(english.back(), "$") << tag;
        EXPECT_EQ(data_file().substr(k2::section_offset(c.english) - 28, 28), "\r\nbeginning of KORVEL2." + tag + "\r\n");
        EXPECT_GT(k2::section_offset(c.english), k2::section_offset(k2::EnglishSection::hlp)) << tag << ": after the others";
    }
}

TEST(DataFileLayout, CampaignBlocksFollowTheKeyHelpWithTheirOpeningLineHeadersAndEnds) {
    const std::string& f = data_file();
    const std::string opening(k2::kCampaignOpening);
    // The key help's "$" line is followed directly by the first block's opening line.
    EXPECT_EQ(f.substr(k2::kCampaignOffsets[0] - opening.size() - 3, 3), "$\r\n");
    for (int i = 0; i < k2::kOpponentCount; ++i) {
        // A campaign offset points just past the block's opening line, at its first header line;
        // the opening is therefore checked backwards from it.
        const uint32_t at = k2::kCampaignOffsets[i];
        EXPECT_EQ(f.substr(at - opening.size(), opening.size()), opening) << i;
        if (i > 0) {
            // The explicit length 3 is needed because a string built from the bare literal would
            // end at its leading zero byte.
            EXPECT_EQ(f.substr(at - opening.size() - 3, 3), std::string("\0\r\n", 3)) << i;
        }
        // Three header lines with a "=" each, then the program up to 1Ah CR LF.
        std::size_t pos = at;
        for (int h = 0; h < 3; ++h) {
            const std::size_t end = f.find("\r\n", pos);
            const std::string line = f.substr(pos, end - pos);
            EXPECT_NE(line.find('='), std::string::npos) << i << ":" << h;
            EXPECT_TRUE(line[0] == ';' || line.rfind("//", 0) == 0) << line;
            pos = end + 2;
        }
        // The search begins after the headers, and a missing 1Ah ends the test here, before npos
        // could enter the sums below.
        const std::size_t eof = f.find('\x1A', pos);
        ASSERT_NE(eof, std::string::npos);
        EXPECT_EQ(f.substr(eof, 3), "\x1A\r\n");
        if (i + 1 < k2::kOpponentCount) {
            // From the 1Ah to the next block's offset lie 1Ah CR LF (3 bytes), the zero byte with
            // CR LF (3) and the opening line, so no gap between blocks goes unnoticed.
            EXPECT_EQ(eof + 3 + 3 + opening.size(), k2::kCampaignOffsets[i + 1]);
        }
    }
    EXPECT_NE(f.find("version 1.14e", f.rfind('\x1A')), std::string::npos) << "the trailer";
}

TEST(DataFileLayout, EveryPictureInTheFileDecodesToItsAssetAndFitsItsLimit) {
    const std::string dir = KORVEL2_SOURCE_DIR "/assets/pictures/";
    const std::pair<k2::Section, const char*> pictures[] = {
        {k2::Section::ttl, "title.png"}, {k2::Section::set, "selection.png"}, {k2::Section::rec, "best_players.png"},
        {k2::Section::ge0, "field_ge0.png"}, {k2::Section::ge1, "field_ge1.png"}, {k2::Section::ge2, "field_ge2.png"},
        {k2::Section::ge3, "field_ge3.png"}, {k2::Section::gn0, "field_gn0.png"}, {k2::Section::gn1, "field_gn1.png"},
        {k2::Section::gn2, "field_gn2.png"}, {k2::Section::gn3, "field_gn3.png"}, {k2::Section::gh0, "field_gh0.png"},
        {k2::Section::gh1, "field_gh1.png"}, {k2::Section::gh2, "field_gh2.png"}, {k2::Section::gh3, "field_gh3.png"},
    };
    for (const auto& [section, file] : pictures) {
        const k2::PicturePlanes asset = k2::build::read_picture_png(dir + file);
        std::array<std::vector<uint8_t>, 4> store;
        k2::PlaneSpans planes;
        for (int p = 0; p < 4; ++p) {
            // Each plane gets its full size before the span is taken, since a later resize could
            // move the storage and leave the span dangling.
            store[p].assign(k2::kPlaneStreamBytes, 0);
            planes[p] = std::span<uint8_t>(store[p]);
        }
        // The decimal text begins with a digit, which makes the title program read it as an offset
        // into the data file and not as a picture's file name.
        const std::string argument = std::to_string(k2::section_offset(section));
        ASSERT_EQ(k2::run_title_program(KORVEL2_BUILD_DIR "/KORVEL2.dat", argument, planes,
                                        // The title program folds its path to lower case; the host's name is KORVEL2.dat.
                                        [](const std::string&) { return std::fopen(KORVEL2_BUILD_DIR "/KORVEL2.dat", "rb"); }),
                  k2::title_painted)
            << file;
        for (int p = 0; p < 4; ++p)
            EXPECT_TRUE(std::equal(asset[p].begin(), asset[p].end(), store[p].begin())) << file << " plane " << p;
        const int index = static_cast<int>(section);
        // The next marker bounds the picture's length, so each section listed here needs another
        // one after it in the table.
        EXPECT_LE(k2::kMarkerOffsets[index + 1] - k2::kSectionOffsets[index] - 1, uint32_t(k2::kPictureMaxBytes)) << file;
    }
}

}  // namespace
