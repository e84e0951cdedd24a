/*
 * Turns editable asset sources into the bytes of data-file sections, with helpers that take
 * pictures back from planes to indices and PNG. Text sources go through read_file and split_lines
 * into a loop whose index is the line number less one, so a fault can name its line. The sprite,
 * font and palette readers append to a string in stored order and check the final count. A PNG
 * becomes one index a pixel first, then bit planes. No state is kept between calls, and faults
 * leave as AssetError.
 */
#include "datafile/asset_readers.hpp"

#include <iconv.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "datafile/sections.hpp"

namespace k2::build {

namespace {

// Accepts LF and CRLF ends. A newline at the very end adds no empty line, but empty lines between
// others are kept, so that lines[i] is line i + 1 of the file: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Gives -1 for anything but a hexadecimal digit; test for that before using the value as a colour.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

// Lines that matter in an art file: comments ('#' in the first column, but not inside a
// block of rows) and empty lines are skipped by the callers.
bool is_comment_or_blank(const std::string& line) { return trim(line).empty() || line[0] == '#'; }

}  // namespace

// Binary mode keeps CR bytes, which split_lines then removes. An empty file gives an empty string,
// not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError(path, "cannot be opened");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw AssetError(path, "cannot be written");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw AssetError(path, "cannot be written");
}

// Bit p of a pixel's index goes to plane p, and the leftmost pixel of a byte takes its top bit.
// Index 5 at x = 10 sets bit 0x20 of byte 1 of the row, in planes 0 and 2. The input must hold 640
// indices for each of the kPictureRows rows.
PicturePlanes indices_to_planes(const std::vector<uint8_t>& indices) {
    PicturePlanes planes;
    for (auto& p : planes) p.assign(kVisiblePlaneBytes, 0);
    for (int y = 0; y < kPictureRows; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t c = indices[static_cast<std::size_t>(y) * 640 + x];
            for (int p = 0; p < 4; ++p)
                if (c >> p & 1) planes[p][y * kPictureRowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return planes;
}

// The inverse of indices_to_planes: it gathers the same bit from the four planes, plane 0 as the
// lowest bit of the index. Both must keep the same bit order.
std::vector<uint8_t> planes_to_indices(const PicturePlanes& planes) {
    std::vector<uint8_t> indices(640 * 400, 0);
    for (int y = 0; y < kPictureRows; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t c = 0;
            for (int p = 0; p < 4; ++p)
                if (planes[p][y * kPictureRowBytes + x / 8] & (0x80 >> (x % 8))) c |= static_cast<uint8_t>(1 << p);
            indices[static_cast<std::size_t>(y) * 640 + x] = c;
        }
    return indices;
}

PicturePlanes read_picture_png(const std::string& path, uint16_t allowed) {
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Owns the file, so that each throw below closes it; libpng does not close a file given to
    // png_init_io.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw AssetError(path, "cannot be opened");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw AssetError(path, "libpng could not start");
    std::vector<uint8_t> indices;
    std::string failure;
    // No error handler was given, so libpng reports a fault by jumping back here with a nonzero
    // value. The structs must be freed before the throw, since nothing else owns them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw AssetError(path, "is not a readable PNG");
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // A wrong format is noted in failure instead of thrown, so that this path too reaches the
    // png_destroy_read_struct below.
    if (width != 640 || height != 400) {
        failure = "must be 640 x 400 pixels, is " + std::to_string(width) + " x " + std::to_string(height);
    } else if ((type != PNG_COLOR_TYPE_PALETTE && type != PNG_COLOR_TYPE_GRAY) || depth > 8) {
        failure = "must be an indexed (palette) PNG of at most 8 bits per pixel";
    } else {
        // Spreads depths 1, 2 and 4 to one byte a pixel without scaling the values: a 4-bit 15
        // stays index 15. The rows of 640 bytes rely on it, and png_read_update_info must follow
        // for it to take effect.
        if (depth < 8) png_set_packing(png);
        png_read_update_info(png, info);
        indices.assign(640 * 400, 0);
        std::vector<png_bytep> rows(400);
        for (int y = 0; y < 400; ++y) rows[y] = indices.data() + y * 640;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!failure.empty()) throw AssetError(path, failure);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const uint8_t c = indices[i];
        // The test against 15 comes first and keeps the shift within the 16-bit mask. A mask of
        // 0x107 admits 0, 1, 2 and 8. In the message, i = 1283 is pixel (3, 2).
        if (c > 15 || !(allowed >> c & 1))
            throw AssetError(path, "pixel (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) +
                                       ") has colour index " + std::to_string(c) + ", which this picture may not use");
    }
    return indices_to_planes(indices);
}

void write_indexed_png(const std::string& path, const std::vector<uint8_t>& indices,
                       const std::array<std::array<uint8_t, 3>, 16>& palette) {
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw AssetError(path, "cannot be written");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw AssetError(path, "libpng could not start");
    // Four bits a pixel, two pixels a byte, the left one in the high nibble.
    std::vector<uint8_t> packed(320 * 400);
    // Needs 256000 indices. Higher bits of an index are dropped: 2 and 11 side by side pack to
    // 0x2B.
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<uint8_t>((indices[2 * i] & 15) << 4 | (indices[2 * i + 1] & 15));
    std::vector<png_bytep> rows(400);
    for (int y = 0; y < 400; ++y) rows[y] = packed.data() + y * 320;
    png_color colours[16];
    // Times 17 spreads a 4-bit level over the full byte: 0 stays 0, 8 becomes 136 and 15 becomes
    // 255.
    for (int i = 0; i < 16; ++i)
        colours[i] = {static_cast<png_byte>(palette[i][0] * 17), static_cast<png_byte>(palette[i][1] * 17),
                      static_cast<png_byte>(palette[i][2] * 17)};
    // The row pointers, packed pixels and colours are built before this point, so a jump back from
    // libpng skips no destructor. Keep new C++ objects above it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw AssetError(path, "could not be written as PNG");
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, 640, 400, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// The order in the file alone decides which sprite is which: the name after "sprite" is not looked
// at. Three sprites of five 128-byte blocks make the 1920 bytes.
std::string read_sprite_art(const std::string& path) {
    const std::vector<std::string> lines = split_lines(read_file(path));
    std::string section;
    std::size_t i = 0;
    int sprites = 0;
    while (i < lines.size()) {
        if (is_comment_or_blank(lines[i])) {
            ++i;
            continue;
        }
        if (lines[i].rfind("sprite", 0) != 0)
            throw AssetError(path, "line " + std::to_string(i + 1) + ": expected \"sprite <name>\"");
        if (sprites == 3) throw AssetError(path, "holds more than three sprites");
        ++i;
        std::array<std::array<uint8_t, 128>, 5> blocks{};   // mask, planes 0..3
        // Rows are taken without skipping comments or blank lines, so either inside a block is an
        // error. The loop moves i along with row and leaves it on the line after the block.
        for (int row = 0; row < 32; ++row, ++i) {
            if (i >= lines.size()) throw AssetError(path, "sprite " + std::to_string(sprites + 1) + " has fewer than 32 rows");
            const std::string& line = lines[i];
            if (line.size() != 32)
                throw AssetError(path, "line " + std::to_string(i + 1) + ": a sprite row must be 32 characters");
            for (int x = 0; x < 32; ++x) {
                const char ch = line[x];
                // '.' leaves mask and planes clear, while '0' sets the mask bit alone: a pixel of
                // colour 0 that belongs to the sprite.
                if (ch == '.') continue;
                const int c = hex_digit(ch);
                if (c < 0)
                    throw AssetError(path, "line " + std::to_string(i + 1) + ": '" + std::string(1, ch) +
                                               "' is neither '.' nor a colour digit");
                // Four bytes make a row. An 'a' at row 2, x = 9 falls in byte 9, bit 0x40, and
                // with index 10 sets planes 1 and 3 besides the mask.
                const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
                const int byte = row * 4 + x / 8;
                blocks[0][byte] |= bit;   // every plane bit lies inside the mask
                for (int p = 0; p < 4; ++p)
                    if (c >> p & 1) blocks[1 + p][byte] |= bit;
            }
        }
        for (const auto& block : blocks) section.append(block.begin(), block.end());
        ++sprites;
    }
    if (sprites != 3) throw AssetError(path, "must hold three sprites (right player, left player, ball)");
    return section;
}

// Bit 0x8000 is the first column and 0x0001 the last. The rows are combined first because the
// glyph must move as a whole: rows 0x8000 and 0x0180 become 0x4000 and 0x00C0. With the last
// column in use, a shift would lose its dots.
std::array<uint16_t, 16> keep_first_column_blank(std::array<uint16_t, 16> rows) {
    uint16_t used = 0;
    for (uint16_t bits : rows) used |= bits;
    if ((used & 0x8000) == 0 || (used & 0x0001) != 0) return rows;
    for (uint16_t& bits : rows) bits = static_cast<uint16_t>(bits >> 1);
    return rows;
}

// Codes must follow one another without a gap, because the section stores no codes: a glyph is
// found by its place, 32 bytes for each code from 21 on. Code 23 therefore starts at byte 64.
std::string read_font_art(const std::string& path) {
    const std::vector<std::string> lines = split_lines(read_file(path));
    std::string section;
    std::size_t i = 0;
    int next_code = 0x21;
    while (i < lines.size()) {
        if (is_comment_or_blank(lines[i])) {
            ++i;
            continue;
        }
        const std::string head = lines[i];
        if (head.rfind("glyph ", 0) != 0)
            throw AssetError(path, "line " + std::to_string(i + 1) + ": expected \"glyph <hex code>\"");
        // Parsing stops at the first character that is no hexadecimal digit, so text after the
        // code is ignored. A head without digits gives 0, which never equals next_code and is
        // refused below.
        const int code = static_cast<int>(std::strtol(head.c_str() + 6, nullptr, 16));
        if (code != next_code) {
            char want[8];
            std::snprintf(want, sizeof want, "%02X", next_code);
            throw AssetError(path, "line " + std::to_string(i + 1) + ": expected the glyph of " + want);
        }
        ++i;
        std::array<uint16_t, 16> rows{};
        // Inside a block '#' is a dot, even in the first column, so these 16 lines must not pass
        // through is_comment_or_blank.
        for (int row = 0; row < 16; ++row, ++i) {
            if (i >= lines.size()) throw AssetError(path, "glyph " + head.substr(6) + " has fewer than 16 rows");
            const std::string& line = lines[i];
            if (line.size() != 16)
                throw AssetError(path, "line " + std::to_string(i + 1) + ": a glyph row must be 16 characters");
            uint16_t bits = 0;
            for (int x = 0; x < 16; ++x) {
                if (line[x] == '#') bits |= static_cast<uint16_t>(0x8000 >> x);
                else if (line[x] != '.')
                    throw AssetError(path, "line " + std::to_string(i + 1) + ": only '#' and '.' may draw a glyph");
            }
            rows[static_cast<size_t>(row)] = bits;
        }
        // The high byte goes first, so the left eight dots precede the right eight: 0x4001 is
        // stored as 40 01.
        for (uint16_t bits : keep_first_column_blank(rows)) {
            section.push_back(static_cast<char>(bits >> 8));
            section.push_back(static_cast<char>(bits & 0xFF));
        }
        ++next_code;
    }
    // next_code is one past the last glyph read, and 0x90 - 0x21 = 111. This catches both a short
    // file and one with glyphs after 8F.
    if (next_code != 0x90) throw AssetError(path, "must hold the 111 glyphs 21 to 8F");
    return section;
}

std::array<std::array<uint8_t, 3>, 16> parse_palette_levels(const std::string& path) {
    const std::vector<std::string> lines = split_lines(read_file(path));
    std::array<std::array<uint8_t, 3>, 16> levels{};
    int entries = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // Unlike in the art files, '#' may follow the values on a line; the rest of the line is
        // cut before parsing.
        if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        if (trim(line).empty()) continue;
        std::istringstream in(line);
        int values[4];
        std::string rest;
        // The second read must fail: a fifth word on the line is an error.
        if (!(in >> values[0] >> values[1] >> values[2] >> values[3]) || (in >> rest))
            throw AssetError(path, "line " + std::to_string(i + 1) + ": expected \"index red green blue\"");
        if (values[0] != entries)
            throw AssetError(path, "line " + std::to_string(i + 1) + ": expected entry " + std::to_string(entries));
        for (int c = 1; c < 4; ++c)
            if (values[c] < 0 || values[c] > 15)
                throw AssetError(path, "line " + std::to_string(i + 1) + ": levels run from 0 to 15");
        // A 17th line numbered 16 passes the order check above, so this must stand before the
        // write to levels[entries].
        if (entries == 16) throw AssetError(path, "holds more than 16 entries");
        levels[entries] = {static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3])};
        ++entries;
    }
    if (entries != 16) throw AssetError(path, "must hold the 16 entries 0 to 15");
    if (levels[0] != std::array<uint8_t, 3>{0, 0, 0}) throw AssetError(path, "entry 0 must be black (0 0 0)");
    return levels;
}

// Each line is four fields of three characters and CR LF, 14 bytes, and 16 lines make 224. Entry 7
// with levels 10, 0 and 15 becomes "  7 10  0 15". The fixed width holds because
// parse_palette_levels has bounded the numbers to two digits.
std::string read_palette(const std::string& path) {
    const auto levels = parse_palette_levels(path);
    std::string section;
    for (int i = 0; i < 16; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%3d%3d%3d%3d\r\n", i, levels[i][0], levels[i][1], levels[i][2]);
        section += line;
    }
    if (section.size() != kPaletteSectionBytes) throw AssetError(path, "palette text has the wrong size");
    return section;
}

std::string to_sjis(const std::string& asset, std::string_view utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw AssetError(asset, "iconv has no CP932");
    std::string in(utf8);
    // A CP932 character takes at most two bytes and comes from at least one byte of UTF-8, so
    // twice the input is room enough for a single iconv call.
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    // src_left counts the bytes not yet converted, so the difference is where conversion stopped,
    // counted from 0 within the given text. An incomplete UTF-8 sequence at the end is reported
    // the same way.
    if (r == static_cast<std::size_t>(-1))
        throw AssetError(asset, "holds text with no Shift-JIS form near byte " + std::to_string(in.size() - src_left));
    // Cuts the unused tail; empty input gives an empty string.
    out.resize(out.size() - dst_left);
    return out;
}

// Nothing is skipped here: blank lines and lines with '#' are text, and with a width set a blank
// line becomes all spaces.
std::vector<std::string> read_text_lines(const std::string& path, std::size_t width) {
    std::string text = read_file(path);
    std::vector<std::string> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string sjis = to_sjis(path, lines[i]);
        if (width != 0) {
            // The width is measured after conversion, in Shift-JIS bytes and not in UTF-8 bytes or
            // characters: three two-byte characters at width 79 take 6 bytes and get 73 spaces.
            // The check also keeps the subtraction below from wrapping around.
            if (sjis.size() > width)
                throw AssetError(path, "line " + std::to_string(i + 1) + " is " + std::to_string(sjis.size()) +
                                           " bytes in Shift-JIS, more than " + std::to_string(width));
            sjis.append(width - sjis.size(), ' ');
        }
        lines[i] = sjis;
    }
    return lines;
}

}  // namespace k2::build
