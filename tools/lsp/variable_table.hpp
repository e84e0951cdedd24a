// The system variables section of docs/kordal.md, made from kordal/variable_info.hpp.
#pragma once

#include <string>

namespace k2::lsp {

// The Markdown table of every system variable and constant, as the page holds it between its
// two marker lines.
std::string variable_table_markdown();

inline constexpr const char* kVariableTableBegin = "<!-- system variables: made by korvel2_lsp --variable-table -->";
inline constexpr const char* kVariableTableEnd = "<!-- end of the system variables -->";

}  // namespace k2::lsp
