// plot: one round drawn over the match screen as the game shows it at the round's start (the
// background picture, names, score and clock), with the three bodies' paths, their start
// positions, a dot every 50 ticks, the contacts, the marks the programs drew and, for a goal,
// the goal zone the ball entered; a legend on the bottom line. --from and --to draw a part.
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "kordal/output.hpp"
#include "match/display.hpp"
#include "match/resimulation.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/frame.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/text_layer.hpp"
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
constexpr int kTickStep = 50;          // a dot on each path at every tick that is a multiple of this
constexpr int kLegendRow = 24;         // the text row of the legend (the screen's last)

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

void dot(Frame& f, Point p, uint32_t c) {
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) put(f, p.x + x, p.y + y, c);
}

void fill(Frame& f, int x1, int y1, int x2, int y2, uint32_t c) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) put(f, x, y, c);
}

// The legend on the text layer's last row, one entry per thing drawn, each after a swatch of its
// colour (painted into the frame by `swatches` once it is composed).
struct LegendEntry {
    std::string text;
    uint32_t colour;
    int column = 0;
};

void write_legend(Context& ctx, std::vector<LegendEntry>& entries) {
    int column = 1;
    set_text_colour(ctx.machine, 15);
    for (LegendEntry& e : entries) {
        e.column = column;
        set_cursor_position(ctx.machine, column + 2, kLegendRow);
        console_write(ctx.machine, e.text);
        column += 2 + static_cast<int>(e.text.size()) + 2;
    }
}

void swatches(Frame& f, const std::vector<LegendEntry>& entries) {
    for (const LegendEntry& e : entries) fill(f, e.column * 8 + 2, kLegendRow * 16 + 4, e.column * 8 + 11, kLegendRow * 16 + 11, e.colour);
}

}  // namespace

int plot_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::optional<int> round = a.number("--round", 1, 100000);
    const std::optional<std::string> out = a.value("--png");
    const int from = a.number("--from", 0, 100000).value_or(0);
    const int to = a.number("--to", 0, 100000).value_or(100000);
    const std::vector<std::string> files = a.rest("plot");
    if (files.size() != 1 || !round || !out) throw LabError{2, "plot: give one match file, --round R and --png OUT"};
    if (from > to) throw LabError{2, "plot: --from comes before --to"};
    const MatchRecord m = load_match(files[0]);
    if (*round > static_cast<int>(m.rounds.size()))
        throw LabError{2, "plot: the match has " + std::to_string(m.rounds.size()) + " rounds"};
    Frame frame;
    std::array<std::vector<Point>, kBodies> paths;   // the positions of the ticks drawn
    std::array<std::vector<Point>, kBodies> dots;    // and of every 50th tick among them
    std::vector<Point> contacts;
    int8_t result = round_in_play;
    int drawn = 0, last_tick = 0;
    try {
        ResimOptions options;
        options.prepare = match_screen_without_window;
        options.past_record = PastRecord::stop;   // the stored rounds, and not one more
        Resimulation run(m, options);
        if (!run.run_to(*round, 0)) throw LabError{2, "plot: round " + std::to_string(*round) + " is not played"};
        Context& ctx = run.context();
        // The screen as the round begins, with the legend on its last line.
        std::vector<LegendEntry> legend;
        static constexpr const char* kBodyWords[] = {"right ", "left ", "ball"};
        for (int b = 0; b < kBodies; ++b) {
            const std::string name = b < 2 ? kBodyWords[b] + side_name(m, b) : kBodyWords[b];
            legend.push_back({name, palette_rgb(ctx, kPathColours[static_cast<size_t>(b)])});
        }
        legend.push_back({"every 50 ticks", 0xFFFFFF});
        legend.push_back({"contact", kContactColour});
        // The marks the programs drew in the ticks drawn, in their colours.
        std::vector<MarkerBox> marks;
        for (const TickOutput& o : m.rounds[static_cast<size_t>(*round - 1)].outputs) {
            if (static_cast<int>(o.tick) < from || static_cast<int>(o.tick) > to) continue;
            for (const ProgramMark& mark : o.marks) marks.push_back(marker_box(o.side, mark.x, mark.y, mark.colour));
        }
        if (!marks.empty()) legend.push_back({"marks", palette_rgb(ctx, marks.front().colour)});
        write_legend(ctx, legend);
        cursor(ctx.machine, false);
        compose_frame(ctx.machine, frame);
        swatches(frame, legend);

        const auto keep = [&](int tick) {
            for (int b = 0; b < kBodies; ++b) {
                const Point p = on_screen(ctx.physics.bodies[static_cast<size_t>(b)]);
                paths[static_cast<size_t>(b)].push_back(p);
                if (tick % kTickStep == 0 && tick > 0) dots[static_cast<size_t>(b)].push_back(p);
            }
        };
        if (from == 0) keep(0);   // the start positions
        bool touched = false;     // the tick before touched: a contact is marked where it begins
        while (run.phase() == ResimPhase::in_round && run.round() == *round) {
            const int ticks = run.tick();
            if (!run.step()) break;
            if (run.phase() != ResimPhase::in_round || run.tick() == ticks) continue;
            // Tick `ticks` (its nc) ran: the bodies after its physics.
            const bool touching = ctx.machine.touch_strength.load() >= kContactStrength;
            if (ticks >= from && ticks <= to) {
                keep(ticks);
                ++drawn;
                last_tick = ticks;
                if (touching && !touched) contacts.push_back(on_screen(ctx.physics.bodies[kBall]));
            }
            touched = touching;
            result = ctx.match.round_result;
        }
        result = ctx.match.round_result;
        const bool to_the_end = to >= last_tick && drawn > 0 && last_tick + 1 >= run.tick();

        for (const MarkerBox& b : marks) fill(frame, b.x1, b.y1, b.x2, b.y2, palette_rgb(ctx, b.colour));
        for (int b = 0; b < kBodies; ++b) {
            const uint32_t c = palette_rgb(ctx, kPathColours[static_cast<size_t>(b)]);
            const std::vector<Point>& p = paths[static_cast<size_t>(b)];
            for (size_t i = 1; i < p.size(); ++i) line(frame, p[i - 1], p[i], c);
            if (from == 0 && !p.empty()) ring(frame, p.front(), 9, c);
            for (const Point& d : dots[static_cast<size_t>(b)]) {
                dot(frame, d, 0xFFFFFF);
                dot(frame, {d.x, d.y}, c);
                put(frame, d.x, d.y, 0xFFFFFF);
            }
        }
        for (const Point& p : contacts) cross(frame, p, kContactColour);
        if (to_the_end && (result == round_right_scored || result == round_left_scored)) {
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
    std::FILE* summary = *out == "-" ? stderr : stdout;
    if (from == 0 && to >= last_tick)
        std::fprintf(summary, "round %d: %d ticks, %zu contacts\n", *round, drawn, contacts.size());
    else
        std::fprintf(summary, "round %d, ticks %d to %d: %d ticks, %zu contacts\n", *round, from, std::min(to, last_tick), drawn,
                     contacts.size());
    return 0;
}

}  // namespace k2::lab
