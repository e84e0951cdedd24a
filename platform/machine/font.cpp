/*
 * Loads the ROM glyphs and serves them to the caller one row at a time. glyph_row picks the source
 * by code: the half-width table, a user-defined glyph, or the kanji table. The ROM tables come
 * through rom_font, which reads the file on first need and keeps it in m.font.
 */
#include "platform/machine/font.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/host/ending.hpp"
#include "platform/host/install_layout.hpp"
#include "platform/host/program_path.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/text_layer.hpp"

#ifndef KORVEL2_BUILD_FONT
#define KORVEL2_BUILD_FONT ""
#endif

namespace k2 {

std::shared_ptr<const RomFont> read_font_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    char magic[8] = {};
    in.read(magic, 8);
    if (!in || std::memcmp(magic, kFontMagic, 8) != 0) return nullptr;
    auto font = std::make_shared<RomFont>();
    for (auto& glyph : font->half) in.read(reinterpret_cast<char*>(glyph.data()), glyph.size());
    for (auto& glyph : font->kanji) in.read(reinterpret_cast<char*>(glyph.data()), glyph.size());
    // A short read leaves the stream failed and later reads do nothing, so one check after both
    // loops catches a truncated file.
    if (!in) return nullptr;
    return font;
}

const RomFont& rom_font(Machine& m) {
    if (!m.font) {
        const std::string exe = program_path();
        if (!exe.empty()) {
            // Keeps the trailing slash: "/opt/k2/game" gives "/opt/k2/". Without a slash, npos + 1
            // wraps to 0 and the directory is empty.
            const std::string exe_dir = exe.substr(0, exe.rfind('/') + 1);
            const std::optional<std::string> dir = shipped_dir(exe_dir, "KORVEL2.fnt");
            if (dir) m.font = read_font_file(*dir + "KORVEL2.fnt");
        }
        if (!m.font && std::strlen(KORVEL2_BUILD_FONT) > 0) m.font = read_font_file(KORVEL2_BUILD_FONT);
        if (!m.font) {
            // Blank glyphs from now on, so that the exit paths can still draw while this ends the run.
            m.font = std::make_shared<RomFont>();
            fatal_error({"KORVEL2.fnt: the font file beside the program cannot be read"});
        }
    }
    return *m.font;
}

uint8_t glyph_row(Machine& m, uint16_t code, int r) {
    if (code < 0x100) return rom_font(m).half[code][static_cast<size_t>(r)];
    bool right = (code & kRightHalf) != 0;
    uint16_t jis = static_cast<uint16_t>(code & ~kRightHalf);
    // Looked up before the range check, so a user-defined glyph takes precedence over the ROM.
    if (const CharPattern* pattern = user_char(m, jis))
        return (*pattern)[static_cast<size_t>(r * 2 + (right ? 1 : 0))];
    // JIS 3021h gives row 15, column 0, so glyph 15 * 94 = 1410.
    int row = (jis >> 8) - 0x21, column = (jis & 0xFF) - 0x21;
    if (row < 0 || row >= kJisSide || column < 0 || column >= kJisSide) return 0;
    return rom_font(m).kanji[static_cast<size_t>(row * kJisSide + column)][static_cast<size_t>(r * 2 + (right ? 1 : 0))];
}

}  // namespace k2
