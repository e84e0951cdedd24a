// DOS path records and the small text routines that the player selection, the match table and
// the data-file access share. Paths are DOS text (drive letter, backslashes); the current drive
// and the drives' current directories come from the host drive map (platform/host_files).
// Bytes from 80h up are never blanks here, so Shift-JIS passes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace k2 {

struct HostFiles;

inline constexpr std::size_t kPathDirBytes = 80;    // directory, from the root, with both backslashes
inline constexpr std::size_t kPathPartBytes = 18;   // the part after the last backslash
inline constexpr std::size_t kPathExtBytes = 3;

// A path taken apart: `dir` begins and ends with a backslash; `ext` is empty without a ".".
struct PathRecord {
    char drive = 'A';        // upper case
    std::string dir = "\\";
    std::string name;
    std::string ext;
    bool cut = false;        // the directory or the last part was longer than the record holds
    bool operator==(const PathRecord&) const = default;
};

// Takes a path apart against the current drive and its current directory, resolving "\.\",
// "\..\" and doubled backslashes.
PathRecord parse_path(const HostFiles& files, std::string_view path);

// The full path of a record: "D:\DIR\NAME.EXT", ending in "." when the extension is empty.
std::string build_path(const HostFiles& files, const PathRecord& record);

// Changes a file name's letter case in place for display, by the use_capial_or_small value:
// 0 capital, 1 small, 2 both_1 (a capital at the start and after every character that is not a letter or
// digit), 3 both_2 (a capital at the start only). The second byte of a Shift-JIS character is
// left as it is.
void display_case(int16_t letter_case, std::string& name);

// Skips the leading bytes 1..32 of src, takes at most n bytes, drops trailing bytes 0..32.
std::string copy_trimmed(std::string_view src, std::size_t n);

// Appends "st", "nd", "rd" or "th" for n (th for every tens digit 1), then " round".
void append_ordinal(int n, std::string& dst);

// The text from its first byte that is not in 1..32; empty when there is none.
std::string_view skip_blanks(std::string_view text);

// The text from its first byte in 1..32; empty when there is none.
std::string_view find_blank(std::string_view text);

// After the leading blanks (an empty rest is false): whether the text begins with the prefix,
// ASCII letters compared without regard to case.
bool starts_with(std::string_view prefix, std::string_view text);

// The value of the leading hexadecimal digits (0 when there are none).
uint32_t hex_value(std::string_view text);

}  // namespace k2
