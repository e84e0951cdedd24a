// Start-up and the main loop: the order in which the program takes over the machine, reads its
// settings and runs one pass after another until an ending.
#pragma once

#include <string>
#include <vector>

namespace k2 {

struct Context;

// The start-up, step by step (each a function of startup.cpp named for what it does).
void start_up(Context& ctx, const std::vector<std::string>& arguments);

// One pass of the main loop: title and menu, the chosen mode, then the settings read again.
void main_loop_pass(Context& ctx, const std::vector<std::string>& arguments);

// Step 3 of a pass: the palette by graph_mode; colour from the data file's palette, mono and
// note the grey ramp (red = green = blue = index), both into the palette table that fades use.
void set_palette_for_mode(Context& ctx);

// The end of a pass: no rank chosen, then the configuration file and the command line applied
// again (so a rank they set holds; the background of the pass kept), play_mode back to none.
void end_of_pass(Context& ctx, const std::vector<std::string>& arguments);

// Start-up, then passes of the main loop until an ending (a thrown ProgramExit).
[[noreturn]] void run_game(Context& ctx, const std::vector<std::string>& arguments);

}  // namespace k2
