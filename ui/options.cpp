/*
 * Draws the options screen and turns key presses into changes of ctx.settings. Each entry of one
 * table pairs a function that words a setting as it stands with one that steps it to its next
 * value, so drawing and changing share the same order of lines. options_step runs the key loop: it
 * redraws the whole list, reads a key, and returns once the screen state leaves filer or a start
 * or quit request is set. The cursor is kept in ctx.selection, so it survives leaving the screen.
 */
#include "ui/options.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "match/weight.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"
#include "ui/file_moves.hpp"
#include "ui/help.hpp"
#include "ui/launch.hpp"
#include "ui/selection_screen_draw.hpp"
#include "ui/selection_screen_steps.hpp"
#include "ui/status_panel.hpp"

namespace k2 {

namespace {

constexpr int kReturnLine = 12;           // "<Return to main menu>", on row 23
constexpr int kBlankRow = 22;             // the row between line 11 and line 12
constexpr int kMaxWait = 10;              // wait_time after which comes "No wait & no display"
constexpr int16_t kGameNormal = 1, kGameNeverEnd = 0;
constexpr int16_t kBackgroundPictures = 4;  // black and the three patterns; leave is not stepped to

// The values RETURN steps max_score and max_round through, ascending.
constexpr std::array<int16_t, 7> kScores{1, 4, 7, 10, 15, 20, 30};
constexpr std::array<int16_t, 7> kRounds{1, 4, 7, 10, 50, 100, 200};

// The position is the stored value, so touch_sound 2 shows as "type 2". The step functions wrap
// with counts of their own, which must change along with the table.
constexpr std::array<const char*, 5> kTouchSounds{"off", "type 1", "type 2", "type 3", "type 4"};
constexpr std::array<const char*, 5> kBackgrounds{"black", "pattern 1", "pattern 2", "pattern 3", "leave"};
constexpr std::array<const char*, 3> kWeightUnits{"kilogram", "pound", kKanmeGlyphs};
constexpr std::array<const char*, 5> kReplayCases{"always", "off", "if left won", "if right won", "if not even"};

const char* on_off(bool on) { return on ? "on" : "off"; }

// The smallest of the values above `value`, else the first.
int16_t next_of(const std::array<int16_t, 7>& values, int16_t value) {
    // The values must ascend, as the first larger one wins: among the scores 12 gives 15, though
    // 12 is no entry, and 30 finds none and wraps to 1.
    for (int16_t v : values)
        if (v > value) return v;
    return values.front();
}

// The arguments go through C varargs, so strings must come in as const char*, not std::string. A
// result over 63 characters is cut.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

const char* table_text(const auto& table, int value) {
    return value >= 0 && value < static_cast<int>(table.size()) ? table[static_cast<size_t>(value)] : "";
}

// One line of the options screen: its text for the settings as they are, and what a press of
// SPACE on it changes. In screen order; the last line leads back to the main menu.
struct OptionLine {
    // Both members are plain function pointers, which a lambda converts to only if it captures
    // nothing.
    std::string (*text)(Context& ctx);
    void (*step)(Context& ctx);
};

constexpr std::array<OptionLine, kOptionLines> kOptionLineTable = {{
    {[](Context& ctx) -> std::string {   // 0: the wait of a tick, or fast mode
         const Settings& s = ctx.settings;
         // Tested first because fast mode is entered with wait_time 0, which would otherwise read
         // as "No wait".
         if (s.fast_mode) return "No wait & no display";
         if (s.wait_time == 0) return "No wait";
         return format("Wait = %d", s.wait_time);
     },
     [](Context& ctx) {
         Settings& s = ctx.settings;
         // The cycle is waits 0 to 10, then fast mode. From 10 the step sets fast_mode and a wait
         // of 0; the next press finds fast_mode on, skips the increment and so lands on 0 rather
         // than 1.
         if (s.wait_time == kMaxWait) {
             s.fast_mode = 1;
             s.wait_time = 0;
         } else {
             if (!s.fast_mode) ++s.wait_time;
             s.fast_mode = 0;
         }
     }},
    {[](Context& ctx) -> std::string { return format("Touch sound = %s", table_text(kTouchSounds, ctx.settings.touch_sound)); },
     [](Context& ctx) { ctx.settings.touch_sound = static_cast<int16_t>((ctx.settings.touch_sound + 1) % 5); }},   // 1
    {[](Context& ctx) -> std::string {   // 2: the points of a match
         const Settings& s = ctx.settings;
         if (s.max_score == 1) return "Sudden death";
         if (s.game_type == kGameNeverEnd) return "Never end";
         return format("%d points match ", s.max_score);
     },
     [](Context& ctx) {
         Settings& s = ctx.settings;
         // "Never end" is the stop after 30 points: max_score stays 30 while game_type changes, so
         // the next press restores the normal type and next_of wraps to 1.
         if (s.max_score == kScores.back() && s.game_type == kGameNormal) {
             s.game_type = kGameNeverEnd;
         } else {
             s.game_type = kGameNormal;
             s.max_score = next_of(kScores, s.max_score);
         }
     }},
    {[](Context& ctx) -> std::string { return format("Max round = %d", ctx.settings.max_round); },
     [](Context& ctx) { ctx.settings.max_round = next_of(kRounds, ctx.settings.max_round); }},   // 3
    {[](Context& ctx) -> std::string { return format("Deuce = %s", on_off(ctx.settings.deuce)); },
     [](Context& ctx) { ctx.settings.deuce = !ctx.settings.deuce; }},   // 4
    {[](Context& ctx) -> std::string { return format("Controler = %s", ctx.settings.controler ? "normal" : "exchanged"); },
     [](Context& ctx) { ctx.settings.controler = !ctx.settings.controler; }},   // 5
    {[](Context& ctx) -> std::string { return format("Background = %s", table_text(kBackgrounds, ctx.settings.back_ground)); },
     [](Context& ctx) {   // 6
         // The modulus of 4 keeps "leave" out of the cycle: pattern 3 goes to 4 % 4 = 0, black. A
         // stored 4 steps to 5 % 4 = 1, pattern 1.
         ctx.settings.back_ground = static_cast<int16_t>((ctx.settings.back_ground + 1) % kBackgroundPictures);
         // hand_over_players redraws the match background only when this flag is set.
         ctx.selection.background_dirty = true;
     }},
    {[](Context& ctx) -> std::string {   // 7: the unit of the weights shown
         const Settings& s = ctx.settings;
         if (s.weight_unit < 0 || s.weight_unit > 2) bad_value("weight_unit", "show_options");
         return format("Weight unit = %s", kWeightUnits[static_cast<size_t>(s.weight_unit)]);
     },
     [](Context& ctx) {
         ctx.settings.weight_unit = static_cast<int16_t>((ctx.settings.weight_unit + 1) % 3);
         disp_weight(ctx, 0);
         disp_weight(ctx, 1);
     }},
    {[](Context& ctx) -> std::string {   // 8: the letter case of file names
         // The sample goes through the same display_case as the names in the file list, so the
         // line demonstrates the style it names.
         std::string sample = "XX_XX";
         display_case(ctx.settings.use_capial_or_small, sample);
         return "File name type = " + sample;
     },
     [](Context& ctx) {
         ctx.settings.use_capial_or_small = static_cast<int16_t>((ctx.settings.use_capial_or_small + 1) % 4);
         disp_file_name(ctx, 0);
         disp_file_name(ctx, 1);
     }},
    {[](Context& ctx) -> std::string { return format("Use yen mark = %s", on_off(!ctx.settings.use_back_slash)); },
     [](Context& ctx) { ctx.settings.use_back_slash = !ctx.settings.use_back_slash; }},   // 9
    {[](Context& ctx) -> std::string {   // 10: when the replay is offered
         const Settings& s = ctx.settings;
         // The stored value counts from 1, so the table index is one less, and the step's
         // replay_case % 5 + 1 takes 4 to 5 and 5 back to 1.
         if (s.replay_case < 1 || s.replay_case > 5) bad_value("replay_case", "change_replay_case");
         return format("Replay = %s", kReplayCases[static_cast<size_t>(s.replay_case - 1)]);
     },
     [](Context& ctx) { ctx.settings.replay_case = static_cast<int16_t>(ctx.settings.replay_case % 5 + 1); }},
    {[](Context& ctx) -> std::string {   // 11: what the result file records
         const Settings& s = ctx.settings;
         if (!s.output_result) return "Don't record any game";
         if (s.record_suspended_game) return "Record suspended game";
         return "Record only ended game";
     },
     [](Context& ctx) {
         Settings& s = ctx.settings;
         // Two flags make three stops: no recording, ended games only, suspended games too.
         // record_suspended_game stays 1 when recording goes off, so it is cleared on the way back
         // in.
         if (!s.output_result) {
             s.output_result = true;
             s.record_suspended_game = 0;
         } else if (!s.record_suspended_game) {
             s.record_suspended_game = 1;
         } else {
             s.output_result = false;
         }
     }},
    {[](Context&) -> std::string { return "<Return to main menu>"; },   // 12
     [](Context& ctx) {
         ctx.selection.screen_state = ScreenState::main_menu;
         // Must precede legend_to_menu, which reads menu_item to decide what to animate and
         // highlight.
         ctx.selection.menu_item = 0;
         legend_to_menu(ctx);
     }},
}};
static_assert(kOptionLineTable.size() == kReturnLine + 1, "the last line leads back to the main menu");

// The line of a cursor position; any other position counts as the way back.
const OptionLine& option_line(int line) { return kOptionLineTable[line >= 0 && line < kReturnLine ? line : kReturnLine]; }

int line_row(int line) { return line == kReturnLine ? kFirstListRow + 13 : kFirstListRow + line; }

}  // namespace

void show_options(Context& ctx, int highlight) {
    for (int k = 0; k < kOptionLines; ++k) {
        // No option line writes row 22, so it is blanked here; an entry of a file list could
        // otherwise remain on it.
        if (k == kReturnLine) {
            set_text_colour(ctx.machine, ctx.settings.normal_color);
            set_cursor_position(ctx.machine, kListColumn, kBlankRow);
            console_printf(ctx.machine, "%44s", "");
        }
        const std::string text = option_line(k).text(ctx);
        set_cursor_position(ctx.machine, kListColumn, line_row(k));
        set_text_colour(ctx.machine, ctx.settings.normal_color + (k == highlight ? kReverseVideo : 0));
        print_game_text(ctx.machine, "%s", text.c_str());
        // The padding is printed without reverse video, so the highlight ends with the text.
        set_text_colour(ctx.machine, kWhiteText);
        // A game-text character takes two of the window's 44 columns: "Deuce = on" has 10
        // characters, fills 20 and needs 24 blanks. The test below matters because printf takes a
        // negative width as left-justified padding.
        const int rest = 44 - 2 * static_cast<int>(text.size());
        if (rest > 0) console_printf(ctx.machine, "%*s", rest, "");
    }
}

void change_option(Context& ctx, int line) { option_line(line).step(ctx); }

void options_step(Context& ctx) {
    SelectionState& selection = ctx.selection;
    int16_t& cursor = selection.options_cursor;
    cursor = static_cast<int16_t>(std::clamp<int>(cursor, 0, kReturnLine));
    draw_key_legend(ctx, 0, kListRows, LegendMode::options);
    draw_drive_column(ctx, false);
    for (;;) {
        show_options(ctx, cursor);
        switch (read_command_key(ctx.machine)) {
            case ' ':
                change_option(ctx, cursor);
                if (selection.screen_state != ScreenState::filer) return;
                break;
            case '2': cursor = static_cast<int16_t>(cursor_down(ctx, cursor, kOptionLines)); break;
            case '8': cursor = static_cast<int16_t>(cursor_up(ctx, cursor, kOptionLines)); break;
            case 'U': cursor = kReturnLine; break;
            case 'D': cursor = 0; break;
            case '4':
            case '6':
                selection.screen_state = ScreenState::main_menu;
                legend_to_menu(ctx);
                return;
            // screen_state stays filer, so if selection_screen withdraws the request because a
            // directory is chosen, its next step comes back here.
            case 'X': selection.start_request = true; return;
            case 'Q': selection.quit_request = true; return;
            case 'C': exchange_sides_on_screen(ctx, false); break;
            case 'H':
                shell_escape(ctx);
                refresh_both_sides(ctx);
                break;
            case '?':
                show_help(ctx);
                wait_release(ctx.machine, 10);
                break;
            default: break;
        }
    }
}

}  // namespace k2
