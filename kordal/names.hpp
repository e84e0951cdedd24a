// The two-letter names of the language: the 28 system variables (one token byte each in the
// loaded text) and the eight constants (a capital letter in the loaded text).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kordal/program_slot.hpp"

namespace k2 {

// Token byte of system variable i is kFirstToken + i; the byte after a token is a space.
inline constexpr uint8_t kFirstToken = 0xB1;

// System variables, in token order (also the order of the ":" dump).
enum SystemVariable : uint8_t {
    sv_mx, sv_my, sv_vx, sv_vy, sv_ex, sv_ey, sv_fx, sv_fy, sv_bx, sv_by, sv_dx, sv_dy,
    sv_bk, sv_re, sv_di, sv_ti, sv_ro, sv_mp, sv_ep, sv_nc, sv_ri, sv_fm, sv_dl, sv_kd,
    sv_kr, sv_kb, sv_kn, sv_vs,
};

inline constexpr std::array<std::string_view, kSystemVariables> kSystemVariableNames = {
    "mx",  // own x
    "my",  // own y
    "vx",  // own x velocity
    "vy",  // own y velocity
    "ex",  // opponent's x
    "ey",  // opponent's y
    "fx",  // opponent's x velocity
    "fy",  // opponent's y velocity
    "bx",  // ball x
    "by",  // ball y
    "dx",  // ball x velocity
    "dy",  // ball y velocity
    "bk",  // brake: 0 brakes (loaded: the opponent braked)
    "re",  // repulsion: 0 repels (loaded: the opponent repelled)
    "di",  // direction in the own frame (loaded: the opponent's)
    "ti",  // round clock / 50
    "ro",  // round number
    "mp",  // own score
    "ep",  // opponent's score
    "nc",  // ticks played in the round
    "ri",  // 0 right player, 1 left player
    "fm",  // 0 when fast_mode is on
    "dl",  // wait_time
    "kd",  // direction held on the right-hand keys, own frame
    "kr",  // 0 while a right-hand repulsion key is held
    "kb",  // 0 while a right-hand brake key is held
    "kn",  // highest key code held, 0 if none
    "vs",  // retraces since the round's tick loop began
};
static_assert(kSystemVariableNames[sv_vs] == "vs" && kFirstToken + sv_vs == 0xCC);

// Constants, in the order of their capital letters "A".."H".
enum Constant : uint8_t { cn_ms, cn_bd, cn_mv, cn_hw, cn_vw, cn_gs, cn_pi, cn_mr };

inline constexpr std::array<std::string_view, 8> kConstantNames = {
    "ms",  // max_score (32767 when the match never ends)
    "bd",  // 128: contact distance of two bodies
    "mv",  // 720: speed limit
    "hw",  // 1200: half width of the field
    "vw",  // 600: half height of the field
    "gs",  // 240: half width of a goal mouth, depth of the goal zone
    "pi",  // 3141: a half turn in milliradians
    "mr",  // max_round (32767 when the match never ends)
};
static_assert(kConstantNames[cn_mr] == "mr");

inline constexpr bool is_token(uint8_t b) { return b >= kFirstToken && b < kFirstToken + kSystemVariables; }
inline constexpr bool is_constant_letter(uint8_t b) { return b >= 'A' && b < 'A' + kConstantNames.size(); }

// A Shift-JIS lead byte: the byte after it is the second half of a double-byte character.
inline constexpr bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace k2
