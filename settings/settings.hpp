// The settings record: every user-adjustable value of the process, each field named by its
// configuration key. Word settings hold the stored value of the chosen word (16-bit signed);
// text settings are owned strings, absent until set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace k2 {

// What the next pass of the main loop runs.
enum class PlayMode : int16_t { none = 0, campaign = 1, confrontation = 2, record = 3, exit = 4, match_table = 5 };

struct Settings {
    // Word settings (stored values, see the key table in settings/config).
    int16_t graph_mode = 'c';            // 'c' color, 'm' mono, 'n' note
    int16_t use_capial_or_small = 2;     // 0 capital, 1 small, 2 both_1, 3 both_2
    int16_t sudden_exec = 0;             // 1 on
    int16_t recognizable_dir = 150;      // directory-list capacity (word value + 2; default 150)
    int16_t back_ground = 1;             // 0 black, 1..3 picture, 4 leave
    int16_t fast_mode = 0;               // 1 on: matches run without drawing
    int16_t color_of_human = 2;          // palette entries
    int16_t color_of_dir = 3;
    int16_t color_of_file = 15;
    int16_t color_of_selected = 4;
    int16_t color_of_not_available = 0;
    int16_t normal_color = 15;
    int16_t deuce = 1;
    int16_t touch_sound = 3;             // 0..4
    int16_t controle_by_cursor = 1;      // 0 when ON (the cursor keys move the right human)
    int16_t use_back_slash = 0;          // shared with use_yen_mark: 1 backslash, 0 yen sign
    int16_t output_replay = 0;
    int16_t record_suspended_game = 1;
    int16_t record_campaign_mode = 1;
    int16_t show_mesureing = 0;
    int16_t rotate_cursor = 0;
    int16_t controler = 1;               // 1 normal, 0 exchanged
    int16_t weight_unit = 0;             // 0 kilogram, 1 pound, 2 kanme
    int16_t game_type = 1;               // 1 normal, 0 never_end
    int16_t max_score = 10;              // 1, 4, 7, 10, 15, 20, 30
    int16_t replay_case = 1;             // 1 always, 2 off, 3 left_win, 4 right_win, 5 not_even
    int16_t max_round = 200;             // 1, 4, 7, 10, 50, 100, 200
    int16_t rank = -1;                   // 0 easy, 1 normal, 2 hard, -1 none chosen
    int16_t sort_option = 0;             // 0 off, 1 new, 2 old, 3 alpabetical_1, 4 alpabetical_2
    int16_t wait_time = 2;               // 0..10 retraces of extra wait per tick

    // Text settings (Shift-JIS bytes).
    std::optional<std::string> output_file;
    std::optional<std::string> right_player_file;
    std::optional<std::string> left_player_file;
    std::optional<std::string> editor;
    std::optional<std::string> view;
    std::optional<std::string> format_str;
    std::optional<std::string> start_commands;
    std::optional<std::string> exit_commands;
    std::optional<std::string> before_shell;
    std::optional<std::string> after_shell;
    uint32_t negligible_drives = 0;      // bit n set: drive 'a' + n is left out of the drive column

    // Values only the command line sets.
    PlayMode play_mode = PlayMode::none;
    std::optional<std::string> config_file_name;
    std::string match_table_file;
    bool show_memory = false;
    bool output_result = false;
};

// Whether graph_mode asks for colour ("color"; the sprites of C32), not mono or note.
inline bool colour_graphics(const Settings& s) { return s.graph_mode == 'c' || s.graph_mode == 'C'; }

}  // namespace k2
