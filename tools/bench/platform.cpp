// The machine model's costs: composing one 640 x 400 frame (target: under 1 ms), drawing a
// sprite, a scripted minute of virtual time (target: well under a second of wall time), and the
// platform calls of one headless fast-mode match tick (target: a few nanoseconds).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/host/backend.hpp"
#include "platform/host/frame.hpp"
#include "platform/host/key_script.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/sound.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace {

// A busy screen: a picture of every colour and a full text layer.
std::unique_ptr<k2::Context> busy_screen() {
    auto ctx = std::make_unique<k2::Context>();
    for (int y = 0; y < 400; ++y) k2::hline(ctx->machine, 0, 640, y, y % 16);
    k2::graphics_display(ctx->machine, 1);
    k2::console_write(ctx->machine, "\x1b[>1h");
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            k2::text_cell(ctx->machine, column, row) = {static_cast<uint16_t>(0x21 + (row * 80 + column) % 94),
                                                static_cast<uint8_t>(0x21 + (column % 7) * 0x20 + (row % 2) * 4)};
    return ctx;
}

void ComposeFrame(benchmark::State& state) {
    auto ctx = busy_screen();
    k2::Frame frame;
    k2::compose_frame(ctx->machine, frame);  // reads the font once
    for (auto _ : state) {
        k2::compose_frame(ctx->machine, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(ComposeFrame)->Unit(benchmark::kMicrosecond);

void DrawSprite(benchmark::State& state) {
    auto ctx = std::make_unique<k2::Context>();
    k2::Sprite sprite;
    for (size_t i = 0; i < 128; ++i) sprite.mask[i] = sprite.planes[i % 4][i] = static_cast<uint8_t>(i * 37);
    int x = 0;
    for (auto _ : state) {
        k2::draw_sprite(ctx->machine, x, 100, sprite);
        x = (x + 7) % 600;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawSprite);

void DrawAndEraseSprite(benchmark::State& state) {
    auto ctx = std::make_unique<k2::Context>();
    k2::vram_copy(ctx->machine, 0);
    k2::Sprite sprite;
    sprite.mask.fill(0xFF);
    int x = 0;
    for (auto _ : state) {
        k2::draw_sprite(ctx->machine, x, 200, sprite);
        k2::restore_block(ctx->machine, x, 200);
        x = (x + 7) % 600;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawAndEraseSprite);

// A key script of one minute of virtual time (3386 retraces) against a screen reading keys.
void ScriptedMinute(benchmark::State& state) {
    for (auto _ : state) {
        auto ctx = std::make_unique<k2::Context>();
        ctx->machine.script = k2::parse_key_script("wait 1000\ntap RETURN\nwait 1000\ntype abc\nwait 1380\n", "bench");
        k2::install_retrace_handler(ctx->machine);
        while (k2::read_key(ctx->machine).scan != 0x00) k2::wait_frames(ctx->machine, 1);
        benchmark::DoNotOptimize(ctx->machine.tick_count.load());
    }
}
BENCHMARK(ScriptedMinute)->Unit(benchmark::kMillisecond);

// What a match tick asks of the platform in fast mode, headless and without a key script, with
// the stop signals watched: the beeper off, the keys read, the pace polled, the buffer flushed.
void MatchTickPlatformCalls(benchmark::State& state) {
    auto ctx = std::make_unique<k2::Context>();
    k2::open_platform(ctx->machine);
    k2::install_retrace_handler(ctx->machine);
    for (auto _ : state) {
        k2::beep_off(ctx->machine);
        benchmark::DoNotOptimize(k2::read_key_groups(ctx->machine));
        k2::wait_tick_byte(ctx->machine, 0);
        k2::flush_keys(ctx->machine);
        benchmark::ClobberMemory();
    }
    k2::close_platform(ctx->machine);
}
BENCHMARK(MatchTickPlatformCalls);

}  // namespace
