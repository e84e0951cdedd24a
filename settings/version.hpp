// The program's version, as the banner, the score file's header and the result format show it.
#pragma once

#include <string_view>

namespace k2 {

inline constexpr std::string_view kVersion = "1.14e / Apr 05 1995";

}  // namespace k2
