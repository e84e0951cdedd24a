// The byte layout of KORVEL2.dat as the builder writes it: the MZ head, the 21 marked sections,
// the 30 campaign blocks and the trailer, with the offsets the program is compiled with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/sections.hpp"

namespace k2::build {

// The head: an MZ executable of our own that prints one line and ends with exit code 3. Its
// page count and last-page byte count give the length of its load image, the whole head.
std::string make_mz_head();

// The load-image length an MZ header announces (pages and last-page bytes), or 0 when the
// bytes do not start with an MZ header.
uint32_t mz_image_length(std::string_view file);

// One campaign opponent as stored: three plain header lines and the scrambled program text.
struct CampaignBlock {
    std::array<std::string, 3> header_lines;   // without line ends
    std::string stored_text;                    // scrambled, lines ended by CR LF
};

struct Layout {
    std::string bytes;                                   // the whole file
    uint32_t head_bytes = 0;                             // the MZ load image
    std::array<uint32_t, kSectionCount> markers{};       // absolute offset of each marker line
    std::array<uint32_t, kSectionCount> contents{};      // absolute offset of each content
    std::array<uint32_t, kOpponentCount> campaign{};     // just past each block's opening line
    std::array<uint32_t, kEnglishSectionCount> english{};  // content of each English section
};

// Lays the file out: sections in table order (their contents as given), then the blocks, then
// the English sections in their order, then the trailer.
Layout lay_out(const std::array<std::string, kSectionCount>& sections,
               const std::array<CampaignBlock, kOpponentCount>& blocks,
               const std::array<std::string, kEnglishSectionCount>& english, std::string_view trailer);

// The text of generated/datafile_offsets.hpp for a layout.
std::string offsets_header(const Layout& layout);

}  // namespace k2::build
