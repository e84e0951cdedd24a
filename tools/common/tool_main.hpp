// The one way out of a tool's command: whatever it throws becomes a message on the standard
// error stream and an exit code, never an uncaught exception (exit 134). Exit code 1 stays "a
// check failed", which only the command itself returns; every fault is 2.
#pragma once

#include <functional>
#include <string_view>

namespace k2::tools {

// Runs `command` and returns its exit code; anything it throws is reported as
// "TOOL: message" and gives 2. The tools' mains, their tests and the fuzz targets call their
// commands through this, so a throw is seen the same way everywhere.
int guarded_command(std::string_view tool, const std::function<int()>& command);

}  // namespace k2::tools
