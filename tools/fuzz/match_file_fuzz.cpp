// libFuzzer target: reads an arbitrary text as a match file. The reader must never crash or trip
// a sanitizer: it refuses a damaged file with MatchFileError and nothing else. A file it takes
// must come back the same through writing and reading again, and a short one is played again,
// where the only ending allowed is one of the program's own (a program that does not load).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "match/match_file.hpp"
#include "match/resimulation.hpp"
#include "shell/exit.hpp"

namespace {

constexpr size_t kPlayedTicks = 20000;   // longer files are read, not played

size_t ticks_of(const k2::MatchRecord& m) {
    size_t n = 0;
    for (const k2::RoundRecord& r : m.rounds) n += r.ticks.size();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    k2::MatchRecord record;
    try {
        record = k2::read_match_file(text);
    } catch (const k2::MatchFileError&) {
        return 0;
    }
    const std::string written = k2::write_match_file(record);
    const k2::MatchRecord again = k2::read_match_file(written);
    if (k2::write_match_file(again) != written) std::abort();
    if (ticks_of(record) > kPlayedTicks || record.rounds.size() > 50) return 0;
    try {
        k2::Resimulation run(record);
        run.run_to_end();
    } catch (const k2::ProgramExit&) {
    }
    return 0;
}
