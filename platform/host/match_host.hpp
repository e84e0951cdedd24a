// What the match needs from the host: the seed of a match and the local date and time.
#pragma once

#include <cstdint>
#include <optional>

namespace k2 {

// KORVEL2_SEED as a decimal number 0..4294967295, which fixes the seed of every match; absent
// when the variable is unset or holds anything else.
std::optional<uint32_t> fixed_match_seed();

// The time of day as the match seeds with it: seconds since the epoch, low 16 bits.
uint16_t time_of_day_seed();

struct LocalDateTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// The host's local date and time now.
LocalDateTime local_date_time();

}  // namespace k2
