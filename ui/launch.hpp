// The editor, the viewer and the shell started from the player selection, with the game's
// screen put aside around them and painted again afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/child_process.hpp"

namespace k2 {

struct Context;

// Runs the command template on the selected program file of cur_side; nothing on "*Human*",
// a directory, the built-in list or an absent or empty template.
void launch_on_selected(Context& ctx, const std::optional<std::string>& command_template);

// The child's environment variable that holds the selected program's host path.
inline constexpr const char* kFileVariable = "KORVEL2_FILE";

// The template (host charset) with every "$f" or "$F" replaced by a reference to kFileVariable
// fitted to the shell quoting around it, so the command gets the path as one word whatever the
// path holds; "$" and another character give that character, a final "$" is dropped.
std::string expand_file_macro(std::string_view command_template);

// The interactive shell; with SHIFT held, the cleared graphics screen (and what programs run from
// the shell leave on it) becomes the match background.
void shell_escape(Context& ctx);

// Runs one command through the host shell (empty: the interactive shell), with `variables` in its
// environment, the screen put aside before and restored after.
void run_child(Context& ctx, const std::string& command, const std::vector<ChildVariable>& variables = {});

}  // namespace k2
