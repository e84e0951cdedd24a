/*
 * Turns a measured size into the text of a weight line. A side's state is looked at first and can
 * settle the line, or leave it out, without a number. A known size is converted once to kilograms,
 * and the unit setting then picks the divisor and format.
 */
#include "match/weight.hpp"

#include <cmath>
#include <cstdio>

#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

// The natural logarithm raised to the third power.
double log_cubed(double x) {
    double l = std::log(x);
    return l * l * l;
}

std::string format_value(const char* format, double value) {
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    return line;
}

}  // namespace

double weight_to_kg(int weight) {
    // Adding 1 keeps the logarithm defined at weight 0, which gives about 22.8 kg.
    double scaled = 65.0 - 25.0 * (log_cubed(weight + 1.0) - log_cubed(300.0)) / (log_cubed(300.0) - log_cubed(1000.0));
    return scaled - 10.0;
}

std::optional<std::string> weight_line(Context& ctx, const PlayerInfo& info) {
    switch (info.weight_state) {
        case WeightState::weight_known: break;
        case WeightState::weight_unknown: return "Weight    *unknown*";
        case WeightState::weight_none: return "Weight     --------";
        case WeightState::weight_measuring:
            if (ctx.settings.show_mesureing) return "Weight    measuring";
            return std::nullopt;
    }
    // A negative size has its own text and must not reach the logarithm.
    if (info.weight < 0) return "Weight    Too Heavy";
    const double kg = weight_to_kg(info.weight);
    switch (ctx.settings.weight_unit) {
        case 0: return format_value("Weight   %8.2fkg", kg);
        case 1: return format_value("Weight   %7.2flbs", kg / kKgPerPound);
        case 2: return format_value("Weight   %8.3f", kg / kKgPerKanme) + kKanmeGlyphs;
        default: bad_value("weight_unit", "disp_weight");
    }
}

}  // namespace k2
