// The one context object: every process-wide record, reachable from one place. The program
// builds one in main(); a test builds a fresh one.
#pragma once

#include <array>
#include <string>

#include "arith/random.hpp"
#include "kordal/program_slot.hpp"
#include "match/display.hpp"
#include "match/history.hpp"
#include "match/match_state.hpp"
#include "match/match_tape.hpp"
#include "match/replay_viewer.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/machine/machine.hpp"
#include "settings/score_file.hpp"
#include "settings/settings.hpp"
#include "shell/exit.hpp"
#include "ui/selection_state.hpp"
#include "ui/title.hpp"

namespace k2 {

struct Context {
    // The machine obeys a few of the settings where they act: it reads them through pointers.
    Context() {
        machine.graph_mode = &settings.graph_mode;
        machine.touch_sound = &settings.touch_sound;
        machine.use_back_slash = &settings.use_back_slash;
        machine.fast_mode = &settings.fast_mode;
    }

    Settings settings;
    Machine machine;
    PhysicsState physics;
    MatchState match;
    RandomState random;                    // the match generator (physics and kordal)
    ProgramSlots programs;
    std::array<PlayerInfo, 2> players{};   // [0] right, [1] left
    DisplayState display;                  // what the match display remembers
    HistoryState history;                  // the recording of the round, one allocation a match
    ReplayState replay;                    // the replay viewer
    MatchTape tape;                        // the match's link to match records (the lab)
    SelectionState selection;              // the two sides of the player selection
    uint8_t campaign_stage = 0;            // the built-in opponent 0..29: rank * 10 + stage - 1
    std::string opponent_full_name;        // the campaign opponent's name in the stage banner
    RecordsState records;                  // the campaign's stage results and a best-players list
    TitleState title;                      // the title screen's first-run reveal
    HostFiles files;                       // drive map and current directories
    DataFileState data;                    // sprites loaded from KORVEL2.dat
    ExitState exit_state;                  // what start-up took over and the endings give back
};

}  // namespace k2
