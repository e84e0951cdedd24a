// The one context object: every process-wide record, reachable from one place. The program
// builds one in main(); a test builds a fresh one. It holds records only, each defined in the
// lowest layer that reads it (state/ for those several layers share), so that a layer that
// takes the context sees nothing of the layers above it.
#pragma once

#include <array>
#include <string>

#include "arith/random.hpp"
#include "kordal/program_slot.hpp"
#include "platform/dos/data_access.hpp"
#include "settings/settings_context.hpp"
#include "state/display_state.hpp"
#include "state/history_state.hpp"
#include "state/match_state.hpp"
#include "state/replay_state.hpp"
#include "state/selection_state.hpp"
#include "state/tape_state.hpp"
#include "state/title_state.hpp"

namespace k2 {

// SettingsContext holds settings, machine, match, campaign_stage, records, files and exit_state.
struct Context : SettingsContext {
    PhysicsState physics;
    RandomState random;                    // the match generator (physics and kordal)
    ProgramSlots programs;
    std::array<PlayerInfo, 2> players{};   // [0] right, [1] left
    DisplayState display;                  // what the match display remembers
    HistoryState history;                  // the recording of the round, one allocation a match
    ReplayState replay;                    // the replay viewer
    MatchTape tape;                        // the match's link to match records (the lab)
    SelectionState selection;              // the two sides of the player selection
    std::string opponent_full_name;        // the campaign opponent's name in the stage banner
    TitleState title;                      // the title screen's first-run reveal
    DataFileState data;                    // sprites loaded from KORVEL2.dat
};

}  // namespace k2
