// The operations of the bot writer's editor: what the language offers (info) and the check of
// a program as it is typed (check), from the language server's table and the lab's check.
#pragma once

#include "tools/playground/playground_state.hpp"

namespace k2::playground {

// {names: {builtins, examples}, variables: [{name, kind, range, unit, doc, markdown}], budget}
Reply info_operation(ServiceState& state, const Request& request);
// {name, text, seed?, explore?} -> {diagnostics: [{line, column, end_column, severity, message, english, kind}],
//                  weight: {used, budget}, loaded}
Reply check_operation(ServiceState& state, const Request& request);

// Where the byte column `column` (from 1) of line `line` (from 1) of UTF-8 `text` stands in
// UTF-16 code units (from 1), as an editor in the browser counts them; and the column after
// the word or sign that starts there (at least one more).
struct EditorSpan {
    int column = 1;
    int end_column = 2;
};
EditorSpan editor_span(std::string_view text, int line, int column);

}  // namespace k2::playground
