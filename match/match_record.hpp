// A match as the lab keeps it: everything that fixes how it plays (engine version, seed, the
// settings that act on play, both programs' sources, the key groups and the retrace count of
// every tick) and, per round, what it ended with, so a re-run can be checked against it. The
// positions of the ticks are not kept: the same inputs give them again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kordal/program_slot.hpp"
#include "state/match_state.hpp"
#include "platform/machine/machine.hpp"

namespace k2 {

// The version of the match engine's results. Raise it with every change that makes a stored
// match play differently: a stored match then reports which version it was played with.
inline constexpr int kEngineVersion = 1;

// The inputs one tick of the tick loop reads from outside the match.
struct TickInput {
    std::array<uint8_t, kKeyGroups> keys{};  // key_state as the tick read it
    uint16_t retraces = 0;                   // tick_count as the programs saw it (vs)
    bool operator==(const TickInput&) const = default;
};

// One side of a match.
struct SideRecord {
    PlayerInfo info;                   // names, file name, human flag, weight
    bool builtin = false;              // a built-in program, `source` its scrambled block
    std::string program_name;          // the file path or the built-in's name; empty for a human
    std::vector<uint8_t> source;       // the program's bytes as loaded; empty for a human
};

// What one side's program drew and printed in one tick of a round.
struct TickOutput {
    uint32_t tick = 0;                 // as nc names it
    int side = 0;                      // 0 right, 1 left
    std::vector<ProgramMark> marks;    // in drawing order
    std::string printed;               // output stream (Shift-JIS)
    std::string errors;                // error stream
    bool operator==(const TickOutput&) const = default;
};

// One round: its inputs and how it ended.
struct RoundRecord {
    int16_t fast_mode = 0;             // the setting when the round began
    bool suspended_at_start = false;   // ended by ESC or Q before its first tick
    std::vector<TickInput> ticks;      // one entry per tick run
    std::vector<TickOutput> outputs;   // the ticks where a program drew or printed, in order
    int8_t result = round_in_play;     // 0, 1, 7 or -2
    std::array<int8_t, 2> score{};     // scores after the round ([0] right)
    int16_t clock = 0;                 // the clock reading left at the end
    std::array<std::array<int16_t, 2>, kBodies> positions{};  // final x, y of the three bodies
    bool operator==(const RoundRecord&) const = default;
};

// The settings that act on play, as the match saw them at its start.
struct PlaySettings {
    int16_t max_score = 10;
    int16_t max_round = 200;
    int16_t game_type = 1;             // 1 normal, 0 never_end
    int16_t deuce = 1;
    int16_t wait_time = 2;
    int16_t controler = 1;             // 1 normal, 0 exchanged
    int16_t controle_by_cursor = 1;    // 0 on
    bool campaign = false;             // play_mode campaign: INS and DEL do nothing
    bool show_memory = false;          // the diagnostic switch
    bool operator==(const PlaySettings&) const = default;
};

// A side's program replaced during the match (a fork): from tick `tick` of round `round` on
// (0: before the round's first tick), with the user variables cleared unless kept.
struct ProgramSwitch {
    int32_t round = 1;
    int32_t tick = 0;
    int side = 1;                      // 0 right, 1 left
    bool keep_variables = false;
    SideRecord program;                // builtin, program_name and source; info unused
};

// What a match takes over from the match before it in the same run: the forces and controls
// persist from match to match.
struct CarriedState {
    std::array<ForceState, 2> force{};
    std::array<PlayerControls, 2> controls{};
    std::array<std::array<int16_t, 3>, 2> previous{};   // previous_controls: direction, repulsion, brake
    bool operator==(const CarriedState&) const = default;
};

// A program error that ended the match: where it came, as the game reported it.
struct ProgramError {
    int side = 1;                      // 0 right, 1 left
    int32_t round = 1;                 // the round in play (the last round of the record)
    int32_t tick = 0;                  // the tick, as nc names it (the round's last tick)
    int32_t line = 0;                  // the line of the program's source; 0 for a built-in
    KordalMessage message = KordalMessage::divide_by_zero;
    bool operator==(const ProgramError&) const = default;
};

struct MatchRecord {
    int engine_version = kEngineVersion;
    std::string date;                  // "YYYY-MM-DD HH:MM:SS", local time at the start
    uint32_t seed = 0;
    PlaySettings settings;
    CarriedState carried;              // as the match found them at its start
    std::array<SideRecord, 2> sides;   // [0] right, [1] left
    bool retraces_kept = false;        // a program reads vs: every tick's count is kept
    std::vector<ProgramSwitch> switches;  // in match order
    std::vector<RoundRecord> rounds;
    int8_t outcome = round_in_play;    // round_result after the match
    std::optional<ProgramError> error; // the error that ended the match (its last round has no end)
};

// The record of one round as the match stands at its end.
RoundRecord round_end_record(const MatchState& m, const PhysicsState& ph);

// Whether a loaded program text reads the retrace count vs.
bool reads_retraces(const std::vector<uint8_t>& loaded_text);

}  // namespace k2
