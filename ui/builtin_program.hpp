// The built-in opponents' programs, read from their blocks of KORVEL2.dat.
#pragma once

#include <cstdint>
#include <vector>

namespace k2 {

struct Context;

// The bytes of built-in opponent k's block (0..29), from its start to the end of the data file;
// the program inside ends at its first 0x00, 0x1A or 0xFF.
std::vector<uint8_t> read_builtin_block(Context& ctx, int k);

// Loads the built-in program of campaign_stage for the side.
void load_builtin_program(Context& ctx, int side);

}  // namespace k2
