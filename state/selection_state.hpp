// The state of the player selection: each side's browsing state, the one file list (always that
// of `cur_side`) and the screen's cursor state. Made once at start-up, kept for the whole run.
// Side 0 is the right player, side 1 the left player.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace k2 {

inline constexpr uint16_t kNoDate = 0xFFFF;  // date word of an entry without a date

// One row of a file list.
struct FileEntry {
    std::string name;        // at most 9 characters; a directory's ends in a backslash
    uint16_t date = kNoDate; // DOS date word
    uint16_t time = 0;       // DOS time word
    int16_t order = 0;       // finding order: n for the n-th directory, n + 2V for a file entry n
};

// The list of the side being browsed. entries[0] is always "*Human*".
struct FileList {
    std::vector<FileEntry> entries;
    int capacity = 0;        // room for this many entries: the stored recognizable_dir
};

// One side's browsing state.
struct SideState {
    uint8_t drive = 0;                   // 0 the built-in opponents "@", 1..26 the drives A..Z
    std::vector<std::string> dir_paths;  // per drive slot: "X:" for a root, "X:\DIR\SUB" below it
    std::string file_mask = "*";         // name part of the file pattern, at most 8 characters
    std::string saved_mask = "*";        // the mask put aside by the mask toggle
    int16_t selected = 0;                // index of the chosen entry; 0 is "*Human*"
    std::string remembered_name;         // the chosen entry's name while the lists are rebuilt
    std::string named_dir, named_file;   // a program named at start-up (directory path as in
                                         // dir_paths, base name): its list holds it even when
                                         // the directory has more entries than the list has room
    bool follows_named = false;          // the choice is that program, found by its name each
                                         // time the list is made, until the screen is the
                                         // player's (the first selection round has begun)
};

enum class ScreenState : uint8_t { main_menu = 0, filer = 1, drive_column = 2 };

struct SelectionState {
    std::array<SideState, 2> sides{};
    int drive_slots = 0;                 // D: drive letters tried at start-up plus 1
    FileList file_list;
    int cur_side = 0;                    // the side whose list is in file_list

    ScreenState screen_state = ScreenState::main_menu;
    int menu_item = 0;                   // 0 Start Game .. 4 Quit game
    bool start_request = false;
    bool quit_request = false;
    int8_t options_request = -1;         // 3 when a key asks for the options screen, else -1
    bool background_dirty = false;       // the match background must be rebuilt
    int list_top = 0;                    // first entry shown in the list window
    int list_end = 0;                    // index after the last entry shown
    int16_t options_cursor = 0;          // the line of the options screen with the cursor
};

}  // namespace k2
