// The interpreter's record of each player's program: the loaded, tokenized text and the
// variables that live between runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace k2 {

inline constexpr int kInternalVariables = 40;   // one per nest level
inline constexpr int kUserVariables = 80;       // x0-x19, y0-y19, z0-z19, w0-w19
inline constexpr int kSystemVariables = 28;

struct ProgramSlot {
    std::optional<std::string> file_name;     // absent for a built-in program
    std::vector<uint8_t> text;                // the loaded text; size == measured size
    std::array<int16_t, kInternalVariables> internal{};
    std::array<int16_t, kUserVariables + 1> user{};  // + the spare word that w20 reaches
    bool human = false;
};

struct ProgramSlots {
    std::array<ProgramSlot, 2> slot{};             // [0] right, [1] left
    std::array<int16_t, kSystemVariables> system{};  // shared table, refilled before each run
};

}  // namespace k2
