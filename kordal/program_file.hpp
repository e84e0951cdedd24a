// Reading a program's source file from the host, for loading and for the error search.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace k2 {

// The bytes of the file at `path`, or nothing when it cannot be opened or read.
std::optional<std::vector<uint8_t>> read_program_file(std::string_view path);

}  // namespace k2
