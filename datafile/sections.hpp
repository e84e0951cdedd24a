// The tagged sections of KORVEL2.dat, in file order, with the fixed sizes of the sections that
// have one. Shared by the builder (which lays the sections out) and by the program (which reads
// them at the offsets the builder wrote into generated/datafile_offsets.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace k2 {

enum class Section : int {
    c32, fnt, m32, ttl, pal, set, rec,
    ge0, ge1, ge2, ge3, gn0, gn1, gn2, gn3, gh0, gh1, gh2, gh3,
    usg, khp,
};

inline constexpr int kSectionCount = 21;
inline constexpr int kOpponentCount = 30;      // campaign blocks: ten per rank, easy, normal, hard
inline constexpr int kFieldBackgroundCount = 12;

// Marker line before every section: CR LF "beginning of KORVEL2." tag CR LF.
inline constexpr std::string_view kMarkerPrefix = "\r\nbeginning of KORVEL2.";
inline constexpr int kMarkerBytes = 28;
static_assert(kMarkerPrefix.size() + 3 + 2 == kMarkerBytes);

// Opening line of every campaign block; a block's offset points just past it.
inline constexpr std::string_view kCampaignOpening = "algorithm for campaign mode \r\n";

// Fixed section sizes in bytes (0: variable).
inline constexpr int kSpriteSectionBytes = 1920;   // three sprites of five 128-byte blocks
inline constexpr int kFontSectionBytes = 3552;     // 111 glyphs of 32 bytes
inline constexpr int kPaletteSectionBytes = 224;   // 16 lines of 14 bytes
inline constexpr int kPictureMaxBytes = 32767;     // a picture up to the end of its last stream

struct SectionRow {
    Section section;
    std::string_view tag;   // three characters, as written in the marker line
    int fixed_bytes;        // 0 for a section of variable length
};

inline constexpr std::array<SectionRow, kSectionCount> kSectionTable{{
    {Section::c32, "C32", kSpriteSectionBytes},   // sprites for graph_mode color
    {Section::fnt, "FNT", kFontSectionBytes},     // game font, characters 21h to 8Fh
    {Section::m32, "M32", kSpriteSectionBytes},   // sprites for mono and note
    {Section::ttl, "TTL", 0},                     // picture: the title
    {Section::pal, "PAL", kPaletteSectionBytes},  // palette text
    {Section::set, "SET", 0},                     // picture: player-selection background
    {Section::rec, "REC", 0},                     // picture: best-players background
    {Section::ge0, "ge0", 0},                     // pictures: field backgrounds, easy rank
    {Section::ge1, "ge1", 0},
    {Section::ge2, "ge2", 0},
    {Section::ge3, "ge3", 0},
    {Section::gn0, "gn0", 0},                     // normal rank
    {Section::gn1, "gn1", 0},
    {Section::gn2, "gn2", 0},
    {Section::gn3, "gn3", 0},
    {Section::gh0, "gh0", 0},                     // hard rank
    {Section::gh1, "gh1", 0},
    {Section::gh2, "gh2", 0},
    {Section::gh3, "gh3", 0},
    {Section::usg, "usg", 0},                     // usage text, ends at a "$" line
    {Section::khp, "khp", 0},                     // in-game key help, ends at a "$" line
}};

constexpr bool section_table_in_order() {
    for (int i = 0; i < kSectionCount; ++i)
        if (static_cast<int>(kSectionTable[i].section) != i) return false;
    return true;
}
static_assert(section_table_in_order(), "rows must follow the file order of the enum");

// The English texts beside the Japanese ones (KORVEL2_LANG=en), of our own writing: marked
// sections after the campaign blocks, before the trailer, so that the file keeps every byte of
// the layout before them. Each has as many lines as the Japanese text it stands for.
enum class EnglishSection : int { usg, khp, hlp, bst };
inline constexpr int kEnglishSectionCount = 4;

struct EnglishSectionRow {
    EnglishSection section;
    std::string_view tag;   // three characters, as written in the marker line
};

inline constexpr std::array<EnglishSectionRow, kEnglishSectionCount> kEnglishSectionTable{{
    {EnglishSection::usg, "usE"},  // usage text, ends at a "$" line
    {EnglishSection::khp, "khE"},  // in-game key help, ends at a "$" line
    {EnglishSection::hlp, "hlE"},  // the help pages: a "%" line ends a page, a "$" line the help
    {EnglishSection::bst, "bsE"},  // the best players' column heading, one line and a "$" line
}};

constexpr bool english_table_in_order() {
    for (int i = 0; i < kEnglishSectionCount; ++i)
        if (static_cast<int>(kEnglishSectionTable[i].section) != i) return false;
    return true;
}
static_assert(english_table_in_order(), "rows must follow the file order of the enum");

// Names of the 30 built-in opponents in campaign order: rank prefix and stage 1..10 as one
// lower-case hexadecimal digit.
inline constexpr std::array<std::string_view, kOpponentCount> kOpponentNames{{
    "easy_1", "easy_2", "easy_3", "easy_4", "easy_5",
    "easy_6", "easy_7", "easy_8", "easy_9", "easy_a",
    "normal_1", "normal_2", "normal_3", "normal_4", "normal_5",
    "normal_6", "normal_7", "normal_8", "normal_9", "normal_a",
    "hard_1", "hard_2", "hard_3", "hard_4", "hard_5",
    "hard_6", "hard_7", "hard_8", "hard_9", "hard_a",
}};

}  // namespace k2
