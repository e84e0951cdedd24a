// A side's file list: "*Human*", then either the 30 built-in opponents or the subdirectories and
// kordal program files of the side's current directory, sorted by sort_option.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "match/program_path.hpp"
#include "state/selection_state.hpp"

namespace k2 {

struct Context;

inline constexpr std::string_view kParentEntry = "..\\";
inline constexpr int kBuiltinListCount = 31;  // "*Human*" and the 30 built-in opponents

// One match of a directory search, as the list takes it in.
struct FoundName {
    std::string name;           // the DOS name as found, with its extension
    bool is_directory = false;
    uint16_t date = 0, time = 0;
};

// Names compared without regard to ASCII case; negative when a comes first.
int compare_names_folded(std::string_view a, std::string_view b);

// The ordering of two list entries under sort_option; negative when a comes first. A
// sort_option outside 0..4 is a fatal error.
int func_for_sort(Context& ctx, const FileEntry& a, const FileEntry& b);

// The list of the built-in pseudo-drive "@": "*Human*" and the 30 opponents, unsorted.
void list_builtins(FileList& list);

// Builds a directory's list from the two searches (the "*." directory search and the file-mask
// search for ordinary files), in the order the searches found them, then sorts it. The program
// files of `named` are added after those when the list does not hold them yet, even beyond its
// room: the room limits what the searches show, not a file named by the user.
void fill_file_list(Context& ctx, FileList& list, const std::vector<FoundName>& directories,
                    const std::vector<FoundName>& files, const std::vector<FoundName>& named = {});

// What fill_file_list takes of each search, so that a search can stop where the list is full:
// the entries it lists as directories (subdirectories but "." whose names hold no lead byte) and
// as programs (those whose base name holds none), and how many of each the list has room for.
bool listed_as_directory(const FoundName& found);
bool listed_as_program(const FoundName& found);
size_t directory_room(const FileList& list);
size_t program_room(const FileList& list, size_t directories);

// The first entry from 1 on whose name equals `name` without regard to case; when none does,
// the smaller of `fallback` and the last index.
int16_t find_entry_by_name(Context& ctx, int16_t fallback, std::string_view name);

}  // namespace k2
