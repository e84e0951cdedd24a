// The viewer's operations on the match recorded or opened last: a tick of a round drawn as the
// game's replay viewer draws it, with what the programs marked and printed in that tick (frame),
// and chosen variables of both programs tick by tick (trace).
#pragma once

#include <memory>

#include "tools/playground/playground_state.hpp"

namespace k2::playground {

inline constexpr size_t kTraceVariableLimit = 16;   // variables one trace request may name

// {round, tick} -> {rgba (640 x 400 x 4 bytes, the binary part), marks: {left, right}, prints:
// {left, right}, clock, round, tick}
Reply frame_operation(ServiceState& state, const Request& request);
// {round, variables: ['mx', 'x3', ...]} -> {ticks: [nc...], series: {'left.mx': [...], ...}}
Reply trace_operation(ServiceState& state, const Request& request);

// A round of a match played to its end on the match screen, kept so that its ticks are drawn
// without playing it again.
class RoundPicture {
   public:
    RoundPicture(const MatchRecord& m, int round);
    ~RoundPicture();
    int round() const { return round_; }
    int ticks() const { return ticks_; }
    // The picture of tick `tick` (nc, from 0): 640 x 400 RGBA bytes.
    std::vector<uint8_t> draw(const MatchRecord& m, int tick);

   private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
    int round_ = 0;
    int ticks_ = 0;
};

}  // namespace k2::playground
