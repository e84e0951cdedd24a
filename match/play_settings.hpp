// The settings that act on play, between the settings record and a match record: taken from
// the settings when a match is kept, put back when a kept match is played again. One list of
// fields serves both ways, so a field added to PlaySettings is carried both ways or neither.
#pragma once

#include "match/match_record.hpp"
#include "settings/settings.hpp"

namespace k2 {

// The PlaySettings of the settings as they stand.
PlaySettings play_settings_of(const Settings& s);

// Writes the PlaySettings into the settings; the settings that do not act on play are left.
void apply_play_settings(Settings& s, const PlaySettings& p);

}  // namespace k2
