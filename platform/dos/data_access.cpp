/*
 * Reads the sections of one data file that lies in the program's directory. The loaders go through
 * open_section, which builds the path with get_dir, opens the file and seeks to a fixed offset, so
 * the later reads run on from there and the stream closes when its owner goes out of scope.
 * Sprites end up in DataFileState, while glyphs, palette entries and painted pictures go into the
 * Machine. Pictures take another path: load_g_data hands the file's path and an offset to
 * run_title_program, which paints straight into the draw page. Short or malformed sprite, font and
 * palette data ends in damaged_section, which does not return.
 */
#include "platform/dos/data_access.hpp"

#include <cctype>
#include <string>

#include "datafile/title_program.hpp"
#include "datafile_offsets.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"

namespace k2 {

namespace {

constexpr std::string_view kDataFileName = "KORVEL2.dat";

// The tag completes the bracket opened in the first piece, so "pal" gives "<KORVEL2.dat / pal> "
// ahead of the message text.
[[noreturn]] void damaged_section(std::string_view tag) {
    fatal_error({"<KORVEL2.dat / ", std::string(tag) + "> ", fatal_text(FatalText::damaged)});
}

// The next run of decimal digits from `pos` on, or -1 when the text has no more digits.
long next_number(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && !std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    // No digit left is reported as -1, which cannot be mistaken for a parsed value because a minus
    // sign is skipped like other non-digits.
    if (pos >= text.size()) return -1;
    long value = 0;
    // The bound stops after at most six significant digits, so a long run cannot overflow the
    // value. On "12 7", starting at 0, this returns 12 and leaves pos at 2, ready for the next
    // call to find 7.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && value < 100000)
        value = value * 10 + (text[pos++] - '0');
    return value;
}

}  // namespace

std::string get_dir(const HostFiles& files) {
    // Installed, the data file lies in the installed data directory, not beside the program.
    if (runs_installed(files)) {
        // A directory that has no DOS form falls back to the root of drive A.
        std::string dos = host_to_dos(files, shipped_files_dir(files)).value_or("A:\\");
        if (dos.back() != '\\') dos += '\\';
        return dos;
    }
    // The program's own path as DOS would pass it, cut after its last backslash.
    std::string own = program_dir_dos(files);
    const std::size_t last = own.rfind('\\');
    if (last == std::string::npos)
        internal_fault("get_dir");
    // Keeps the backslash, so parse_path sees a directory with an empty last part.
    own.resize(last + 1);
    std::string dir = build_path(files, parse_path(files, own));
    // With an empty name and extension build_path ends in ".", as in "A:\K2\.", and dropping it
    // leaves "A:\K2\", to which a file name can be appended directly.
    if (!dir.empty() && dir.back() == '.') dir.pop_back();
    return dir;
}

FileStream open_section(const HostFiles& files, uint32_t offset, const char* mode) {
    const std::string path = get_dir(files) + std::string(kDataFileName);
    FileStream file(open_dos_file(files, path, mode));
    if (!file) fatal_file_error({"<", path, fatal_text(FatalText::cannot_open)}, host_path_for_message(files, path));
    std::fseek(file.get(), static_cast<long>(offset), SEEK_SET);
    return file;
}

FileStream open_section(const HostFiles& files, Section section, const char* mode) {
    return open_section(files, section_offset(section), mode);
}

std::vector<uint8_t> read_campaign_block(const HostFiles& files, int index) {
    // Checked before the index reaches the offset table.
    if (index < 0 || index >= kOpponentCount)
        internal_fault("read_campaign_block");
    FileStream file = open_section(files, kCampaignOffsets[index], "rb");
    std::vector<uint8_t> block;
    // The byte is held as an int so that FFh (255), which ends a block and belongs to it, stays
    // distinct from EOF.
    for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
        block.push_back(static_cast<uint8_t>(c));
        if (c == 0x00 || c == 0x1A || c == 0xFF) break;
    }
    return block;
}

// Unlike open_section, a failed open is not fatal here: the caller gets a null stream and must
// test for it.
FileStream open_in_program_dir(const HostFiles& files, std::string_view name, const char* mode) {
    return FileStream(std::fopen(program_dir_file(files, name).c_str(), mode));
}

void load_patterns(const HostFiles& files, DataFileState& data, bool colour) {
    FileStream file = open_section(files, colour ? Section::c32 : Section::m32, "rb");
    for (uint16_t& word : data.pattern_words) {
        const int high = std::fgetc(file.get());
        const int low = std::fgetc(file.get());
        if (high == EOF || low == EOF) damaged_section(colour ? "c32" : "m32");
        // The high byte comes first in the file whatever the host's byte order: 12h, 34h becomes
        // 1234h.
        word = static_cast<uint16_t>(high << 8 | low);
    }
    // Per body: the mask, then the planes 0 to 3, 128 bytes each.
    for (int body = 0; body < kSpriteCount; ++body) {
        Sprite& sprite = data.sprites[body];
        for (int block = 0; block < 5; ++block)
            for (int i = 0; i < 128; ++i) {
                // Each body takes 640 bytes, 5 blocks of 128, and two bytes share a word. Body 1,
                // block 2, i = 5 is byte 640 + 256 + 5 = 901, so word 450 and, i being odd, its
                // low byte; it goes to planes[1][5].
                const uint16_t word = data.pattern_words[(body * 640 + block * 128 + i) / 2];
                const auto byte = static_cast<uint8_t>(i % 2 == 0 ? word >> 8 : word & 0xFF);
                if (block == 0) sprite.mask[i] = byte;
                else sprite.planes[block - 1][i] = byte;
            }
    }
}

// The reference points into data, so it is valid only as long as that object lives, and
// load_patterns must have filled it first.
const Sprite& pattern(const DataFileState& data, int body) {
    if (body < 0 || body >= kSpriteCount) internal_fault("pattern");
    return data.sprites[body];
}

void load_font(Machine& m, const HostFiles& files) {
    FileStream file = open_section(files, Section::fnt, "rb");
    // The character generator's dot access has no counterpart in the model.
    for (int i = 0; i < kGameFontChars; ++i) {
        flush_keys(m);
        CharPattern glyph{};
        // Glyphs lie back to back in the section, so each read continues where the last one
        // stopped; a partial glyph counts as damage and is not defined.
        if (std::fread(glyph.data(), 1, glyph.size(), file.get()) != glyph.size()) damaged_section("fnt");
        flush_keys(m);
        define_user_char(m, game_font_slot_code(i), glyph);
    }
}

void load_palette(Machine& m, const HostFiles& files) {
    FileStream file = open_section(files, Section::pal, "rt");
    char buffer[18];   // lines of up to 17 characters
    while (true) {
        if (!std::fgets(buffer, sizeof buffer, file.get())) damaged_section("pal");   // ended before entry 15
        const std::string line(buffer);
        // Four one-digit numbers, three separators and the newline make 8 characters, so a shorter
        // line, such as a blank one, cannot hold an entry.
        if (line.size() < 8) continue;
        std::size_t pos = 0;
        long numbers[4];
        for (long& n : numbers) {
            n = next_number(line, pos);
            if (n < 0) damaged_section("pal");
        }
        // The table has 16 entries; an index or level beyond them is a damaged section too.
        if (numbers[0] > 15 || numbers[1] > 15 || numbers[2] > 15 || numbers[3] > 15) damaged_section("pal");
        m.palette_table[numbers[0]] = {static_cast<uint8_t>(numbers[1]), static_cast<uint8_t>(numbers[2]),
                                       static_cast<uint8_t>(numbers[3])};
        // Entry 15 ends the reading wherever it appears, so entries after it would not be loaded.
        if (numbers[0] == 15) break;
    }
}

void load_g_data(Machine& m, const HostFiles& files, uint32_t offset) {
    const std::string own_path = get_dir(files) + std::string(kDataFileName);
    // The title program is the data file's head: without the file it cannot be started.
    if (FileStream probe{open_dos_file(files, own_path, "rb")}; !probe)
        fatal_error({"<KORVEL2.dat", fatal_text(FatalText::not_found)});

    const bool handler = m.handler_installed.load();
    // The handler is out of the way while the title program paints, and it is put back only if it
    // was installed before.
    if (handler) remove_retrace_handler(m);
    Page& page = m.pages[m.draw_page & 1];
    PlaneSpans planes;
    // The spans refer to the draw page's own memory, so what the title program writes is on the
    // page without a copy.
    for (int p = 0; p < 4; ++p) planes[p] = std::span<uint8_t>(page[p].data(), kPlaneStreamBytes);
    const int code = run_title_program(own_path, std::to_string(offset), planes,
                                       [&files](const std::string& path) { return open_dos_file(files, path, "rb"); });
    // Comes before the exit code is looked at, so the handler is back in place on the error paths
    // too.
    if (handler) install_retrace_handler(m);

    switch (code) {
        case title_painted: return;
        case title_cannot_open: fatal_error({"<KORVEL2.dat", fatal_text(FatalText::cannot_open_stop)});
        case title_no_memory: fatal_error({fatal_text(FatalText::no_memory)});
        case title_bad_path_or_picture:
            internal_fault("load_g_data");
        default: return;
    }
}

void show_background(Machine& m, const HostFiles& files, int16_t back_ground) {
    switch (back_ground) {
        case 0: clear_page(m, 0); return;                    // black
        case 1: case 2: case 3:                                // pictures ge0, gn0, gh0
            // The table is stepped by four entries per background: 1, 2 and 3 use entries 0, 4 and
            // 8.
            load_g_data(m, files, kFieldBackgroundOffsets[(back_ground - 1) * 4]);
            m.picture_drawn = true;
            return;
        default: return;                                       // leave, and anything else
    }
}

}  // namespace k2
