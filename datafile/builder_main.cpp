// The data-file builder: assembles KORVEL2.dat from the asset sources and writes the section
// offset table and the opponents' profile table that the program is compiled with.
//
//   korvel2_datafile --assets DIR --dat OUT --offsets OUT.hpp --profiles OUT.hpp
//
// Every asset is checked; the first fault ends the build with a message naming the asset.
#include <algorithm>
#include <cstdio>
#include <string>

#include "datafile/asset_readers.hpp"
#include "datafile/layout.hpp"
#include "datafile/opponents.hpp"
#include "datafile/picture_codec.hpp"
#include "datafile/sections.hpp"

#include "datafile/scramble.hpp"

namespace {

using namespace k2;
using namespace k2::build;

// Picture sections and their sources below assets/pictures/; the title may use only the
// palette entries its own palette ramp lights (0, 1, 2 and 8).
struct PictureRow {
    Section section;
    const char* file;
    uint16_t allowed_colours;
};
constexpr uint16_t kAllColours = 0xFFFF;
constexpr uint16_t kTitleColours = 1 << 0 | 1 << 1 | 1 << 2 | 1 << 8;
constexpr PictureRow kPictures[] = {
    {Section::ttl, "title.png", kTitleColours},     // title and main menu
    {Section::set, "selection.png", kAllColours},   // player-selection screen
    {Section::rec, "best_players.png", kAllColours},
    {Section::ge0, "field_ge0.png", kAllColours},   // field backgrounds, easy rank
    {Section::ge1, "field_ge1.png", kAllColours},
    {Section::ge2, "field_ge2.png", kAllColours},
    {Section::ge3, "field_ge3.png", kAllColours},
    {Section::gn0, "field_gn0.png", kAllColours},   // normal rank
    {Section::gn1, "field_gn1.png", kAllColours},
    {Section::gn2, "field_gn2.png", kAllColours},
    {Section::gn3, "field_gn3.png", kAllColours},
    {Section::gh0, "field_gh0.png", kAllColours},   // hard rank
    {Section::gh1, "field_gh1.png", kAllColours},
    {Section::gh2, "field_gh2.png", kAllColours},
    {Section::gh3, "field_gh3.png", kAllColours},
};

constexpr std::size_t kUsageWidth = 79;
constexpr std::size_t kKeyHelpWidth = 73;
constexpr std::size_t kHelpWidth = 43;       // the help window, columns 30 to 72
constexpr std::size_t kBestHeadingWidth = 76;  // the best players' column heading, columns 2 to 77

std::string picture_section(const std::string& path, uint16_t allowed) {
    const PicturePlanes planes = read_picture_png(path, allowed);
    const std::vector<uint8_t> encoded = encode_picture(planes, choose_encoding(planes));
    // The streams must paint the picture back exactly, as the title program will.
    std::array<std::vector<uint8_t>, 4> painted;
    PlaneSpans spans;
    for (int p = 0; p < 4; ++p) {
        painted[p].assign(kPlaneStreamBytes, 0);
        spans[p] = std::span<uint8_t>(painted[p]);
    }
    if (paint_picture(encoded, spans) != title_painted)
        throw AssetError(path, "its encoding is refused by the title program");
    for (int p = 0; p < 4; ++p)
        if (!std::equal(planes[p].begin(), planes[p].end(), painted[p].begin()))
            throw AssetError(path, "its plane " + std::to_string(p) + " does not decode back");
    // The picture up to the end of its last stream (the byte after it is not part of it).
    if (encoded.size() - 1 > kPictureMaxBytes)
        throw AssetError(path, "encodes to " + std::to_string(encoded.size() - 1) +
                                   " bytes, more than a picture may hold (32767): simplify it");
    return std::string(encoded.begin(), encoded.end());
}

std::string text_section(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out + "$\r\n";
}

// usage.txt and distribution.txt, or with suffix "_en" their English ones.
std::string usage_section(const std::string& texts, const std::string& suffix = "") {
    std::vector<std::string> lines = read_text_lines(texts + "/usage" + suffix + ".txt", kUsageWidth);
    // Two lines of distribution terms: the first padded like the usage lines, the second not.
    const std::string terms_file = texts + "/distribution" + suffix + ".txt";
    const std::vector<std::string> terms = read_text_lines(terms_file, 0);
    if (terms.size() != 2) throw AssetError(terms_file, "must hold two lines");
    if (terms[0].size() > kUsageWidth || terms[1].size() > kUsageWidth)
        throw AssetError(terms_file, "lines must fit in 79 bytes");
    lines.push_back(terms[0] + std::string(kUsageWidth - terms[0].size(), ' '));
    lines.push_back(terms[1]);
    return text_section(lines);
}

// The help pages' lines: comment lines ("#") left out; every line fits the help window's 43
// columns once its colon is left out.
std::vector<std::string> help_lines(const std::string& path) {
    std::vector<std::string> lines;
    for (const std::string& line : read_text_lines(path, 0)) {
        if (!line.empty() && line.front() == '#') continue;
        const std::size_t shown = line.size() - (line.find(':') == std::string::npos ? 0 : 1);
        if (shown > kHelpWidth) throw AssetError(path, "a line is wider than the help window's 43 columns: " + line);
        lines.push_back(line);
    }
    return lines;
}

std::string scramble_program(std::string_view text) { return scramble_text(text); }

int build_data_file(const std::string& assets, const std::string& dat, const std::string& offsets, const std::string& profiles) {
    std::array<std::string, kSectionCount> sections;
    auto at = [&](Section s) -> std::string& { return sections[static_cast<int>(s)]; };
    at(Section::c32) = read_sprite_art(assets + "/sprites/color.txt");
    at(Section::m32) = read_sprite_art(assets + "/sprites/mono.txt");
    at(Section::fnt) = read_font_art(assets + "/font/game_font.txt");
    at(Section::pal) = read_palette(assets + "/palette.txt");
    for (const PictureRow& row : kPictures)
        at(row.section) = picture_section(assets + "/pictures/" + row.file, row.allowed_colours);
    at(Section::usg) = usage_section(assets + "/texts");
    at(Section::khp) = text_section(read_text_lines(assets + "/texts/key_help.txt", kKeyHelpWidth));
    for (const SectionRow& row : kSectionTable) {
        const std::string& content = sections[static_cast<int>(row.section)];
        if (row.fixed_bytes != 0 && content.size() != static_cast<std::size_t>(row.fixed_bytes))
            throw AssetError(std::string(row.tag), "section must be " + std::to_string(row.fixed_bytes) + " bytes, is " +
                                                       std::to_string(content.size()));
    }

    std::array<CampaignBlock, kOpponentCount> blocks;
    for (int i = 0; i < kOpponentCount; ++i)
        blocks[i] = read_opponent(assets + "/opponents/" + std::string(kOpponentNames[i]) + ".kdl", scramble_program);

    const std::string trailer =
        "\r\n"
        "----------------------------------------\r\n"
        "KORVEL II version 1.14e for Linux, data file made by the KORVEL II team\r\n";
    std::array<std::string, kEnglishSectionCount> english;
    english[static_cast<int>(EnglishSection::usg)] = usage_section(assets + "/texts", "_en");
    english[static_cast<int>(EnglishSection::khp)] = text_section(read_text_lines(assets + "/texts/key_help_en.txt", kKeyHelpWidth));
    english[static_cast<int>(EnglishSection::hlp)] = text_section(help_lines(assets + "/texts/help_pages_en.txt"));
    const std::vector<std::string> heading = read_text_lines(assets + "/texts/best_list_en.txt", kBestHeadingWidth);
    if (heading.size() != 1) throw AssetError(assets + "/texts/best_list_en.txt", "must hold one line");
    english[static_cast<int>(EnglishSection::bst)] = text_section(heading);
    const Layout layout = lay_out(sections, blocks, english, trailer);
    const std::string profile_table = profiles_header(assets + "/opponents");
    write_file(dat, layout.bytes);
    write_file(offsets, offsets_header(layout));
    write_file(profiles, profile_table);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets, dat, offsets, profiles;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--assets") assets = argv[i + 1];
        else if (key == "--dat") dat = argv[i + 1];
        else if (key == "--offsets") offsets = argv[i + 1];
        else if (key == "--profiles") profiles = argv[i + 1];
    }
    if (assets.empty() || dat.empty() || offsets.empty() || profiles.empty()) {
        std::fprintf(stderr, "usage: korvel2_datafile --assets DIR --dat FILE --offsets FILE.hpp --profiles FILE.hpp\n");
        return 2;
    }
    try {
        return build_data_file(assets, dat, offsets, profiles);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvel2_datafile: %s\n", e.what());
        return 1;
    }
}
