// A libFuzzer target of the page's match-file path: the bytes as a match file dropped on the
// playground, opened by the worker's engine (open: read and checked as the lab reads one, played
// again, described for the page). Any answer is the JSON of a match or an error a player can
// read; an exception that escapes, a crash, a sanitizer finding or a failure of the engine itself
// ("The engine failed") is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "match/match_file.hpp"
#include "tools/playground/playground_service.hpp"

namespace {

// A file of more ticks is only read (the match-file target reads every size): played again, it
// would outlast the fuzzer's time per input without being wrong.
constexpr size_t kPlayedTicks = 20000;

bool too_long_to_play(const uint8_t* data, size_t size) {
    try {
        const k2::MatchRecord m = k2::read_match_file({reinterpret_cast<const char*>(data), size});
        size_t ticks = 0;
        for (const k2::RoundRecord& r : m.rounds) ticks += r.ticks.size();
        return ticks > kPlayedTicks || m.rounds.size() > 50;
    } catch (const k2::MatchFileError&) {
        return false;   // the page's path refuses it: that is what is tried
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static k2::playground::Service service({""});
    if (too_long_to_play(data, size)) return 0;
    std::vector<uint8_t> bytes;
    const std::string reply = k2::playground::answer(service, R"({"id":1,"op":"open"})", {data, size}, nullptr, bytes);
    const k2::playground::json answer = k2::playground::json::parse(reply);
    if (answer.contains("error")) {
        const std::string error = answer["error"];
        if (error.empty() || error.rfind("The engine failed", 0) == 0) std::abort();
    } else if (!answer.contains("match") || !answer["match"]["rounds"].is_array()) {
        std::abort();
    }
    return 0;
}
