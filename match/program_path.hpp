// The program a side has chosen, as a path: what the result line's $F, the status panel and the
// launch of a program show.
#pragma once

#include <string>
#include <string_view>

namespace k2 {

struct Context;

// The name entry 0 of a side's list: a human plays.
inline constexpr std::string_view kHumanEntry = "*Human*";

// The chosen program's path in lower case, such as a:\games\ace.kdl or @:normal_3.kdl;
// "*Human*" for entry 0.
std::string selected_program_path(const Context& ctx, int side);

// ASCII letters to lower case; the second byte of a Shift-JIS character is left as it is.
std::string lower_dos_text(std::string text);

}  // namespace k2
