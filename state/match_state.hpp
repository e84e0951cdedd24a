// The records of a match: the three bodies, the players' controls and forces, the match counters
// and the per-side player information. Body index 0 is the right player, 1 the left player, 2 the
// ball; side index 0 is the right player, 1 the left player.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "arith/distance.hpp"

namespace k2 {

inline constexpr int kBodies = 3;
inline constexpr int kBall = 2;

// One body in world units (x -1200..1200, y -600..600, y grows downwards).
struct BodyState {
    int16_t x = 0, y = 0;      // position
    int16_t vx = 0, vy = 0;    // velocity; the body moves velocity / 30 per tick
    int16_t ax = 0, ay = 0;    // acceleration gathered during the current tick
};

// A player's controls for the next physics step, in world terms.
struct PlayerControls {
    int16_t direction = 0;     // 0 none, 1 +x, 2 +x-y, 3 -y, 4 -x-y, 5 -x, 6 -x+y, 7 +y, 8 +x+y
    uint8_t repulsion = 0;     // nonzero: repels the ball
    uint8_t brake = 0;         // nonzero: brakes
    bool operator==(const PlayerControls&) const = default;
};

// The player-ball force; persists across rounds and matches.
struct ForceState {
    int16_t coefficient = 0;   // positive attracts
    uint16_t ramp = 0;         // ticks since the repulsion flag changed, saturating at 24
    int16_t last_repulsion = 0;
    bool operator==(const ForceState&) const = default;
};

// The physics of the running match.
struct PhysicsState {
    std::array<BodyState, kBodies> bodies{};
    std::array<PlayerControls, 2> controls{};
    std::array<ForceState, 2> force{};
    std::array<int16_t, kBodies> touch_vx{}, touch_vy{};  // velocity at the last contact tick
    DistanceTables distance;                               // built once at start-up, before any match or program
};

// Outcome codes of MatchState::round_result.
enum : int8_t {
    round_max_round = -3,   // the match reached max_round
    round_suspended = -2,   // suspended by the user
    round_in_play = -1,
    round_right_scored = 0,
    round_left_scored = 1,
    round_time_up = 7,      // the clock ran out
};

struct MatchState {
    std::array<int8_t, 2> score{};       // [0] right, [1] left
    std::array<int32_t, 2> goals{};
    int32_t even_rounds = 0;             // rounds ended by the clock
    int32_t total_rounds = 0;            // rounds played to an end
    int32_t rest_time_sum = 0;           // sum of the clock left at each counted round's end
    int16_t deuce_count = 0;
    uint8_t deuce_flag = 0;
    int32_t round_number = 0;
    int8_t round_result = round_in_play;
    int16_t clock = 5000;                // shown and offered to programs as clock / 50
    int16_t tick = 90;                   // 90 at the first tick of a round
    std::array<std::array<int16_t, 2>, kBodies> clock_ref{};  // positions at the last clock update
    int32_t ticks_played = 0;            // ticks run in this match, all rounds together
    uint16_t pace_alternation = 0;
    uint32_t seed = 0;                   // what the generator was seeded with at the match start       // calls of the tick pacing with wait_time 2 or 3, for the run
};

enum class WeightState : uint8_t { weight_known = 0, weight_unknown = 1, weight_none = 2, weight_measuring = 3 };

// What the match shows and writes about one side.
struct PlayerInfo {
    std::string player_name;     // at most 10 characters
    std::string composer_name;   // at most 10 characters
    std::string file_name;       // at most 9 characters (a directory's with its backslash)
    bool is_human = false;
    int16_t weight = 0;          // compacted size + 6, or -1 when too heavy
    WeightState weight_state = WeightState::weight_none;
};

}  // namespace k2
