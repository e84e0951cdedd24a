#include "platform/host/match_host.hpp"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace k2 {

std::optional<uint32_t> fixed_match_seed() {
    const char* text = std::getenv("KORVEL2_SEED");
    if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

uint16_t time_of_day_seed() { return static_cast<uint16_t>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFF); }

LocalDateTime local_date_time() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    LocalDateTime result;
    if (localtime_r(&now, &parts) == nullptr) return result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    return result;
}

}  // namespace k2
