// The fuzzed inputs of the program's text formats, one function each: the configuration file,
// the command line, a match-table file, the score file and a key script. The libFuzzer targets
// (*_fuzz.cpp) call them, and the test suite replays their seed corpora through them. Each takes
// arbitrary bytes; an ending (a fatal error, a configuration error) is a valid outcome, and any
// other one aborts, as does a crash or a sanitizer finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace k2fuzz {

// The bytes as KORVEL2.cfg in the program's directory, read as at start-up.
void config_file(const uint8_t* data, size_t size);

// The bytes as the arguments of the command line, split at NUL bytes.
void command_line(const uint8_t* data, size_t size);

// The bytes as a match-table file: each line read and classified as the match table does.
void match_table(const uint8_t* data, size_t size);

// The bytes as KORVEL2.scr: each rank's list loaded, one of them saved again.
void score_file(const uint8_t* data, size_t size);

// The bytes as a key script: parsed, then obeyed for up to 400 retraces on a headless machine
// (its snapshot and dump steps left out: their paths come from the input).
void key_script(const uint8_t* data, size_t size);

// The folder of each input's seed corpus below tools/fuzz, and its function.
struct Target {
    std::string_view name;
    void (*run)(const uint8_t*, size_t);
};
inline constexpr Target kTargets[] = {
    {"config_file", config_file},    // config_fuzz
    {"command_line", command_line},  // command_line_fuzz
    {"match_table", match_table},    // match_table_fuzz
    {"score_file", score_file},      // score_file_fuzz
    {"key_script", key_script},      // key_script_fuzz
};

}  // namespace k2fuzz
