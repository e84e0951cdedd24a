// Builds the character generator's font file KORVEL2.fnt from a unifont hex file (Debian's
// unifont_jp.hex): the single-byte codes of the PC-9801 (ASCII with the yen sign, half-width
// katakana, block and line-drawing characters) and the kanji by JIS code through CP932.
//
// Glyphs of our own (assets/font/rom_glyphs.txt) take the codes that unifont leaves empty.
//
// usage: korvel2_fontconv <unifont.hex> <rom_glyphs.txt> <KORVEL2.fnt>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/ank_map.hpp"
#include "platform/machine/font.hpp"

namespace {

using Glyph = std::vector<uint8_t>;  // 16 rows of 1 (8 wide) or 2 (16 wide) bytes

std::map<uint32_t, Glyph> read_hex(const char* path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "fontconv: cannot open " << path << "\n";
        std::exit(1);
    }
    std::map<uint32_t, Glyph> glyphs;
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        uint32_t code = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        std::string hex = line.substr(colon + 1);
        if (hex.size() != 32 && hex.size() != 64) continue;
        Glyph g;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) g.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        glyphs[code] = g;
    }
    return glyphs;
}

// An 8-pixel-wide row from a glyph: narrow glyphs as they are, wide ones squeezed (pairs ORed).
std::array<uint8_t, 16> half_width(const Glyph& g) {
    std::array<uint8_t, 16> out{};
    if (g.size() == 16) {
        for (size_t r = 0; r < 16; ++r) out[r] = g[r];
        return out;
    }
    for (size_t r = 0; r < 16; ++r) {
        unsigned wide = static_cast<unsigned>(g[r * 2]) << 8 | g[r * 2 + 1];
        uint8_t narrow = 0;
        for (int x = 0; x < 8; ++x)
            if (wide >> (14 - 2 * x) & 3) narrow |= static_cast<uint8_t>(0x80 >> x);
        out[r] = narrow;
    }
    return out;
}

// A half-width glyph with its first column blank: one that draws in it and leaves its last
// column blank moves one column right, so that reversed text keeps the first stroke of its first
// letter apart from the plain cells before it. Glyphs that draw in both columns stay.
std::array<uint8_t, 16> first_column_blank(std::array<uint8_t, 16> rows) {
    uint8_t used = 0;
    for (uint8_t bits : rows) used |= bits;
    if ((used & 0x80) == 0 || (used & 0x01) != 0) return rows;
    for (uint8_t& bits : rows) bits = static_cast<uint8_t>(bits >> 1);
    return rows;
}

// A 16-pixel-wide glyph: wide glyphs as they are, narrow ones centred.
std::array<uint8_t, 32> full_width(const Glyph& g) {
    std::array<uint8_t, 32> out{};
    for (size_t r = 0; r < 16; ++r) {
        unsigned row = g.size() == 32 ? (static_cast<unsigned>(g[r * 2]) << 8 | g[r * 2 + 1]) : static_cast<unsigned>(g[r]) << 4;
        out[r * 2] = static_cast<uint8_t>(row >> 8);
        out[r * 2 + 1] = static_cast<uint8_t>(row);
    }
    return out;
}

// The Unicode character of CP932 bytes, 0 when they convert to nothing.
uint32_t cp932_code_point(iconv_t cd, const std::string& bytes) {
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    uint32_t out = 0;
    char* dst = reinterpret_cast<char*>(&out);
    size_t out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1) || out_left != 0) return 0;
    return out;
}

// The glyphs of our own: "glyph <Shift-JIS code in hex>" followed by 16 rows of 16 characters,
// '#' a dot; lines starting with "#" are comments. Each goes into the double-width glyph of its
// JIS code.
void read_own_glyphs(const char* path, k2::RomFont& font) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "fontconv: cannot open " << path << "\n";
        std::exit(1);
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("glyph ", 0) != 0) continue;
        unsigned sjis = static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 16));
        unsigned s1 = sjis >> 8, s2 = sjis & 0xFF;
        unsigned j1 = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2 - (s2 < 0x9F ? 1 : 0);
        unsigned j2 = s2 < 0x9F ? s2 - (s2 >= 0x80 ? 0x20 : 0x1F) : s2 - 0x7E;
        std::array<uint8_t, 32> glyph{};
        for (size_t r = 0; r < 16 && std::getline(in, line); ++r)
            for (size_t x = 0; x < 16 && x < line.size(); ++x)
                if (line[x] == '#') glyph[r * 2 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        font.kanji[static_cast<size_t>((j1 - 0x21) * k2::kJisSide + (j2 - 0x21))] = glyph;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: korvel2_fontconv <unifont.hex> <rom_glyphs.txt> <KORVEL2.fnt>\n";
        return 1;
    }
    const auto glyphs = read_hex(argv[1]);
    auto glyph_of = [&](uint32_t code) -> const Glyph* {
        auto it = glyphs.find(code);
        return it == glyphs.end() ? nullptr : &it->second;
    };

    k2::RomFont font;
    auto set_half = [&](int code, uint32_t unicode) {
        const bool joins = (code >= 0x80 && code <= 0x9F) || code >= 0xE0;  // block and line drawing
        if (const Glyph* g = glyph_of(unicode))
            font.half[static_cast<size_t>(code)] = joins ? half_width(*g) : first_column_blank(half_width(*g));
    };
    for (int c = 0; c < 256; ++c)
        if (uint32_t unicode = k2::ank_unicode(static_cast<uint8_t>(c)); unicode != 0) set_half(c, unicode);
    // The blocks are drawn to the cell exactly, so that neighbouring cells join.
    for (int i = 0; i < 8; ++i)  // 80h-87h: lower blocks, 2 rows more each; 87h the full block
        for (int r = 0; r < 16; ++r)
            font.half[static_cast<size_t>(0x80 + i)][static_cast<size_t>(r)] = r >= 16 - 2 * (i + 1) ? 0xFF : 0x00;
    for (int i = 0; i < 8; ++i)  // 88h-8Fh: left blocks 7 columns down to 0 (8Fh empty)
        for (int r = 0; r < 16; ++r) font.half[static_cast<size_t>(0x88 + i)][static_cast<size_t>(r)] = static_cast<uint8_t>(0xFF00 >> (7 - i));

    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::cerr << "fontconv: no CP932 conversion in iconv\n";
        return 1;
    }
    int kanji = 0;
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
            int s2 = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
            uint32_t unicode = cp932_code_point(cd, std::string{static_cast<char>(s1), static_cast<char>(s2)});
            const Glyph* g = unicode ? glyph_of(unicode) : nullptr;
            if (!g) continue;
            font.kanji[static_cast<size_t>((j1 - 0x21) * k2::kJisSide + (j2 - 0x21))] = full_width(*g);
            ++kanji;
        }
    }
    iconv_close(cd);
    read_own_glyphs(argv[2], font);

    std::ofstream out(argv[3], std::ios::binary);
    out.write(k2::kFontMagic, 8);
    for (const auto& g : font.half) out.write(reinterpret_cast<const char*>(g.data()), g.size());
    for (const auto& g : font.kanji) out.write(reinterpret_cast<const char*>(g.data()), g.size());
    if (!out) {
        std::cerr << "fontconv: cannot write " << argv[3] << "\n";
        return 1;
    }
    std::cout << "fontconv: " << kanji << " double-width glyphs\n";
    return 0;
}
