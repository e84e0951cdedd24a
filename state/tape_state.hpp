// The tick loop's link to match records (match/match_tape.hpp has the hooks): where the inputs
// of every tick go and come from, and what a trace keeps of each program run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "state/program_frame.hpp"

namespace k2 {

struct MatchRecord;   // match/match_record.hpp

struct MatchTape {
    MatchRecord* sink = nullptr;            // filled as the match plays; not owned
    const MatchRecord* source = nullptr;    // the inputs are taken from here; not owned
    std::shared_ptr<MatchRecord> saving;    // the game's own record for KORVEL2_SAVE_MATCHES
    size_t round = 0;                       // index of the round in play (0 before the first)
    size_t tick = 0;                        // index of the next tick in that round
    // When set, every program run of a tick leaves its system variables and constants as they
    // stood at the run's end (what it was given, with what it assigned) in `seen` (a trace).
    bool keep_seen = false;
    struct Seen {
        std::array<int16_t, kSystemVariables> system{};
        std::array<int16_t, kConstants> constants{};
    };
    std::array<Seen, 2> seen{};             // [0] right, [1] left
    bool any() const { return sink != nullptr || source != nullptr; }
};

}  // namespace k2
