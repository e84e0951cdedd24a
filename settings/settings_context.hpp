// The part of the context that the settings layer takes: the settings record, the machine, the
// host's files, the campaign's records and the exit path's record. The configuration file, the
// command line and the score file read and write these only; Context (shell/context.hpp) is
// built on this part and adds the records of the layers above.
#pragma once

#include <cstdint>

#include "platform/dos/host_files.hpp"
#include "platform/machine/machine.hpp"
#include "settings/score_file.hpp"
#include "settings/settings.hpp"
#include "state/exit_state.hpp"
#include "state/match_state.hpp"

namespace k2 {

struct SettingsContext {
    // The machine obeys a few of the settings where they act: it reads them through pointers.
    SettingsContext() {
        machine.graph_mode = &settings.graph_mode;
        machine.touch_sound = &settings.touch_sound;
        machine.use_back_slash = &settings.use_back_slash;
        machine.fast_mode = &settings.fast_mode;
    }
    SettingsContext(const SettingsContext&) = delete;
    SettingsContext& operator=(const SettingsContext&) = delete;

    Settings settings;
    Machine machine;
    MatchState match;                      // the match in play, or the last one played
    uint8_t campaign_stage = 0;            // the built-in opponent 0..29: rank * 10 + stage - 1
    RecordsState records;                  // the campaign's stage results and a best-players list
    HostFiles files;                       // drive map and current directories
    ExitState exit_state;                  // what start-up took over and the endings give back
};

}  // namespace k2
