// Access to KORVEL2.dat in the program's directory: one section at a time at the offsets the
// program was built with (generated/datafile_offsets.hpp), the loaders of the sprites, the game
// font and the palette, and the title-picture program that paints a picture into the draw page.
// Every failure is a fatal error; no stream stays open past the operation that opened it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/sections.hpp"
#include "platform/machine/graphics.hpp"

namespace k2 {

struct HostFiles;
struct Machine;

inline constexpr int kPatternWords = 960;   // three sprites of 640 bytes, as 16-bit words
inline constexpr int kSpriteCount = 3;      // one per body: 0 right player, 1 left player, 2 ball

// What the data-file loaders keep for the whole run.
struct DataFileState {
    std::array<uint16_t, kPatternWords> pattern_words{};   // as read, high byte first
    std::array<Sprite, kSpriteCount> sprites{};            // the same, one sprite per body
};

struct CloseFile {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FileStream = std::unique_ptr<std::FILE, CloseFile>;

// The program's directory in DOS form, a full path ending in a backslash ("A:\HOME\ME\K2\").
std::string get_dir(const HostFiles& files);

// KORVEL2.dat opened in mode "rt" or "rb" at the absolute offset; a file that cannot be opened
// is a fatal error.
FileStream open_section(const HostFiles& files, uint32_t offset, const char* mode);
FileStream open_section(const HostFiles& files, Section section, const char* mode);

// The bytes of campaign block `index` (0 to 29) from just past its opening line (its three
// header lines first) up to and including the byte 00h, 1Ah or FFh that ends it, or to the end
// of the file: what load_program takes for a built-in program. An index outside 0 to 29 is an
// internal fault.
std::vector<uint8_t> read_campaign_block(const HostFiles& files, int index);

// A file of the program's directory, its name matched without regard to case; null when it
// cannot be opened.
FileStream open_in_program_dir(const HostFiles& files, std::string_view name, const char* mode);

// The sprites: C32 in colour, M32 for mono and note.
void load_patterns(const HostFiles& files, DataFileState& data, bool colour);
// The loaded sprite of a body (0 right player, 1 left player, 2 ball).
const Sprite& pattern(const DataFileState& data, int body);

// Defines the 111 user characters of the game font from FNT.
void load_font(Machine& m, const HostFiles& files);

// Fills the palette table from PAL (the caller then sets the entries at a level).
void load_palette(Machine& m, const HostFiles& files);

// Has the title-picture program paint the picture whose content starts at the absolute offset
// into the draw page; its exit codes become the fatal errors of a missing or unreadable data
// file, of no memory, and of a bad picture.
void load_g_data(Machine& m, const HostFiles& files, uint32_t offset);

// The background chosen by the back_ground value: 0 clears the draw page, 1-3 paint ge0, gn0 or
// gh0 and set the picture flag, anything else changes nothing.
void show_background(Machine& m, const HostFiles& files, int16_t back_ground);

}  // namespace k2
