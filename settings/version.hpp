// The program's version, as the banner, the score file's header and the result format show it.
#pragma once

#include <string>
#include <string_view>

namespace k2 {

inline constexpr std::string_view kVersion = "1.14e / Apr 05 1995";

// The banner line, with its line end ("KORVEL II version ..." and the maker's notice).
inline std::string banner() {
    return "KORVEL II version " + std::string(kVersion) + "  (Linux edition, the KORVEL II team)\n";
}

}  // namespace k2
