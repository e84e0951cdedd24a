// The lab's check subcommand: programs checked before they play.
#pragma once

#include <string>
#include <vector>

namespace k2::lab {

int check_command(std::vector<std::string> args);

}  // namespace k2::lab
