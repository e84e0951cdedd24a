// The editor, the viewer and the shell started from the player selection, with the game's
// screen put aside around them and painted again afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace k2 {

struct Context;

// Runs the command template on the selected program file of cur_side; nothing on "*Human*",
// a directory, the built-in list or an absent or empty template.
void launch_on_selected(Context& ctx, const std::optional<std::string>& command_template);

// The template with every "$f" or "$F" replaced by `path`; "$" and another character give that
// character, a final "$" is dropped.
std::string expand_file_macro(std::string_view command_template, std::string_view path);

// The interactive shell; with SHIFT held, the cleared graphics screen (and what programs run from
// the shell leave on it) becomes the match background.
void shell_escape(Context& ctx);

// Runs one command through the host shell (empty: the interactive shell), the screen put aside
// before and restored after.
void run_child(Context& ctx, const std::string& command);

}  // namespace k2
