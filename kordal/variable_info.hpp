// What each system variable and constant means to a bot writer: its meaning, unit, range and
// whether a program may assign it. One row per name, in the order of kSystemVariableNames and
// then kConstantNames. The language server's hover and completion read it, and the system
// variables section of docs/kordal.md is made from it (korvel2_lsp --variable-table).
#pragma once

#include <array>
#include <string_view>

#include "kordal/names.hpp"

namespace k2 {

// What the game does with a name after a run.
enum class VariableRole : unsigned char {
    loaded,     // a system variable: refilled before every run, may be assigned, not read back
    control,    // a system variable the game reads back after the run as the player's control
    constant,   // a constant: read only, it cannot begin a statement
};

// What the game does with a name of the role, in one sentence for a bot writer (the language
// server's hover, the playground's).
constexpr std::string_view role_sentence(VariableRole role) {
    switch (role) {
        case VariableRole::loaded: return "Refilled before every run; the program may assign it, but the game does not read it back.";
        case VariableRole::control: return "Refilled before every run; the program may assign it, and the game reads it back as the player's control.";
        case VariableRole::constant: return "It cannot be assigned.";
    }
    return {};
}

struct VariableInfo {
    std::string_view name;
    VariableRole role;
    std::string_view meaning;   // one sentence, the program's own frame
    std::string_view unit;
    std::string_view range;     // the values it holds before a run (a constant: its value)
};

inline constexpr std::array<VariableInfo, kSystemVariables + kConstantNames.size()> kVariableInfo = {{
    {"mx", VariableRole::loaded, "x of the own body", "field units", "-1200 … 1200"},
    {"my", VariableRole::loaded, "y of the own body (down is +y)", "field units", "-600 … 600"},
    {"vx", VariableRole::loaded, "x velocity of the own body", "1/30 field unit a tick", "about -720 … 720"},
    {"vy", VariableRole::loaded, "y velocity of the own body", "1/30 field unit a tick", "about -720 … 720"},
    {"ex", VariableRole::loaded, "x of the opponent's body", "field units", "-1200 … 1200"},
    {"ey", VariableRole::loaded, "y of the opponent's body", "field units", "-600 … 600"},
    {"fx", VariableRole::loaded, "x velocity of the opponent's body", "1/30 field unit a tick", "about -720 … 720"},
    {"fy", VariableRole::loaded, "y velocity of the opponent's body", "1/30 field unit a tick", "about -720 … 720"},
    {"bx", VariableRole::loaded, "x of the ball", "field units", "-1200 … 1200"},
    {"by", VariableRole::loaded, "y of the ball", "field units", "-600 … 600"},
    {"dx", VariableRole::loaded, "x velocity of the ball", "1/30 field unit a tick", "about -720 … 720"},
    {"dy", VariableRole::loaded, "y velocity of the ball", "1/30 field unit a tick", "about -720 … 720"},
    {"bk", VariableRole::control, "brake: 0 brakes; loaded as 0 if the opponent braked last tick", "flag (0 is yes)", "0 or 1"},
    {"re", VariableRole::control, "repulsion: 0 repels the ball; loaded as 0 if the opponent repelled last tick", "flag (0 is yes)", "0 or 1"},
    {"di", VariableRole::control, "direction of thrust; loaded with the opponent's last direction in its own frame", "direction code", "0 … 8"},
    {"ti", VariableRole::loaded, "the round clock: remaining time / 50", "clock reading", "0 … 99"},
    {"ro", VariableRole::loaded, "the number of the current round", "rounds", "1 … 32767"},
    {"mp", VariableRole::loaded, "the own score", "goals", "0 … 127"},
    {"ep", VariableRole::loaded, "the opponent's score", "goals", "0 … 127"},
    {"nc", VariableRole::loaded, "ticks played in the current round", "ticks", "0 at the first tick"},
    {"ri", VariableRole::loaded, "the side played: 0 right, 1 left", "flag (0 is right)", "0 or 1"},
    {"fm", VariableRole::loaded, "fast mode: 0 when the match runs without drawing", "flag (0 is yes)", "0 or 1"},
    {"dl", VariableRole::loaded, "the wait_time setting", "retraces a tick", "0 … 10"},
    {"kd", VariableRole::loaded, "direction held on the right-hand keys (the keypad, or the cursor keys with c+), own frame", "direction code", "0 … 8"},
    {"kr", VariableRole::loaded, "0 while a right-hand repulsion key is held (Z; cursor left, or / with c+)", "flag (0 is yes)", "0 or 1"},
    {"kb", VariableRole::loaded, "0 while a right-hand brake key is held (X; cursor down, or _ with c+)", "flag (0 is yes)", "0 or 1"},
    {"kn", VariableRole::loaded, "the highest PC-9801 key code held", "key code", "0 (none), 1 … 107"},
    {"vs", VariableRole::loaded, "display retraces since the round's ticks began", "retraces (56.4 a second)", "0 … 32767, then wraps"},
    {"ms", VariableRole::constant, "the score that ends the match (max_score)", "goals", "max_score; 32767 when the match never ends"},
    {"bd", VariableRole::constant, "contact distance of two body centres", "field units", "128"},
    {"mv", VariableRole::constant, "speed limit of the ball and of a body not braking", "1/30 field unit a tick", "720"},
    {"hw", VariableRole::constant, "half the width of the field", "field units", "1200"},
    {"vw", VariableRole::constant, "half the height of the field", "field units", "600"},
    {"gs", VariableRole::constant, "half a goal mouth, and the depth of the goal zone", "field units", "240"},
    {"pi", VariableRole::constant, "a half turn", "milliradians", "3141"},
    {"mr", VariableRole::constant, "the round count that ends the match (max_round)", "rounds", "max_round; 32767 when the match never ends"},
}};

constexpr bool variable_info_in_name_order() {
    for (size_t i = 0; i < kSystemVariableNames.size(); ++i) {
        if (kVariableInfo[i].name != kSystemVariableNames[i] || kVariableInfo[i].role == VariableRole::constant) return false;
    }
    for (size_t i = 0; i < kConstantNames.size(); ++i) {
        const VariableInfo& row = kVariableInfo[kSystemVariableNames.size() + i];
        if (row.name != kConstantNames[i] || row.role != VariableRole::constant) return false;
    }
    return true;
}
static_assert(variable_info_in_name_order(), "a row per system variable, then per constant, in token order");

// The row of a system variable (0..27) or of a constant (0..7).
constexpr const VariableInfo& system_variable_info(size_t index) { return kVariableInfo[index]; }
constexpr const VariableInfo& constant_info(size_t index) { return kVariableInfo[kSystemVariableNames.size() + index]; }

}  // namespace k2
