// korvel2_lab share: the playground's link for a kept match or a bot (tools/playground/share_link.hpp).
#pragma once

#include <string>
#include <vector>

namespace k2::lab {

int share_command(std::vector<std::string> args);

// The default page of the links: build/web/playground.html beside the lab's own folder, as a
// file: address.
std::string default_playground_page();

}  // namespace k2::lab
