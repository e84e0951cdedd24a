// The tables of the system variables and of the constants in docs/kordal.md, made from
// kordal/variable_info.hpp; the page holds each between its two marker lines.
#pragma once

#include <string>

namespace k2::lsp {

enum class VariableTable { system_variables, constants };

std::string variable_table_markdown(VariableTable table);

// The marker lines before and after a table on the page.
std::string variable_table_begin(VariableTable table);
inline constexpr const char* kVariableTableEnd = "<!-- end of the table made by korvel2_lsp --variable-table -->";

}  // namespace k2::lsp
