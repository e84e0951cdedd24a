// The variables of a program as the debugger shows them: found by name, the ones a program's
// text uses, and whether a value is the program's own work in the run being looked at or only
// what the run was given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kordal/program_slot.hpp"
#include "tools/lab/lab_trace.hpp"

namespace k2::lab {

// The variables a loaded text reads or writes, system variables first, then the user variables
// (every word of a letter that has a computed subscript), then the constants, each in its
// table's order.
std::vector<TracedVariable> used_variables(const std::vector<uint8_t>& loaded_text);

// Whether a loaded expression reads a system variable (a token outside a string literal).
bool reads_system_variables(const std::vector<uint8_t>& loaded_text);

// One run of a program as the debugger follows it: what it was given and what it has written.
struct RunFrame {
    int round = 0;                 // the round and tick (the nc it saw) of the run; round 0: none yet
    int tick = 0;
    bool exact = false;            // followed statement by statement from its start (the byte reader)
    bool ended = false;            // the run has ended
    uint32_t end = 0;              // where it ended: the position of its "@" (the byte reader)
    std::array<int16_t, kSystemVariables> loaded{};    // the system variables as loaded for it
    std::array<int16_t, kSystemVariables> system{};    // as it left them (at its end)
    std::array<int16_t, kConstants> constants{};
    std::array<int16_t, kUserVariables + 1> user_at_start{};
    std::array<bool, kSystemVariables> system_assigned{};
    std::array<bool, kUserVariables + 1> user_assigned{};
};

// Whether the run has written variable `v`: seen assigned when followed statement by statement,
// else (a run that went at full speed) when its value differs from the one the run began with.
// `system` and `user` are the values as they stand.
bool assigned_in_run(const RunFrame& run, const TracedVariable& v, const std::array<int16_t, kSystemVariables>& system,
                     const std::array<int16_t, kUserVariables + 1>& user);

}  // namespace k2::lab
