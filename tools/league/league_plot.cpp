/*
 * Draws a report's ratings into a pixel buffer in memory and writes it as a PNG. write_rating_plot
 * first finds the Elo range that the intervals need, then maps ratings to columns through one
 * function, so that grid, bars and marks line up. Canvas does the drawing and clips pixel by
 * pixel, so its callers need no bounds checks. A font that cannot be read or a file that cannot be
 * written comes out as a LeagueError.
 */
#include "tools/league/league_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/host/ending.hpp"
#include "platform/host/frame.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/font.hpp"
#include "platform/machine/machine.hpp"
#include "shell/context.hpp"
#include "tools/common/tool_files.hpp"
#include "tools/league/league_entries.hpp"

namespace k2::league {

namespace {

constexpr int kWidth = 640;           // the game's screen width
constexpr int kRowHeight = 16;        // one text row of the ROM font
constexpr int kTop = 40;              // title and axis labels above the rows
constexpr int kBottom = 24;
constexpr int kNameColumns = 14;      // characters of the entry's name
// Eight pixels a character: 14 name columns and 2 spare ones put the axis at x = 128.
constexpr int kAxisLeft = 8 * (kNameColumns + 2);
constexpr int kAxisRight = kWidth - 56;   // room for the rating's figure
constexpr double kTickElo = 250.0;    // between axis ticks

// The palette entries the plot uses (indices into the default palette).
constexpr int kBackground = 0;   // black
constexpr int kGrid = 8;         // grey
constexpr int kText = 15;        // white
constexpr int kBar = 13;         // light cyan
constexpr int kMark = 14;        // yellow
constexpr int kChallenger = 10;  // light red

// The factor 17 takes a channel value of 15 to 255; the result is packed as 0xRRGGBB.
uint32_t colour(int index) {
    const RgbEntry& e = kDefaultPalette[static_cast<size_t>(index)];
    return static_cast<uint32_t>(e.red * 17) << 16 | static_cast<uint32_t>(e.green * 17) << 8 | static_cast<uint32_t>(e.blue * 17);
}

struct Canvas {
    int height;
    Frame pixels;
    // Held by reference, so the font must outlive the canvas.
    const RomFont& font;

    void put(int x, int y, int c) {
        if (x >= 0 && x < kWidth && y >= 0 && y < height) pixels[static_cast<size_t>(y * kWidth + x)] = colour(c);
    }
    void hline(int x0, int x1, int y, int c) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) put(x, y, c);
    }
    // Unlike hline, this draws nothing when y0 is greater than y1.
    void vline(int x, int y0, int y1, int c) {
        for (int y = y0; y <= y1; ++y) put(x, y, c);
    }
    // ASCII text in the 8 x 16 ROM glyphs, top left at (x, y).
    void text(int x, int y, const std::string& s, int c) {
        for (unsigned char ch : s) {
            for (int r = 0; r < 16; ++r) {
                const uint8_t bits = font.half[ch][static_cast<size_t>(r)];
                // The top bit is the leftmost pixel; clear bits leave what is already drawn there.
                for (int b = 0; b < 8; ++b)
                    if (bits & (0x80 >> b)) put(x + b, y + r, c);
            }
            x += 8;
        }
    }
};

const RomFont& league_font() {
    // The context lasts as long as the process, so a font reference tied to its machine stays
    // valid after the return.
    static auto ctx = std::make_unique<Context>();
    try {
        return rom_font(ctx->machine);
    } catch (const ProgramExit&) {
        throw LeagueError("cannot read the font KORVEL2.fnt for the plot");
    }
}

}  // namespace

void write_rating_plot(const Report& r, const std::string& path) {
    const int rows = static_cast<int>(r.by_rating.size());
    Canvas c{kTop + rows * kRowHeight + kBottom, {}, league_font()};
    c.pixels.assign(static_cast<size_t>(kWidth * c.height), colour(kBackground));

    // The axis spans every interval, widened to whole ticks.
    double low = 1e300, high = -1e300;
    for (int i : r.by_rating) {
        const double e = r.ratings.elo[static_cast<size_t>(i)];
        // An entry whose error is not finite counts with its rating alone; an infinite interval
        // would leave the axis without ends.
        const double h = std::isfinite(r.ratings.error[static_cast<size_t>(i)]) ? kZ95 * r.ratings.error[static_cast<size_t>(i)] : 0.0;
        low = std::min(low, e - h);
        high = std::max(high, e + h);
    }
    low = std::floor(low / kTickElo) * kTickElo;
    // Without the first argument, ratings that all sit on one tick would leave the axis zero wide
    // and x_of dividing by zero. Intervals from 1510 to 1690 give an axis from 1500 to 1750.
    high = std::max(low + kTickElo, std::ceil(high / kTickElo) * kTickElo);
    // On an axis from 1500 to 1750, a rating of 1625 lies half way across the 456 pixels, at x =
    // 128 + 228 = 356.
    const auto x_of = [&](double elo) {
        return kAxisLeft + static_cast<int>(std::lround((elo - low) / (high - low) * (kAxisRight - kAxisLeft)));
    };

    c.text(8, 4, "KORVEL II league: Elo with 95% intervals", kText);
    const int axis_y = kTop - 6;
    c.hline(kAxisLeft, kAxisRight, axis_y, kGrid);
    // The extra 0.5 is far below a tick, so it can let in the last line at `high` but no further
    // one.
    for (double t = low; t <= high + 0.5; t += kTickElo) {
        const int x = x_of(t);
        c.vline(x, axis_y, c.height - kBottom, kGrid);
        const std::string label = std::to_string(static_cast<long>(t));
        // Half a glyph is 4 pixels, so this centres the label on its line.
        c.text(x - 4 * static_cast<int>(label.size()), axis_y - 16, label, kText);
    }
    for (int k = 0; k < rows; ++k) {
        const int i = r.by_rating[static_cast<size_t>(k)];
        const int y = kTop + k * kRowHeight;
        const TableEntry& e = r.table->entries[static_cast<size_t>(i)];
        c.text(8, y, e.name.substr(0, kNameColumns), e.challenger ? kChallenger : kText);
        const double elo = r.ratings.elo[static_cast<size_t>(i)];
        const double err = r.ratings.error[static_cast<size_t>(i)];
        const int mid = y + kRowHeight / 2;
        // An entry without a finite error gets no bar, just the mark at its rating.
        if (std::isfinite(err)) {
            const int x0 = x_of(elo - kZ95 * err), x1 = x_of(elo + kZ95 * err);
            c.hline(x0, x1, mid, kBar);
            c.vline(x0, mid - 3, mid + 3, kBar);
            c.vline(x1, mid - 3, mid + 3, kBar);
        }
        const int xm = x_of(elo);
        for (int dy = -2; dy <= 2; ++dy) c.hline(xm - 2, xm + 2, mid + dy, e.challenger ? kChallenger : kMark);
        char figure[16];
        std::snprintf(figure, sizeof figure, "%.0f", elo);
        c.text(kAxisRight + 8, y, figure, kText);
    }
    try {
        tools::write_output(path, png_bytes(c.pixels, kWidth, c.height));
    } catch (const tools::ToolError& e) {
        throw LeagueError(std::string("the plot: ") + e.what());
    }
}

}  // namespace k2::league
