// The tick loop's link to match records (match/match_tape.hpp has the hooks): where the inputs
// of every tick go and come from, and what a trace keeps of each program run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/program_frame.hpp"

namespace k2 {

struct MatchRecord;   // match/match_record.hpp

// A debugging mark a program drew with ?@ or ??: in its own frame (x mirrored for the right
// player when drawn), the colour as written (negative: the player's own).
struct ProgramMark {
    int16_t x = 0;
    int16_t y = 0;
    int16_t colour = -1;
    bool operator==(const ProgramMark&) const = default;
};

// What the programs' runs of one tick drew and printed, per side ([0] right): kept while a match
// is recorded (the interpreter appends to it, the tape moves it into the record).
struct RunOutput {
    std::array<std::vector<ProgramMark>, 2> marks;
    std::array<std::string, 2> printed;     // the output stream's bytes (Shift-JIS)
    std::array<std::string, 2> errors;      // the error stream's (f?)
    bool empty(int side) const {
        const auto s = static_cast<size_t>(side);
        return marks[s].empty() && printed[s].empty() && errors[s].empty();
    }
    void clear() {
        for (size_t s = 0; s < 2; ++s) {
            marks[s].clear();
            printed[s].clear();
            errors[s].clear();
        }
    }
};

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
    RunOutput pending;                      // the tick's marks and prints, on their way to the sink
    bool any() const { return sink != nullptr || source != nullptr; }
};

}  // namespace k2
