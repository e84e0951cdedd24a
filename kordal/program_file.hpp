// Reading a program's source file, for loading and for the error search.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace k2 {

struct Context;

// The bytes of the file at `path` (a DOS or host-style path), or nothing when it cannot be
// opened or read.
std::optional<std::vector<uint8_t>> read_program_file(const Context& ctx, std::string_view path);

}  // namespace k2
