// The title-picture program at the head of KORVEL2.dat: given one argument, a decimal offset
// into the data file or the name of a picture file, it paints one picture into the planes of
// the drawing page and answers with an exit code (TitleExit). On this host it runs inside the
// program (behind load_g_data) and inside the standalone decoder command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "datafile/picture_codec.hpp"

namespace k2 {

// Opens a file for reading bytes; null when it cannot be opened.
using OpenBytes = std::function<std::FILE*(const std::string& path)>;

// Whether the argument names an offset: its first byte, taken as a signed byte, is at most
// the digit 9 (every digit, 21h to 2Fh, and every byte from 80h up). An empty argument counts
// as an offset (0).
bool title_argument_is_offset(std::string_view argument);

// The offset an argument names: an optional sign, then the digits up to the first other byte.
long title_offset(std::string_view argument);

// The data file's path from the program's own path: folded to lower case, cut after the last
// letter k (the first letter of korvel2.dat), then "korvel2.dat" appended. Nothing when the
// path holds no k.
std::optional<std::string> title_data_path(std::string_view own_path);

// One run: own_path is the path the title program was started by, argument its one argument.
int run_title_program(std::string_view own_path, std::string_view argument, const PlaneSpans& planes,
                      const OpenBytes& open_bytes);

}  // namespace k2
