// The settings that act on play, both ways, from one list of fields.
#include "match/play_settings.hpp"

#include <array>
#include <cstdint>

namespace k2 {
namespace {

// A 16-bit setting and its word in PlaySettings.
struct PlayField {
    int16_t PlaySettings::*played;
    int16_t Settings::*setting;
};

constexpr std::array<PlayField, 7> kPlayFields = {{
    {&PlaySettings::max_score, &Settings::max_score},
    {&PlaySettings::max_round, &Settings::max_round},
    {&PlaySettings::game_type, &Settings::game_type},
    {&PlaySettings::deuce, &Settings::deuce},
    {&PlaySettings::wait_time, &Settings::wait_time},
    {&PlaySettings::controler, &Settings::controler},
    {&PlaySettings::controle_by_cursor, &Settings::controle_by_cursor},
}};

}  // namespace

PlaySettings play_settings_of(const Settings& s) {
    PlaySettings p;
    for (const PlayField& f : kPlayFields) p.*f.played = s.*f.setting;
    p.campaign = s.play_mode == PlayMode::campaign;
    p.show_memory = s.show_memory;
    return p;
}

void apply_play_settings(Settings& s, const PlaySettings& p) {
    for (const PlayField& f : kPlayFields) s.*f.setting = p.*f.played;
    s.play_mode = p.campaign ? PlayMode::campaign : PlayMode::confrontation;
    s.show_memory = p.show_memory;
}

}  // namespace k2
