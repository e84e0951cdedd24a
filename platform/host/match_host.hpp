// What the match needs from the host: the seed of a match and the local date and time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace k2 {

// KORVEL2_SEED as a decimal number 0..4294967295, which fixes the seed of every match; absent
// when the variable is unset or holds anything else.
std::optional<uint32_t> fixed_match_seed();

// The time of day as the match seeds with it: seconds since the epoch, low 16 bits.
uint16_t time_of_day_seed();

// KORVEL2_SAVE_MATCHES: the directory every match is to be saved in; absent when the variable
// is unset or empty.
std::optional<std::string> saved_matches_dir();

// Writes `content` as a new file `stem` + `extension` in `dir` (made when it is missing, one
// level only), never replacing a file: when the
// name is taken, "-2", "-3", ... go after the stem. The content goes to a temporary file in `dir`
// first and takes its name only once it is completely written and flushed, so a reader never
// sees part of it. The path written, or the reason it failed.
struct NewFileResult {
    bool ok = false;
    std::string path_or_error;
};
NewFileResult write_new_file(const std::string& dir, const std::string& stem, const std::string& extension,
                             const std::string& content);

// How a kept match names a program file at host path `program`: relative to `folder` (where the
// match file goes) when the program lies below it, else by its file name alone, so that a shared
// match shows no path of the host outside its folder. Relative paths are taken from the current
// directory.
std::string kept_program_path(const std::string& program, const std::string& folder);

struct LocalDateTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// The host's local date and time now.
LocalDateTime local_date_time();

}  // namespace k2
