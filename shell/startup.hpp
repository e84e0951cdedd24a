// Start-up and the main loop: the order in which the program takes over the machine, reads its
// settings and runs one pass after another until an ending.
#pragma once

#include <string>
#include <vector>

namespace k2 {

struct Context;

// The start-up steps, in order.
void start_up(Context& ctx, const std::vector<std::string>& arguments);

// One pass of the main loop: title and menu, the chosen mode, then the settings read again.
void main_loop_pass(Context& ctx, const std::vector<std::string>& arguments);

// The end of a pass: the configuration file and the command line applied again (the background
// of the pass kept), play_mode back to none and no rank chosen.
void end_of_pass(Context& ctx, const std::vector<std::string>& arguments);

// Start-up, then passes of the main loop until an ending (a thrown ProgramExit).
[[noreturn]] void run_game(Context& ctx, const std::vector<std::string>& arguments);

}  // namespace k2
