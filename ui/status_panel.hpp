// The status panel of each side above the list window: the chosen program's player and composer
// names from its header lines, the chosen file's name and the program's weight. Filling the
// panel fills the side's player_info, which the match shows and writes later.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace k2 {

struct Context;

// Fills player_info of cur_side from its choice and draws its panel.
void show_status(Context& ctx);

// The weight line and the file-name line of a side's panel.
void disp_weight(Context& ctx, int side);
void disp_file_name(Context& ctx, int side);

// The header values of an open program text: the player from its first line, the composer from
// its second; "*unknown*" when the line does not give one. The file is rewound afterwards.
std::string player_name_of(std::FILE* file);
std::string composer_name_of(std::FILE* file);

// The bytes from the file's current position to its end.
std::vector<uint8_t> read_rest(std::FILE* file);

// The weight of the program text from the file's current position to its end.
int16_t measure_stream(std::FILE* file);

}  // namespace k2
