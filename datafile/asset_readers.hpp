// Readers of the editable asset sources under assets/, for the data-file builder. Each reader
// checks its input and throws AssetError naming the asset and what is wrong with it.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/picture_codec.hpp"

namespace k2::build {

struct AssetError : std::runtime_error {
    AssetError(const std::string& asset, const std::string& what) : std::runtime_error(asset + ": " + what) {}
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

// A 640 x 400 PNG of palette indices 0 to 15 (palette or grey type, bit depth 1 to 8), as
// four planes of 32000 bytes. `allowed` is a 16-bit mask of the indices the picture may use.
PicturePlanes read_picture_png(const std::string& path, uint16_t allowed = 0xFFFF);

// The indices of a 640 x 400 picture, row by row (for tests and the decoder's own checks).
std::vector<uint8_t> planes_to_indices(const PicturePlanes& planes);
PicturePlanes indices_to_planes(const std::vector<uint8_t>& indices);

// Three 32 x 32 sprites as text art: "sprite <name>" then 32 rows of 32 characters, '.' for a
// pixel outside the mask and a hexadecimal digit for the colour index of a pixel inside it.
// Returns the 1920-byte section: per sprite the mask and the planes 0 to 3, 128 bytes each.
std::string read_sprite_art(const std::string& path);

// The 111 game-font glyphs as text art: "glyph <hex code>" for the codes 21 to 8F in order,
// each followed by 16 rows of 16 characters, '#' for a dot and '.' for none. Returns the
// 3552-byte section.
std::string read_font_art(const std::string& path);
// A glyph's rows with its first column blank: a glyph that draws in it and leaves its last
// column blank moves one column right, so that reversed text keeps the first stroke of its first
// letter apart from the plain cells before it. A glyph that draws in both (a piece meant to join
// its neighbours) stays as it is.
std::array<uint16_t, 16> keep_first_column_blank(std::array<uint16_t, 16> rows);

// The palette as 16 lines "index red green blue" (4-bit levels) for the entries 0 to 15 in
// order; '#' starts a comment. Returns the 224-byte section text.
std::string read_palette(const std::string& path);
std::array<std::array<uint8_t, 3>, 16> parse_palette_levels(const std::string& path);

// Writes 640 x 400 palette indices as a 16-colour indexed PNG; `palette` holds 4-bit levels.
void write_indexed_png(const std::string& path, const std::vector<uint8_t>& indices,
                       const std::array<std::array<uint8_t, 3>, 16>& palette);

// UTF-8 to Shift-JIS (CP932); throws for a character that has no Shift-JIS form.
std::string to_sjis(const std::string& asset, std::string_view utf8);

// A text of UTF-8 lines converted to Shift-JIS lines, each padded with spaces to `width` bytes
// (0: no padding); a line longer than `width` is an error.
std::vector<std::string> read_text_lines(const std::string& path, std::size_t width);

}  // namespace k2::build
