// Snapshots of the machine for key scripts and tests: the composed screen as a PNG, and the
// text layer as UTF-8 text (25 lines, trailing blanks dropped; the game font's characters as
// the ASCII characters they stand for, semigraphic cells as blocks).
#pragma once

#include <string>

#include "platform/host/frame.hpp"

namespace k2 {

struct Machine;

void write_png(const std::string& path, const Frame& frame, int width, int height);
void write_snapshot_png(Machine& m, const std::string& path);

std::string text_dump(const Machine& m);
void write_text_dump(Machine& m, const std::string& path);

}  // namespace k2
