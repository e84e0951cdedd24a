// Where the program file is, for the files looked up beside it (KORVEL2.dat, KORVEL2.fnt,
// KORVEL2.cfg, KORVEL2.scr). Natively the executable's own path (/proc/self/exe); in the browser
// edition the path the page or the Node runner gives the module (module_page.js, module_node.js).
#pragma once

#include <string>

namespace k2 {

// The program's host path; empty when the host cannot tell.
std::string program_path();

}  // namespace k2
