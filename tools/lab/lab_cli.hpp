// korvel2_lab's command line: the one entry point of the tool, which its main, the tests and
// the fuzz targets call alike.
#pragma once

#include <string>
#include <vector>

namespace k2::lab {

// Runs the command line after the program's name; the exit code (0 done, 1 a check failed, 2 a
// fault: bad arguments, a damaged or unreadable file, an output that could not be written).
// Nothing it meets escapes as an exception.
int lab_command(std::vector<std::string> args);

}  // namespace k2::lab
