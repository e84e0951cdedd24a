// The campaign opponents as the builder stores them: each assets/opponents/<name>.kdl becomes a
// block of three plain header lines and the scrambled program text; the profiles and the
// campaign texts become a table compiled into the program (generated/opponent_profiles.hpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "datafile/layout.hpp"

namespace k2::build {

// Turns a program's text (after its header lines) into its stored form.
using Scrambler = std::function<std::string(std::string_view)>;

// Reads one opponent's source and checks it: three header lines (";" or "//", a key, "=" and a
// value; player and composer at most 10 bytes, full name at most 39), and a program that keeps
// to ASCII outside its comments and holds no byte 00h, 1Ah or FFh.
CampaignBlock read_opponent(const std::string& path, const Scrambler& scramble);

// The header text of the profile table from the opponents folder: the 30 profiles, and the
// beginners' hint and the rank endings where their files exist.
std::string profiles_header(const std::string& opponents_dir);

}  // namespace k2::build
