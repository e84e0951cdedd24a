// The small dialogs of the player selection in the list window: the drive prompt, the file-mask
// editor and toggle, the sort option and the directory tree of the browsed side.
#pragma once

namespace k2 {

struct Context;

// "Log disk:" asks for a drive letter or "@"; ESC or RETURN keeps the drive.
void prompt_drive(Context& ctx);
// Edits the name part of the side's file pattern (at most 8 characters).
void edit_file_mask(Context& ctx);
// Between the mask "*" and the mask put aside.
void toggle_file_mask(Context& ctx);
// The five sort options; the choice holds for both sides, whose selections are kept by name.
void choose_sort_option(Context& ctx);
// The side's path as an indented tree from "Root"; waits for a key.
void show_directory_tree(Context& ctx);

}  // namespace k2
