// What start-up takes over for the exit path and the endings give back.
#pragma once

#include <string>

namespace k2 {

// What start-up takes over and the endings give back.
struct ExitState {
    bool running = false;              // set at start-up; an ending that skips exit_quickly apologises
    bool exit_commands_armed = false;  // set once start_commands has run
    bool function_key_row_shown = false;  // the console showed its function-key row at start
    std::string usage_reason;          // written on the standard error stream before the usage screen
};

}  // namespace k2
