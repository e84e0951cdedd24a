// The lab's new subcommand: a commented starting bot.
#pragma once

#include <string>
#include <vector>

namespace k2::lab {

// The text of the starting bot, its ;player line naming `player` (cut to 10 characters).
std::string starting_bot(const std::string& player);

int new_command(std::vector<std::string> args);

}  // namespace k2::lab
