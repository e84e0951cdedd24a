/*
 * Saves the screen for inspection in two forms: a PNG of the composed picture and a UTF-8 text of
 * the character cells. The picture goes from compose_frame through write_png, which needs no
 * Context and takes a frame of a given size. The text goes cell by cell through cell_text, which
 * keeps the columns aligned by giving a two-column character its whole text in the left cell. A
 * file that cannot be opened ends in fatal_error.
 */
#include "platform/snapshot.hpp"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <memory>

#include "platform/console.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"

namespace k2 {

namespace {

// The ASCII character a game-font code stands for (see print_game_text), or 0.
char game_font_ascii(uint16_t jis) {
    // 7621h to 765Fh map to 21h to 5Fh, so 7641h gives 41h, "A"; the next range continues at 60h,
    // so 7722h gives 61h, "a".
    if (jis >= 0x7621 && jis <= 0x765F) return static_cast<char>(jis - 0x7600);
    if (jis >= 0x7721 && jis <= 0x773F) return static_cast<char>(jis - 0x7721 + 0x60);
    if (jis == 0x7741) return '\\';  // the backslash of use_back_slash
    return 0;
}

// Returns "?" when the converter cannot be opened or the bytes are not valid; cell_text relies on
// that exact string to recognise a failure.
std::string cp932_to_utf8(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size(), out_left = out.size();
    char* dst = out.data();
    size_t result = iconv(cd, &in, &in_left, &dst, &out_left);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) return "?";
    // iconv leaves in out_left the bytes it did not use, so this cuts the zero padding off.
    out.resize(out.size() - out_left);
    return out;
}

// The order of the tests matters: a semigraphic cell's code is a pattern, not a character, so the
// attribute is tested before the code is read as text.
std::string cell_text(const TextCell& cell) {
    if (cell.attr & kAttrSemigraphic) return cell.code ? "\u2588" : " ";
    // The left half has already given the text of both columns, so the right half adds nothing.
    if (cell.code & kRightHalf) return "";
    if (cell.code < 0x20 || cell.code == 0x7F) return " ";
    if (cell.code < 0x80) return cell.code == 0x5C ? "\u00A5" : std::string(1, static_cast<char>(cell.code));
    if (cell.code < 0x100) {
        if (cell.code >= 0xA1 && cell.code <= 0xDF) return cp932_to_utf8(std::string(1, static_cast<char>(cell.code)));
        return cell.code == 0x87 ? "\u2588" : "?";  // block and line graphics
    }
    // A game-font character fills two columns but becomes one narrow letter; the added space keeps
    // the rest of the row in place.
    if (char c = game_font_ascii(cell.code)) return std::string(1, c) + " ";
    uint16_t sjis = jis_to_sjis(cell.code);
    std::string text = cp932_to_utf8(std::string{static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)});
    return text == "?" ? "? " : text;
}

}  // namespace

void write_png(const std::string& path, const Frame& frame, int width, int height) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) fatal_error({"snapshot: cannot write ", path});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        fatal_error({"snapshot: cannot write ", path});
    }
    // Built before setjmp, so that a libpng error jumping back there does not skip the
    // construction of a live object.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // libpng reports a later write error by jumping here, where setjmp then returns non-zero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fatal_error({"snapshot: cannot write ", path});
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The rows are packed with width as the stride. A pixel of 123456h gives the bytes
            // 12h, 34h, 56h; the top byte is dropped.
            uint32_t p = frame[static_cast<size_t>(y * width + x)];
            row[static_cast<size_t>(x * 3)] = static_cast<uint8_t>(p >> 16);
            row[static_cast<size_t>(x * 3 + 1)] = static_cast<uint8_t>(p >> 8);
            row[static_cast<size_t>(x * 3 + 2)] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void write_snapshot_png(Context& ctx, const std::string& path) {
    Frame frame;
    compose_frame(ctx, frame);
    write_png(path, frame, kScreenWidth, kScreenHeight);
}

// Gives one line for each text row, blank rows included, so a line's position is its screen row;
// trailing spaces are dropped.
std::string text_dump(const Context& ctx) {
    std::string out;
    for (int row = 0; row < kTextRows; ++row) {
        std::string line;
        for (int column = 0; column < kTextColumns; ++column) line += cell_text(text_cell(ctx, column, row));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

void write_text_dump(Context& ctx, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << text_dump(ctx);
    // A failed open leaves the stream in a failed state, so this one test catches that too.
    if (!out) fatal_error({"dump: cannot write ", path});
}

}  // namespace k2
