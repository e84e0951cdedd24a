// The cost of the match drawing: one drawn tick (erase, redraw and flip of the three bodies),
// a redraw of the score marks on both pages, and one step of the replay viewer's drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "match/display.hpp"
#include "match/history.hpp"
#include "match/replay_viewer.hpp"
#include "platform/machine/graphics.hpp"
#include "shell/context.hpp"

namespace {

std::unique_ptr<k2::Context> field() {
    auto ctx = std::make_unique<k2::Context>();
    k2::set_draw_page(ctx->machine, 0);
    k2::fill_rect(ctx->machine, 0, 0, 640, 399, 6);
    k2::vram_copy(ctx->machine, 0);
    k2::copy_page(ctx->machine, 0);
    for (auto& s : ctx->data.sprites) {
        s.mask.fill(0x3C);
        s.planes[1].fill(0x3C);
    }
    return ctx;
}

void DrawnTick(benchmark::State& state) {
    auto ctx = field();
    k2::select_drawing_page(*ctx);
    int16_t x = -1000;
    for (auto _ : state) {
        x = static_cast<int16_t>(x >= 1000 ? -1000 : x + 7);
        ctx->physics.bodies[2].x = x;
        ctx->physics.bodies[0].y = static_cast<int16_t>(x / 2);
        k2::draw_step(*ctx);
    }
}
BENCHMARK(DrawnTick);

void ScoreRedraw(benchmark::State& state) {
    auto ctx = field();
    ctx->settings.max_score = static_cast<int16_t>(state.range(0));
    for (auto _ : state) k2::draw_score(*ctx);
}
BENCHMARK(ScoreRedraw)->Arg(10)->Arg(30);

void ReplayDrawStep(benchmark::State& state) {
    auto ctx = field();
    k2::allocate_history(*ctx);
    for (int b = 0; b < k2::kBodies; ++b)
        for (int s = 0; s < k2::kHistorySlots; ++s) {
            ctx->history.px[b][s] = static_cast<int16_t>(s % 600);
            ctx->history.py[b][s] = static_cast<int16_t>(s % 360);
        }
    int16_t slot = 1;
    for (auto _ : state) {
        k2::erase_balls(*ctx, slot);
        slot = static_cast<int16_t>(slot % 4000 + 1);
        k2::h_draw_balls(*ctx, slot);
    }
}
BENCHMARK(ReplayDrawStep);

}  // namespace
