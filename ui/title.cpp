/*
 * Shows the title picture and, if no play mode is set yet, lets the player choose one.
 * title_and_menu loads the picture with graphics switched off, runs the sweep on the first pass
 * only, then fades in, waits for the menu or a short pause, and fades out. Black text blocks hide
 * the picture during the sweep, while the fade works through the palette alone. Leaving the
 * program is decided after the fade out, from the chosen mode or from ESC or Q being held.
 */
#include "ui/title.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "datafile_offsets.hpp"
#include "match/display.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/host/ending.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/palette.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

// The menu items by number; the number is the play_mode chosen.
constexpr std::array<std::string_view, kMenuItems + 1> kMenuTexts = {
    "",                    // 0: no item
    "Campaign mode",       // 1: campaign
    "Confrontation mode",  // 2: confrontation
    "Record",              // 3: the best-players lists
    "Exit",                // 4: end the program
};
// title_menu casts the item number straight to PlayMode, so the build fails if the first or last
// number no longer matches.
static_assert(static_cast<int>(PlayMode::campaign) == 1 && static_cast<int>(PlayMode::exit) == kMenuItems);

constexpr uint16_t kCoverBlock = 0x87;     // a full block of the console's character set
constexpr uint8_t kCoverAttribute = 0x01;  // shown, colour black
constexpr int kWhite = 15;
constexpr int kReverse = 0x200;            // added to a colour: reverse video
constexpr int kSweepWidth = 4;             // columns of the moving window
constexpr int kSweepStepMs = 18;
constexpr int kFadeInStepMs = 25;
constexpr int kFadeOutStepMs = 50;
constexpr int kBriefTitleMs = 200;         // the title alone when the mode is already chosen
constexpr int kEscGroup = 0, kEscBit = 0;  // ESC, scan code 00h
constexpr int kQGroup = 2, kQBit = 0;      // Q, scan code 10h

int clamp_level(int level) { return std::clamp(level, 0, 15); }

}  // namespace

int menu_move(int selected, int key) {
    // Down from 4 gives 4 % 4 + 1 = 1. Up adds 2 instead of subtracting, so from 1 it gives 3 % 4
    // + 1 = 4 and the remainder is never taken of a negative number.
    if (key == '2' || key == 'U') return selected % kMenuItems + 1;
    if (key == '8' || key == 'D') return (selected + 2) % kMenuItems + 1;
    return selected;
}

void title_and_menu(Context& ctx) {
    text_display(ctx.machine, true);
    set_pages(ctx.machine, 1, 1);
    graphics_display(ctx.machine, 0);
    load_g_data(ctx.machine, ctx.files, kSectionOffsets[static_cast<size_t>(Section::ttl)]);
    if (!ctx.title.swept) title_sweep(ctx);
    ctx.title.swept = true;
    title_fade(ctx);
    graphics_display(ctx.machine, 0);
    set_pages(ctx.machine, 0, 0);
}

void title_palette(Context& ctx, int level) {
    set_palette_entry(ctx.machine, 0, 0, 0, 0);
    // The clamp holds this entry at black up to level 6; at level 15 it reaches 9.
    const int dark = clamp_level(level - 6);
    set_palette_entry(ctx.machine, 2, dark, dark, dark);
    const int grey = clamp_level(level);
    set_palette_entry(ctx.machine, 8, grey, grey, grey);
    set_palette_entry(ctx.machine, 1, clamp_level(level), 0, 0);
    wait_gdc_idle(ctx.machine);
    // Every fade step drops the keys typed meanwhile, so they do not reach the menu as commands.
    flush_keys(ctx.machine);
}

void title_sweep(Context& ctx) {
    title_palette(ctx, 15);
    // All columns are covered while graphics are still off; otherwise the whole picture would show
    // before the window starts to move.
    for (int column = 0; column < kTextColumns; ++column) {
        cover_column(ctx, column, true);
        flush_keys(ctx.machine);
    }
    graphics_display(ctx.machine, 1);
    // Columns i - 3 .. i are open while the window passes; at the end all are covered again.
    for (int i = 1; i < kTextColumns + kSweepWidth; ++i) {
        // At i = 5 column 5 opens and column 1 closes, leaving 2 to 5 open. Opening must come
        // before covering: on the last pass both calls hit the last column, and the reverse order
        // would leave it open.
        cover_column(ctx, std::min(i, kTextColumns - 1), false);
        cover_column(ctx, std::max(i - kSweepWidth, 0), true);
        flush_keys(ctx.machine);
        wait_ms(ctx.machine, kSweepStepMs);
    }
    graphics_display(ctx.machine, 0);
}

void title_fade(Context& ctx) {
    set_palette_mode(ctx.machine);
    // Blackening every entry first keeps the picture invisible when graphics come on and the
    // covering text is cleared.
    for (int i = 0; i < 16; ++i) set_palette_entry(ctx.machine, i, 0, 0, 0);
    graphics_display(ctx.machine, 1);
    clear_screen(ctx.machine);
    for (int level = 0; level < 15; ++level) {
        title_palette(ctx, level);
        wait_ms(ctx.machine, kFadeInStepMs);
    }
    if (ctx.settings.play_mode == PlayMode::none) {
        title_menu(ctx);
    } else {
        wait_ms(ctx.machine, kBriefTitleMs);
    }
    // Runs from 14 down to 0, starting at the level where the fade in stopped, so there is no jump
    // in brightness.
    for (int i = 0; i < 15; ++i) {
        title_palette(ctx, 14 - i);
        wait_ms(ctx.machine, kFadeOutStepMs);
    }
    // Asks for the keys' present state because buffered key presses were discarded during the
    // fade.
    if (key_held(ctx.machine, kEscGroup, kEscBit) || key_held(ctx.machine, kQGroup, kQBit)) orderly_exit(0);
    if (ctx.settings.play_mode == PlayMode::exit) orderly_exit(0);
}

void title_menu(Context& ctx) {
    int selected = 1;
    text_display(ctx.machine, true);
    for (;;) {
        draw_menu(ctx, selected);
        const char key = read_command_key(ctx.machine);
        selected = menu_move(selected, key);
        if (key == ' ') break;
        if (key == 'Q') {
            // Q stands for the last item, so the exit goes through the normal fade out.
            selected = kMenuItems;
            break;
        }
    }
    ctx.settings.play_mode = static_cast<PlayMode>(selected);
    text_display(ctx.machine, false);
    clear_screen(ctx.machine);
}

void draw_menu(Context& ctx, int selected) {
    for (int item = 1; item <= kMenuItems; ++item) {
        // Drops keys pressed while the menu is being drawn, so only a later press moves the
        // cursor.
        flush_keys(ctx.machine);
        set_text_colour(ctx.machine, item == selected ? kReverse + kWhite : kWhite);
        // Items 1 to 4 land on rows 17, 19, 21 and 23.
        show_message(ctx, 2 * item + 15, kMenuTexts[static_cast<size_t>(item)], false);
    }
}

void cover_column(Context& ctx, int column, bool on) {
    for (int row = 0; row < kTextRows; ++row) {
        TextCell& cell = text_cell(ctx.machine, column, row);
        // Code 0 puts no block in the cell, so the graphics behind the text show through.
        cell.code = on ? kCoverBlock : 0;
        cell.attr = kCoverAttribute;
    }
}

}  // namespace k2
