// What the match display remembers between ticks: where each body was drawn on each page and
// the speed ring of unpaced ticks.
#pragma once

#include <array>
#include <cstdint>

#include "state/match_state.hpp"

namespace k2 {

struct ScreenPosition {
    int16_t column = 0;
    int16_t row = 0;
};

// What the match display remembers. The drawn positions and the drawing page belong to the
// round; the speed ring persists for the run.
struct DisplayState {
    // [page][body]: where each body was last drawn on each graphics page, to erase it there.
    std::array<std::array<ScreenPosition, kBodies>, 2> drawn{};
    int draw_page = 0;                   // the page the next drawn tick goes to
    std::array<uint8_t, 8> speed_ring{}; // retraces taken by each of the last 8 unpaced ticks
    uint8_t speed_index = 0;
    int speed_sum = 0;                   // the sum of speed_ring, kept as it changes
};

}  // namespace k2
