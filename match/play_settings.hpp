// The settings that act on play, between the settings record and a match record: taken from
// the settings when a match is kept, put back when a kept match is played again. One table,
// kPlaySettingFields, lists them: the match record's words, the settings' fields, the match
// file's names and ranges, and the game option that sets each (the lab's options). A field
// added to PlaySettings joins the table, or the size check below fails.
#pragma once

#include <array>
#include <cstdint>

#include "match/match_record.hpp"
#include "settings/settings.hpp"

namespace k2 {

// How the game's option letter gives a setting.
enum class PlayOption : uint8_t {
    number,   // digits after the letter: "-m10"
    on_off,   // "+" or "-" after the letter: "-d+"
};

// One 16-bit setting that acts on play.
struct PlaySettingField {
    const char* name;                  // "set max_score 10" in a match file
    int16_t PlaySettings::*played;     // its word in a match record
    int16_t Settings::*setting;        // its field in the settings
    int16_t low, high;                 // the values a stored match may hold
    char option;                       // the game's option letter that sets it
    PlayOption kind;
};

inline constexpr std::array<PlaySettingField, 7> kPlaySettingFields = {{
    {"max_score", &PlaySettings::max_score, &Settings::max_score, 1, 30, 'm', PlayOption::number},
    {"max_round", &PlaySettings::max_round, &Settings::max_round, 1, 200, 'l', PlayOption::number},
    {"game_type", &PlaySettings::game_type, &Settings::game_type, 0, 1, 'n', PlayOption::on_off},    // 1 normal, 0 never_end
    {"deuce", &PlaySettings::deuce, &Settings::deuce, 0, 1, 'd', PlayOption::on_off},
    {"wait_time", &PlaySettings::wait_time, &Settings::wait_time, 0, 10, 'w', PlayOption::number},
    {"controler", &PlaySettings::controler, &Settings::controler, 0, 1, 'x', PlayOption::on_off},    // 1 normal, 0 exchanged
    {"controle_by_cursor", &PlaySettings::controle_by_cursor, &Settings::controle_by_cursor, 0, 1, 'c',
     PlayOption::on_off},                                                                              // 0 on
}};

// The two flags of PlaySettings, after the words in a match file ("set campaign 0").
struct PlayFlagField {
    const char* name;
    bool PlaySettings::*played;
};
inline constexpr std::array<PlayFlagField, 2> kPlayFlagFields = {{
    {"campaign", &PlaySettings::campaign},        // play_mode campaign
    {"show_memory", &PlaySettings::show_memory},  // the diagnostic switch
}};

// PlaySettings holds the table's words and flags and nothing else.
static_assert(sizeof(PlaySettings) ==
                  kPlaySettingFields.size() * sizeof(int16_t) + kPlayFlagFields.size() * sizeof(bool),
              "every field of PlaySettings has its row in kPlaySettingFields or kPlayFlagFields");

// The PlaySettings of the settings as they stand.
PlaySettings play_settings_of(const Settings& s);

// Writes the PlaySettings into the settings; the settings that do not act on play are left.
void apply_play_settings(Settings& s, const PlaySettings& p);

// The row of a game option letter (case-folded), or null when no play setting has it.
const PlaySettingField* play_setting_of_option(char letter);

}  // namespace k2
