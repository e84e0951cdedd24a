// The options screen in the list window: thirteen lines of match settings changed in memory.
#pragma once

namespace k2 {

struct Context;

inline constexpr int kOptionLines = 13;   // lines 0-11 settings, 12 back to the main menu

// One step of the screen: keys until the state changes or a request is made.
void options_step(Context& ctx);
// The thirteen lines, line `highlight` reversed (-1: none).
void show_options(Context& ctx, int highlight);
// RETURN on line k: the setting's next value.
void change_option(Context& ctx, int line);

}  // namespace k2
