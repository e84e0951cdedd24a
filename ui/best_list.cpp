/*
 * Draws a rank's ten best records on the text screen and lets the player name a new one. The
 * screens work on ctx.records.best: it is filled first, show_best_list draws it and ends in
 * name_entry, which edits the name of the record marked is_new in place or, without one, just
 * waits for a key. After a campaign the list is saved only once that has returned. Browsing the
 * ranks goes through the same drawing, with settings.rank choosing the list and its title.
 */
#include "ui/best_list.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "datafile/builtin_names.hpp"
#include "datafile_offsets.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/machine/palette.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/language.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "settings/score_file.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

constexpr int kWhite = 15;
constexpr int kNewColour = 4;          // red: the new record's row
// Follows from the format in draw_record: 18 characters stand before the name (5 + 5 + 8), each
// two columns wide, and the row starts at column 2, so 2 + 36 = 38. A change of either format
// moves it.
constexpr int kNameColumn = 38;        // where the name stands in a record row (double-width text)
constexpr int kHeadingRow = 3;
constexpr int kFirstRecordRow = 5;     // record i on row 2 i + 5
constexpr std::size_t kNameBytes = 10;
constexpr int kRanks = 3;

// PC-9801 scan codes of the keys the name entry looks at.
constexpr uint8_t kScanEsc = 0x00;
constexpr uint8_t kScanBs = 0x0E;
constexpr uint8_t kScanH = 0x22;
constexpr uint8_t kScanUp = 0x3A;
constexpr uint8_t kScanDown = 0x3D;
constexpr uint8_t kScanHome = 0x3E;
constexpr uint8_t kScanCtrl = 0x74;
constexpr uint8_t kReturn = 0x0D;

// Splits a scan code into key group and bit: 0x3A (58) is group 7, bit 2. This asks for the key's
// state now, not for a key press read earlier.
bool held(Context& ctx, uint8_t scan) { return key_held(ctx.machine, scan / 8, scan % 8); }

int record_row(int i) { return 2 * i + kFirstRecordRow; }

int new_record_index(const Context& ctx) {
    for (int i = 0; i < kBestPlayers; ++i)
        if (ctx.records.best[static_cast<std::size_t>(i)].is_new) return i;
    return -1;
}

void draw_record(Context& ctx, int i) {
    const BestRecord& record = ctx.records.best[static_cast<std::size_t>(i)];
    set_cursor_position(ctx.machine, 2, record_row(i));
    set_text_colour(ctx.machine, record.is_new ? kNewColour : kWhite);
    // A stage past the rank's last one means the rank was cleared. "All" is padded to the five
    // characters of "%3d  " so that the columns after it stay in line.
    if (record.stage > kStagesPerRank)
        print_game_text(ctx.machine, "All  ");
    else
        print_game_text(ctx.machine, "%3d  ", record.stage);
    print_game_text(ctx.machine, "%3d  %5.2f%%  %10.10s  %8.8s", record.goal_difference,
                    static_cast<double>(record.timeout_share), record.name.c_str(), record.date.c_str());
}

// Redraws the whole name field, right-aligned in ten characters, so a shortened name leaves
// nothing behind. The block after it shows that more can be typed; at ten bytes a space wipes it
// out.
void draw_name(Context& ctx, int i, const std::string& name) {
    static const std::string cursor_block = utf8_to_sjis("■");
    set_cursor_position(ctx.machine, kNameColumn, record_row(i));
    set_text_colour(ctx.machine, kNewColour);
    print_game_text(ctx.machine, "%10.10s", name.c_str());
    console_printf(ctx.machine, "%s", name.size() < kNameBytes ? cursor_block.c_str() : " ");
}

// The heading over the columns: the game's, or in the English edition the data file's English
// line (the same columns).
std::string column_heading(Context& ctx) {
    if (!english_edition())
        return utf8_to_sjis(" Stage   得失点差       時間切れ    　              名前　　            日付");
    // Takes the section's first line only, up to LF and without CR. An empty line or a lone "$"
    // counts as a damaged data file.
    FileStream file = open_section(ctx.files, section_offset(EnglishSection::bst), "rb");
    std::string line;
    for (int c = 0; (c = std::fgetc(file.get())) != EOF && c != '\n';)
        if (c != '\r') line += static_cast<char>(c);
    if (line.empty() || line == "$") fatal_error({"<KORVEL2.dat> ", fatal_text(FatalText::damaged), "(show_best_list)"});
    return line;
}

}  // namespace

void show_best_list(Context& ctx, bool with_picture) {
    // The graphics stay hidden while the picture is loaded and the text drawn, and come back just
    // before the name entry waits for a key.
    graphics_display(ctx.machine, 0);
    set_pages(ctx.machine, 0, 0);
    if (with_picture) {
        load_g_data(ctx.machine, ctx.files, kSectionOffsets[static_cast<std::size_t>(Section::rec)]);
        // At full brightness, also after a campaign, whose last match faded the palette out.
        set_palette_level(ctx.machine, 15);
    }
    clear_screen(ctx.machine);
    text_display(ctx.machine, true);   // the main menu leaves it hidden
    set_text_colour(ctx.machine, kWhite);
    // The title in the double-width font is 38 to 40 characters: it fills the top row.
    set_cursor_position(ctx.machine, 1, 1);
    print_game_text(ctx.machine, "List of The Best Players %s", std::string(rank_text(ctx.settings.rank)).c_str());
    const std::string heading = column_heading(ctx);
    set_cursor_position(ctx.machine, 2, kHeadingRow);
    console_printf(ctx.machine, "%s", heading.c_str());
    for (int i = 0; i < kBestPlayers; ++i) draw_record(ctx, i);
    set_text_colour(ctx.machine, kWhite);
    graphics_display(ctx.machine, 1);
    name_entry(ctx);
}

void name_entry(Context& ctx) {
    // Drops keys still waiting from before, so that they neither close the list nor get into the
    // name.
    flush_keys(ctx.machine);
    const int i = new_record_index(ctx);
    if (i < 0) {
        read_key(ctx.machine);
        return;
    }
    std::string& name = ctx.records.best[static_cast<std::size_t>(i)].name;
    // Kept across key presses, so typing or deleting in between does not restart the walk through
    // the names.
    int offered = i;  // the list position the cursor keys offer next from
    for (;;) {
        draw_name(ctx, i, name);
        const KeyPress press = read_key(ctx.machine);
        flush_keys(ctx.machine);
        // Editing keys are recognised by being held down after the read, and are tested before
        // plain characters; an H without CTRL thus falls through and is typed.
        if (held(ctx, kScanHome)) {
            name.clear();
        } else if (press.ch == kReturn || press.scan == kScanEsc) {
            break;
        } else if (held(ctx, kScanBs) || (held(ctx, kScanH) && held(ctx, kScanCtrl))) {
            if (!name.empty()) name.pop_back();
        } else if (held(ctx, kScanDown) || held(ctx, kScanUp)) {
            // Going up adds kBestPlayers - 1 rather than subtracting 1, which keeps the remainder
            // from turning negative: with ten players, 0 goes to (0 + 9) % 10 = 9.
            offered = (offered + (held(ctx, kScanDown) ? 1 : kBestPlayers - 1)) % kBestPlayers;
            name = copy_trimmed(ctx.records.best[static_cast<std::size_t>(offered)].name, kNameBytes);
        } else if (press.ch >= 0x20 && press.ch <= 0x7F && name.size() < kNameBytes) {
            name += static_cast<char>(press.ch);
        }
    }
    draw_name(ctx, i, name);
    set_text_colour(ctx.machine, kWhite);
}

void show_records(Context& ctx) {
    // The setting itself is the loop counter because show_best_list takes the title's rank from
    // it.
    for (ctx.settings.rank = 0; ctx.settings.rank < kRanks; ++ctx.settings.rank) {
        load_best_list(ctx, ctx.settings.rank);
        sort_best_list(std::span(ctx.records.best).first(kBestPlayers));
        // The picture is loaded for the first rank only; the later lists are drawn over it.
        show_best_list(ctx, ctx.settings.rank == 0);
        if (held(ctx, kScanEsc)) break;
    }
}

void record_campaign_result(Context& ctx) {
    const int rank = add_campaign_record(ctx);
    show_best_list(ctx, true);
    // Must come after show_best_list, whose name entry writes the typed name into the record;
    // saved earlier, the list would lack it.
    save_best_list(ctx, rank);
}

}  // namespace k2
