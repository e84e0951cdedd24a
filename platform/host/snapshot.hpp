// Snapshots of the machine for key scripts and tests: the composed screen as a PNG, and the
// text layer as UTF-8 text (25 lines, trailing blanks dropped; the game font's characters as
// the ASCII characters they stand for, semigraphic cells as blocks).
#pragma once

#include <string>

#include "platform/host/frame.hpp"

namespace k2 {

struct Machine;

// The frame (width x height pixels, 0xRRGGBB) as the bytes of a PNG file.
std::string png_bytes(const Frame& frame, int width, int height);
// The same written as the whole new file at `path` (platform/dos/file_replace); a file that
// cannot be written is a fatal error.
void write_png(const std::string& path, const Frame& frame, int width, int height);
void write_snapshot_png(Machine& m, const std::string& path);

std::string text_dump(const Machine& m);
void write_text_dump(Machine& m, const std::string& path);

}  // namespace k2
