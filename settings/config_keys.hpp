// The configuration keys whose values are words: each key, the field it sets and its words with
// the stored values. A line's key is the first of this table that begins the line, and its value
// the first word of the key's list that begins the value text, so the order of both matters.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "settings/settings.hpp"

namespace k2 {

struct ConfigWord {
    std::string_view word;   // Shift-JIS bytes, compared without regard to ASCII case
    int16_t value;           // what the field stores
};

struct WordKey {
    std::string_view key;
    int16_t Settings::*field;
    std::span<const ConfigWord> words;
};

namespace config_words {
inline constexpr ConfigWord graph_mode[] = {{"color", 'c'}, {"mono", 'm'}, {"note", 'n'}};
inline constexpr ConfigWord name_case[] = {{"capital", 0}, {"small", 1}, {"both_1", 2}, {"both_2", 3}};
inline constexpr ConfigWord on_off[] = {{"on", 1}, {"off", 0}};
inline constexpr ConfigWord off_on[] = {{"off", 1}, {"on", 0}};  // settings stored as 0 when on
// Each capacity stores its number plus 2 (room for "*Human*" and the end of the list).
inline constexpr ConfigWord capacity[] = {{"40", 42}, {"60", 62}, {"100", 102}, {"150", 152}, {"200", 202}, {"250", 252}};
inline constexpr ConfigWord background[] = {{"black", 0}, {"leave", 4}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}};
// Colour words name entries of the game's palette.
inline constexpr ConfigWord colour[] = {{"1", 1}, {"2", 4}, {"3", 5}, {"4", 2}, {"5", 3}, {"6", 14}, {"7", 15}};
inline constexpr ConfigWord touch[] = {{"off", 0}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}};
inline constexpr ConfigWord controler[] = {{"normal", 1}, {"exchanged", 0}};
// "\x8A\xD1\x96\xDA" is the kanme unit written in Shift-JIS.
inline constexpr ConfigWord weight_unit[] = {{"kilogram", 0}, {"pound", 1}, {"\x8A\xD1\x96\xDA", 2}};
inline constexpr ConfigWord game_type[] = {{"normal", 1}, {"never_end", 0}};
inline constexpr ConfigWord max_score[] = {{"30", 30}, {"20", 20}, {"15", 15}, {"10", 10}, {"7", 7}, {"4", 4}, {"1", 1}};
inline constexpr ConfigWord replay_case[] = {{"always", 1}, {"right_win", 4}, {"left_win", 3}, {"not_even", 5}, {"off", 2}};
inline constexpr ConfigWord max_round[] = {{"200", 200}, {"100", 100}, {"50", 50}, {"10", 10}, {"7", 7}, {"4", 4}, {"1", 1}};
inline constexpr ConfigWord rank[] = {{"easy", 0}, {"normal", 1}, {"hard", 2}};
inline constexpr ConfigWord sort_option[] = {{"off", 0}, {"new", 1}, {"old", 2}, {"alpabetical_1", 3}, {"alpabetical_2", 4}};
}  // namespace config_words

inline constexpr WordKey kWordKeys[] = {
    {"graph_mode", &Settings::graph_mode, config_words::graph_mode},                   // palette
    {"use_capial_or_small", &Settings::use_capial_or_small, config_words::name_case},  // file-name case
    {"sudden_exec", &Settings::sudden_exec, config_words::on_off},                     // start at once
    {"recognizable_dir", &Settings::recognizable_dir, config_words::capacity},         // list capacity
    {"back_ground", &Settings::back_ground, config_words::background},                 // match background
    {"fast_mode", &Settings::fast_mode, config_words::on_off},                         // no drawing
    {"color_of_human", &Settings::color_of_human, config_words::colour},
    {"color_of_dir", &Settings::color_of_dir, config_words::colour},
    {"color_of_file", &Settings::color_of_file, config_words::colour},
    {"color_of_selected", &Settings::color_of_selected, config_words::colour},
    {"color_of_not_available", &Settings::color_of_not_available, config_words::colour},
    {"normal_color", &Settings::normal_color, config_words::colour},
    {"deuce", &Settings::deuce, config_words::on_off},                                 // deuce at match point
    {"touch_sound", &Settings::touch_sound, config_words::touch},                      // collision sound
    {"controle_by_cursor", &Settings::controle_by_cursor, config_words::off_on},       // 0 when on
    {"use_yen_mark", &Settings::use_back_slash, config_words::off_on},                 // same field as the next
    {"use_back_slash", &Settings::use_back_slash, config_words::on_off},
    {"output_replay", &Settings::output_replay, config_words::on_off},                 // k2replay.txt
    {"record_suspended_game", &Settings::record_suspended_game, config_words::on_off},
    {"record_campaign_mode", &Settings::record_campaign_mode, config_words::on_off},
    {"show_mesureing", &Settings::show_mesureing, config_words::on_off},
    {"rotate_cursor", &Settings::rotate_cursor, config_words::on_off},
    {"controler", &Settings::controler, config_words::controler},                     // key sets
    {"weight_unit", &Settings::weight_unit, config_words::weight_unit},
    {"game_type", &Settings::game_type, config_words::game_type},
    {"max_score", &Settings::max_score, config_words::max_score},
    {"replay_case", &Settings::replay_case, config_words::replay_case},
    {"max_round", &Settings::max_round, config_words::max_round},
    {"rank", &Settings::rank, config_words::rank},
    {"sort_option", &Settings::sort_option, config_words::sort_option},
};
static_assert(std::size(kWordKeys) == 30, "the 30 word settings, in the order lines are matched");

}  // namespace k2
