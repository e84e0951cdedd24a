#include "match/match_record.hpp"

#include <algorithm>

#include "kordal/names.hpp"

namespace k2 {

RoundRecord round_end_record(const MatchState& m, const PhysicsState& ph) {
    RoundRecord r;
    r.result = m.round_result;
    r.score = m.score;
    const int reading = m.clock / 50;
    r.clock = static_cast<int16_t>(reading < 0 ? 0 : reading);
    for (int i = 0; i < kBodies; ++i) r.positions[static_cast<size_t>(i)] = {ph.bodies[static_cast<size_t>(i)].x, ph.bodies[static_cast<size_t>(i)].y};
    return r;
}

bool reads_retraces(const std::vector<uint8_t>& loaded_text) {
    // A token byte may also stand in a string literal; keeping the counts then costs only space.
    return std::find(loaded_text.begin(), loaded_text.end(), static_cast<uint8_t>(kFirstToken + sv_vs)) !=
           loaded_text.end();
}

}  // namespace k2
