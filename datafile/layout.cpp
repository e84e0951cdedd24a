#include "datafile/layout.hpp"

#include <cstdio>

namespace k2::build {

namespace {

void put16(std::string& s, std::size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

uint16_t get16(std::string_view s, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

}  // namespace

std::string make_mz_head() {
    // 8086 code, loaded at CS:0 with DS = CS after the two first bytes:
    //   push cs / pop ds          0E 1F
    //   mov dx, message           BA lo hi
    //   mov ah, 09h               B4 09      DOS: print the text up to "$"
    //   int 21h                   CD 21
    //   mov ax, 4C03h             B8 03 4C   DOS: end with exit code 3
    //   int 21h                   CD 21
    static constexpr unsigned char kCode[] = {0x0E, 0x1F, 0xBA, 0x00, 0x00, 0xB4, 0x09, 0xCD,
                                              0x21, 0xB8, 0x03, 0x4C, 0xCD, 0x21};
    static constexpr std::string_view kMessage =
        "KORVEL2.dat is the data file of KORVEL II: start KORVEL2 to play.\r\n$";
    constexpr int kHeaderParagraphs = 2;   // a 32-byte header
    std::string image(reinterpret_cast<const char*>(kCode), sizeof kCode);
    put16(image, 3, static_cast<uint16_t>(image.size()));
    image += kMessage;
    while (image.size() % 16 != 0) image.push_back('\0');

    std::string head(kHeaderParagraphs * 16, '\0');
    const std::size_t total = head.size() + image.size();
    head[0] = 'M';
    head[1] = 'Z';
    put16(head, 2, static_cast<uint16_t>(total % 512));               // bytes in the last page
    put16(head, 4, static_cast<uint16_t>((total + 511) / 512));        // pages
    put16(head, 6, 0);                                                 // relocations
    put16(head, 8, kHeaderParagraphs);                                 // header paragraphs
    put16(head, 10, 0x0010);                                           // minimum extra: 256 bytes of stack
    put16(head, 12, 0xFFFF);                                           // maximum extra
    put16(head, 14, static_cast<uint16_t>(image.size() / 16));         // SS: just past the image
    put16(head, 16, 0x0100);                                           // SP
    put16(head, 18, 0);                                                // checksum
    put16(head, 20, 0);                                                // IP
    put16(head, 22, 0);                                                // CS
    put16(head, 24, 0x001C);                                           // relocation table offset
    put16(head, 26, 0);                                                // overlay
    return head + image;
}

uint32_t mz_image_length(std::string_view file) {
    if (file.size() < 28 || file[0] != 'M' || file[1] != 'Z') return 0;
    const uint32_t last = get16(file, 2);
    const uint32_t pages = get16(file, 4);
    if (pages == 0) return 0;
    return last == 0 ? pages * 512 : (pages - 1) * 512 + last;
}

Layout lay_out(const std::array<std::string, kSectionCount>& sections,
               const std::array<CampaignBlock, kOpponentCount>& blocks,
               const std::array<std::string, kEnglishSectionCount>& english, std::string_view trailer) {
    Layout layout;
    layout.bytes = make_mz_head();
    layout.head_bytes = mz_image_length(layout.bytes);
    for (int i = 0; i < kSectionCount; ++i) {
        layout.markers[i] = static_cast<uint32_t>(layout.bytes.size());
        layout.bytes += kMarkerPrefix;
        layout.bytes += kSectionTable[i].tag;
        layout.bytes += "\r\n";
        layout.contents[i] = static_cast<uint32_t>(layout.bytes.size());
        layout.bytes += sections[i];
    }
    for (int i = 0; i < kOpponentCount; ++i) {
        if (i > 0) layout.bytes += std::string_view("\0\r\n", 3);
        layout.bytes += kCampaignOpening;
        layout.campaign[i] = static_cast<uint32_t>(layout.bytes.size());
        for (const std::string& line : blocks[i].header_lines) layout.bytes += line + "\r\n";
        layout.bytes += blocks[i].stored_text;
        layout.bytes += "\x1A\r\n";
    }
    for (int i = 0; i < kEnglishSectionCount; ++i) {
        layout.bytes += kMarkerPrefix;
        layout.bytes += kEnglishSectionTable[i].tag;
        layout.bytes += "\r\n";
        layout.english[i] = static_cast<uint32_t>(layout.bytes.size());
        layout.bytes += english[i];
    }
    layout.bytes += trailer;
    return layout;
}

std::string offsets_header(const Layout& layout) {
    auto row = [](uint32_t v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%u", v);
        return std::string(buf);
    };
    std::string h;
    h += "// Section offsets of KORVEL2.dat, written by the data-file builder together with the file.\n";
    h += "// Do not edit: rebuild instead. Offsets are absolute byte positions in the file.\n";
    h += "#pragma once\n\n#include <array>\n#include <cstdint>\n\n#include \"datafile/sections.hpp\"\n\n";
    h += "namespace k2 {\n\n";
    h += "// Length of the head (the title program's load image), where the tagged area begins.\n";
    h += "inline constexpr uint32_t kDataHeadBytes = " + row(layout.head_bytes) + ";\n\n";
    h += "// Length of the whole file.\n";
    h += "inline constexpr uint32_t kDataFileBytes = " + row(static_cast<uint32_t>(layout.bytes.size())) + ";\n\n";
    h += "// Content of each section, just past its marker line, in the order of Section.\n";
    h += "inline constexpr std::array<uint32_t, kSectionCount> kSectionOffsets{{\n";
    for (int i = 0; i < kSectionCount; ++i)
        h += "    " + row(layout.contents[i]) + ",  // " + std::string(kSectionTable[i].tag) + "\n";
    h += "}};\n\n";
    h += "// Marker line of each section (its content follows 28 bytes later).\n";
    h += "inline constexpr std::array<uint32_t, kSectionCount> kMarkerOffsets{{\n";
    for (int i = 0; i < kSectionCount; ++i)
        h += "    " + row(layout.markers[i]) + ",  // " + std::string(kSectionTable[i].tag) + "\n";
    h += "}};\n\n";
    h += "// Campaign blocks 0 to 29, just past each opening line (the header lines begin there).\n";
    h += "inline constexpr std::array<uint32_t, kOpponentCount> kCampaignOffsets{{\n";
    for (int i = 0; i < kOpponentCount; ++i)
        h += "    " + row(layout.campaign[i]) + ",  // " + std::string(kOpponentNames[i]) + "\n";
    h += "}};\n\n";
    h += "// The 12 field backgrounds in the order ge0 .. ge3, gn0 .. gn3, gh0 .. gh3.\n";
    h += "inline constexpr std::array<uint32_t, kFieldBackgroundCount> kFieldBackgroundOffsets{{\n";
    for (int i = 0; i < kFieldBackgroundCount; ++i) {
        const int s = static_cast<int>(Section::ge0) + i;
        h += "    " + row(layout.contents[s]) + ",  // " + std::string(kSectionTable[s].tag) + "\n";
    }
    h += "}};\n\n";
    h += "// Content of each English section, in the order of EnglishSection.\n";
    h += "inline constexpr std::array<uint32_t, kEnglishSectionCount> kEnglishSectionOffsets{{\n";
    for (int i = 0; i < kEnglishSectionCount; ++i)
        h += "    " + row(layout.english[i]) + ",  // " + std::string(kEnglishSectionTable[i].tag) + "\n";
    h += "}};\n\n";
    h += "constexpr uint32_t section_offset(Section s) { return kSectionOffsets[static_cast<int>(s)]; }\n";
    h += "constexpr uint32_t section_offset(EnglishSection s) { return kEnglishSectionOffsets[static_cast<int>(s)]; }\n\n";
    h += "}  // namespace k2\n";
    return h;
}

}  // namespace k2::build
