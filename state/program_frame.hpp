// The size of a program's frame: the words a run is given of the match and hands back.
#pragma once

namespace k2 {

inline constexpr int kSystemVariables = 28;     // the system variables, fy..vs
inline constexpr int kConstants = 10;           // ms bd mv hw vw gs pi mr and two unnamed slots

}  // namespace k2
