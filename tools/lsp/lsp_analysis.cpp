#include "tools/lsp/lsp_analysis.hpp"

#include <algorithm>
#include <numeric>

#include "kordal/loader.hpp"
#include "kordal/run_observer.hpp"
#include "shell/context.hpp"

namespace k2::lsp {
namespace {

// Stops the loader at its first error, which kordal_error hands to the observer before it
// would report it and end the game.
class FaultCatcher : public RunObserver {
public:
    struct Stop {
        KordalMessage message;
        uint32_t position;
    };
    void before_statement(Context&) override {}
    void after_run(Context&) override {}
    void on_error(Context& ctx, KordalMessage message) override { throw Stop{message, ctx.programs.run.position}; }
};

}  // namespace

uint32_t Analysis::source_offset(uint32_t loaded) const {
    if (loaded < points.size() && points[loaded].line > 0) return static_cast<uint32_t>(points[loaded].offset);
    return static_cast<uint32_t>(game.bytes.size());
}

uint32_t Analysis::loaded_position(uint32_t offset) const {
    const auto it = std::lower_bound(points.begin(), points.end(), offset, [](const SourcePoint& p, uint32_t o) {
        return p.line > 0 && p.offset < o;
    });
    return static_cast<uint32_t>(it - points.begin());
}

int32_t Analysis::weight_of(uint32_t from, uint32_t to) const {
    to = std::min<uint32_t>(to, static_cast<uint32_t>(text.size()));
    int32_t w = 0;
    for (uint32_t i = from; i < to && points[i].line > 0; ++i) {
        ++w;
        // A "{" after a lead byte has no slot in the text, but the measure counts one for it.
        const bool first_of_its_byte = i == 0 || points[i - 1].offset != points[i].offset;
        const bool slot_follows = i + 1 < points.size() && points[i + 1].line > 0 && points[i + 1].offset == points[i].offset;
        if (text[i] == '{' && first_of_its_byte && !slot_follows) w += measured_bytes('{') - 1;
    }
    return w;
}

Analysis analyse(Context& ctx, std::string_view utf8, GameEncoding encoding) {
    Analysis a;
    a.game = game_bytes(utf8, encoding);
    const std::span<const uint8_t> source(a.game.bytes);
    a.line_weights = measure_lines(source);
    a.weight = std::accumulate(a.line_weights.begin(), a.line_weights.end(), int32_t{0}) + kMeasureExtra;
    const int16_t measured = measure_program(source);
    if (measured < 0) {
        a.too_heavy = true;
        // The text, points and outline stay empty here; only the weights are there for the caller
        // to show.
        return a;
    }
    a.text = compact_text(source, measured);
    a.points = map_source_points(source, a.text.size());

    FaultCatcher catcher;
    InterpreterState& run = ctx.programs.run;
    RunObserver* const before = run.observer;
    run.observer = &catcher;
    run.current_player = 0;
    run.nest_level = 0;
    run.position = 0;
    try {
        link_braces(ctx, a.text);
    } catch (const FaultCatcher::Stop& stop) {
        // The fault's position is a loaded one, so the points must be in place before the braces
        // are linked.
        a.fault = LoadFault{stop.message, a.source_offset(stop.position)};
    }
    // The catcher lives only in this call, so the earlier observer goes back on both paths, fault
    // or none.
    run.observer = before;
    tokenize_names(a.text);
    a.outline = outline_program(a.text);
    return a;
}

}  // namespace k2::lsp
