// korvel2_lab debug: the source-level debugger over a match file or a match played for it.
#pragma once

#include <string>
#include <vector>

namespace k2::lab {

int debug_command(std::vector<std::string> args);

}  // namespace k2::lab
