// The output statements of programs: string literals with their escapes and values on the
// standard streams, the field markers.
#pragma once

#include <cstdint>

#include "platform/host/host_text.hpp"

namespace k2 {

struct Context;

// The statement after "?" (or "f?"): a string literal, "??" i, "?@" x,y[,c] or a value.
void output_statement(Context& ctx, HostStream stream);

// The marker box of mark_point in screen pixels, each corner clamped to the screen's inner
// frame (columns 1..638, rows 1..398), and its colour.
struct MarkerBox {
    int x1, y1, x2, y2;
    int colour;
};
MarkerBox marker_box(int player, int16_t x, int16_t y, int16_t colour);

}  // namespace k2
