// Where the program finds the files it ships with, and where the player's own files go.
//
// In a build tree the data file, the font and the built-in opponents lie beside the executables.
// An installed package puts the game in /usr/games and the tools in /usr/bin, and what they ship
// with in /usr/share/games/korvel2: both are found from the executable's own directory (through
// "../share/games/korvel2/"), never by a path compiled in. The player's files go below the XDG
// base directories when the program's directory is not theirs to write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace k2 {

// The installed data directory, relative to the directory of an installed executable.
inline constexpr std::string_view kInstalledDataDir = "../share/games/korvel2/";

// The folder below the XDG base directories that holds the player's files.
inline constexpr std::string_view kUserFolder = "korvel2/";

// The executable's own directory (program_path.hpp), ending in "/"; empty when unknown.
std::string executable_dir();

// The directory that holds `name` (a file or a folder the program ships with), ending in "/":
// `exe_dir` itself when `name` is there, else the installed data directory beside it when it is
// there; absent when neither holds it.
std::optional<std::string> shipped_dir(const std::string& exe_dir, std::string_view name);

// The player's configuration folder, $XDG_CONFIG_HOME/korvel2/ (else $HOME/.config/korvel2/),
// and data folder, $XDG_DATA_HOME/korvel2/ (else $HOME/.local/share/korvel2/), ending in "/".
// A relative XDG variable is ignored, as the base directory rules say; absent without HOME.
std::optional<std::string> user_config_dir();
std::optional<std::string> user_data_dir();

// Makes `dir` and its missing parents (mode 0700 for the ones it makes, as the base directory
// rules ask); false when it cannot.
bool make_user_dir(const std::string& dir);

}  // namespace k2
