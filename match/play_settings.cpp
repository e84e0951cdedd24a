// The settings that act on play, both ways, from the one table.
#include "match/play_settings.hpp"

namespace k2 {

PlaySettings play_settings_of(const Settings& s) {
    PlaySettings p;
    for (const PlaySettingField& f : kPlaySettingFields) p.*f.played = s.*f.setting;
    // A match record has only a flag for the mode, so any mode other than campaign is kept as
    // false and comes back as confrontation.
    p.campaign = s.play_mode == PlayMode::campaign;
    p.show_memory = s.show_memory;
    return p;
}

void apply_play_settings(Settings& s, const PlaySettings& p) {
    for (const PlaySettingField& f : kPlaySettingFields) s.*f.setting = p.*f.played;
    s.play_mode = p.campaign ? PlayMode::campaign : PlayMode::confrontation;
    s.show_memory = p.show_memory;
}

const PlaySettingField* play_setting_of_option(char letter) {
    // Only A to Z get bit 0x20, so 'M' (0x4D) finds the row of 'm' (0x6D) and other characters are
    // compared unchanged.
    const char folded = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter | 0x20 : letter);
    for (const PlaySettingField& f : kPlaySettingFields) {
        if (f.option == folded) return &f;
    }
    return nullptr;
}

}  // namespace k2
