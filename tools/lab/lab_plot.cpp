// plot: one round drawn over the match screen as the game shows it at the round's start (the
// background picture, names, score and clock), with the three bodies' paths, their start
// positions, the contacts and, for a goal, the goal zone the ball entered.
#include <cstdio>
#include <cstdlib>

#include "match/display.hpp"
#include "match/resimulation.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/frame.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/palette.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_trace.hpp"
#include "ui/match_table.hpp"

namespace k2::lab {
namespace {

constexpr int kWidth = kScreenWidth, kHeight = kScreenHeight;
constexpr int kSpriteHalf = 16;   // a body's centre from its sprite's top-left pixel

// Palette entries of the three paths: the right and the left player's score marks, white.
constexpr std::array<int, kBodies> kPathColours = {9, 11, 15};
constexpr uint32_t kContactColour = 0xFFFFFF;
// The touch strength (the largest change of velocity, 100 for 720) of a contact worth marking;
// a contact is marked at its first tick, as a ball held against a player touches it every tick.
constexpr int kContactStrength = 5;

struct Point {
    int x = 0, y = 0;
};

Point on_screen(const BodyState& b) { return {screen_column(b.x) + kSpriteHalf, screen_row(b.y) + kSpriteHalf}; }

uint32_t palette_rgb(const Context& ctx, int entry) {
    const RgbEntry& e = ctx.machine.palette[static_cast<size_t>(entry)];
    return static_cast<uint32_t>(e.red * 17) << 16 | static_cast<uint32_t>(e.green * 17) << 8 | static_cast<uint32_t>(e.blue * 17);
}

void put(Frame& f, int x, int y, uint32_t c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) f[static_cast<size_t>(y * kWidth + x)] = c;
}

void line(Frame& f, Point a, Point b, uint32_t c) {
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        put(f, a.x, a.y, c);
        put(f, a.x + 1, a.y, c);
        put(f, a.x, a.y + 1, c);
        if (a.x == b.x && a.y == b.y) return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            a.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            a.y += sy;
        }
    }
}

void ring(Frame& f, Point p, int r, uint32_t c) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            const int d = x * x + y * y;
            if (d <= r * r && d >= (r - 2) * (r - 2)) put(f, p.x + x, p.y + y, c);
        }
}

void cross(Frame& f, Point p, uint32_t c) {
    for (int i = -3; i <= 3; ++i) {
        put(f, p.x + i, p.y + i, c);
        put(f, p.x + i, p.y - i, c);
    }
}

void box(Frame& f, Point a, Point b, uint32_t c) {
    line(f, a, {b.x, a.y}, c);
    line(f, {b.x, a.y}, b, c);
    line(f, b, {a.x, b.y}, c);
    line(f, {a.x, b.y}, a, c);
}

// The screen a match shows: the background picture on both pages and in the store, the palette.
void match_screen(Context& ctx) {
    route_program_lines(ctx);
    ctx.files = host_files_from_process();
    load_patterns(ctx.files, ctx.data, true);
    load_font(ctx.machine, ctx.files);
    match_table_screen(ctx);
    load_palette(ctx.machine, ctx.files);
    set_palette_level(ctx.machine, 15);
}

}  // namespace

int plot_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::optional<int> round = a.number("--round", 1, 100000);
    const std::optional<std::string> out = a.value("--png");
    const std::vector<std::string> files = a.rest("plot");
    if (files.size() != 1 || !round || !out) throw LabError{2, "plot: give one match file, --round R and --png OUT"};
    const MatchRecord m = load_match(files[0]);
    if (*round > static_cast<int>(m.rounds.size()))
        throw LabError{2, "plot: the match has " + std::to_string(m.rounds.size()) + " rounds"};
    Frame frame;
    std::array<std::vector<Point>, kBodies> paths;
    std::vector<Point> contacts;
    int8_t result = round_in_play;
    try {
        ResimOptions options;
        options.prepare = match_screen;
        options.past_record = PastRecord::stop;   // the stored rounds, and not one more
        Resimulation run(m, options);
        if (!run.run_to(*round, 0)) throw LabError{2, "plot: round " + std::to_string(*round) + " is not played"};
        Context& ctx = run.context();
        compose_frame(ctx.machine, frame);
        for (int b = 0; b < kBodies; ++b) paths[static_cast<size_t>(b)].push_back(on_screen(ctx.physics.bodies[static_cast<size_t>(b)]));
        bool touched = false;   // the tick before touched: a contact is marked where it begins
        while (run.phase() == ResimPhase::in_round && run.round() == *round) {
            const int ticks = run.tick();
            if (!run.step()) break;
            if (run.phase() != ResimPhase::in_round || run.tick() == ticks) continue;
            for (int b = 0; b < kBodies; ++b) paths[static_cast<size_t>(b)].push_back(on_screen(ctx.physics.bodies[static_cast<size_t>(b)]));
            const bool touching = ctx.machine.touch_strength.load() >= kContactStrength;
            if (touching && !touched) contacts.push_back(on_screen(ctx.physics.bodies[kBall]));
            touched = touching;
            result = ctx.match.round_result;
        }
        result = ctx.match.round_result;
        for (int b = 0; b < kBodies; ++b) {
            const uint32_t c = palette_rgb(ctx, kPathColours[static_cast<size_t>(b)]);
            const std::vector<Point>& p = paths[static_cast<size_t>(b)];
            for (size_t i = 1; i < p.size(); ++i) line(frame, p[i - 1], p[i], c);
            ring(frame, p.front(), 9, c);
        }
        for (const Point& p : contacts) cross(frame, p, kContactColour);
        if (result == round_right_scored || result == round_left_scored) {
            // The zone the ball entered: beyond x = -960 for the right player's goal, +960 for the left's.
            const int16_t inner = result == round_left_scored ? 960 : -960;
            const int16_t outer = result == round_left_scored ? 1200 : -1200;
            const Point p0 = on_screen({inner, -240, 0, 0, 0, 0});
            const Point p1 = on_screen({outer, 240, 0, 0, 0, 0});
            box(frame, p0, p1, palette_rgb(ctx, kPathColours[result == round_left_scored ? 1 : 0]));
        }
    } catch (const ProgramExit& ending) {
        throw LabError{1, "plot: " + ending_words(ending, nullptr, " when played again")};
    }
    write_text_file(*out, png_bytes(frame, kWidth, kHeight));
    // Beside a PNG on the standard output, the summary goes to the standard error stream.
    std::fprintf(*out == "-" ? stderr : stdout, "round %d: %zu ticks, %zu contacts\n", *round, paths[0].size() - 1,
                 contacts.size());
    return 0;
}

}  // namespace k2::lab
