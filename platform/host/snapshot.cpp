#include "platform/host/snapshot.hpp"

#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <string_view>

#include "platform/host/ending.hpp"
#include "platform/machine/ank_map.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/machine.hpp"

namespace k2 {

namespace {

// The ASCII character a game-font code stands for (see print_game_text), or 0.
char game_font_ascii(uint16_t jis) {
    if (jis >= 0x7621 && jis <= 0x765F) return static_cast<char>(jis - 0x7600);
    if (jis >= 0x7721 && jis <= 0x773F) return static_cast<char>(jis - 0x7721 + 0x60);
    if (jis == 0x7741) return '\\';  // the backslash of use_back_slash
    return 0;
}

// The game font's own symbols, characters 7Fh-8Fh (codes 7740h-7750h; 80h, the backslash, is
// game_font_ascii's), as the UTF-8 text of their two cells. A one-column symbol carries a space.
constexpr std::string_view kGameFontSymbols[] = {
    "\u2588 ",  // 7F the block cursor of the name entry
    "",         // 80 the backslash (game_font_ascii)
    "\u2190 ",  // 81 left arrow
    "\u2192 ",  // 82 right arrow
    "\u23EE ",  // 83 f1: back to the start
    "\u23EA ",  // 84 f2: fast rewind
    "\u25C0 ",  // 85 f3: reverse play
    "\u25C1 ",  // 86 f4: slow reverse
    "\u23F8 ",  // 87 f5: pause
    "\u25B7 ",  // 88 f6: slow play
    "\u25B6 ",  // 89 f7: play
    "\u23E9 ",  // 8A f8: fast forward
    "\u23ED ",  // 8B f9: the memorised moment
    "\u25CF ",  // 8C f10: memorise
    "\u2022 ",  // 8D bullet
    "\u8CAB",   // 8E the first kanji of the weight unit (two columns already)
    "\u76EE",   // 8F the second
};
static_assert(std::size(kGameFontSymbols) == 0x8F - 0x7F + 1, "one row for each of 7Fh-8Fh");

std::string_view game_font_symbol(uint16_t jis) {
    if (jis < 0x7740 || jis > 0x7750) return {};
    return kGameFontSymbols[jis - 0x7740];
}

// CP932 to UTF-8 for one dump.
class Cp932ToUtf8 {
public:
    Cp932ToUtf8() : cd_(iconv_open("UTF-8", "CP932")) {}
    ~Cp932ToUtf8() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Cp932ToUtf8(const Cp932ToUtf8&) = delete;
    Cp932ToUtf8& operator=(const Cp932ToUtf8&) = delete;

    // The character of the bytes, or "?" when they convert to nothing.
    std::string operator()(const std::string& bytes) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return "?";
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(bytes.size() * 4 + 4, '\0');
        char* in = const_cast<char*>(bytes.data());
        size_t in_left = bytes.size(), out_left = out.size();
        char* dst = out.data();
        if (iconv(cd_, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) return "?";
        out.resize(out.size() - out_left);
        return out;
    }

private:
    iconv_t cd_;
};

std::string utf8_of(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The line-drawing corner of the directory tree (Shift-JIS 86B9h), a code CP932 does not have.
constexpr uint16_t kTreeBranchJis = 0x2C3B;

std::string cell_text(const TextCell& cell, Cp932ToUtf8& cp932_to_utf8) {
    if (cell.attr & kAttrSemigraphic) return cell.code ? "\u2588" : " ";
    if (cell.code & kRightHalf) return "";
    if (cell.code < 0x20 || cell.code == 0x7F) return " ";
    if (cell.code < 0x100) {
        uint32_t unicode = ank_unicode(static_cast<uint8_t>(cell.code));
        return unicode == 0 ? " " : utf8_of(unicode);
    }
    if (char c = game_font_ascii(cell.code)) return std::string(1, c) + " ";
    if (std::string_view symbol = game_font_symbol(cell.code); !symbol.empty()) return std::string(symbol);
    if (cell.code == kTreeBranchJis) return "\u2514\u2500";  // our branch glyph: a corner
    uint16_t sjis = jis_to_sjis(cell.code);
    std::string text = cp932_to_utf8(std::string{static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)});
    return text == "?" ? "? " : text;
}

}  // namespace

void write_snapshot_png(Machine& m, const std::string& path) {
    Frame frame;
    compose_frame(m, frame);
    write_png(path, frame, kScreenWidth, kScreenHeight);
}

std::string text_dump(const Machine& m) {
    Cp932ToUtf8 convert;
    std::string out;
    for (int row = 0; row < kTextRows; ++row) {
        std::string line;
        for (int column = 0; column < kTextColumns; ++column) line += cell_text(text_cell(m, column, row), convert);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
    // What a tool put on the window's frame, below the screen's 25 lines.
    if (!m.window_title.empty()) out += "title: " + m.window_title + "\n";
    return out;
}

void write_text_dump(Machine& m, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << text_dump(m);
    if (!out) fatal_error({"dump: cannot write ", path});
}

}  // namespace k2
