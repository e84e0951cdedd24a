/*
 * Makes a Markdown table from kVariableInfo, one row for each entry whose role fits the table
 * asked for, and gives the marker line that opens it.
 */
#include "tools/lsp/variable_table.hpp"

#include "kordal/variable_info.hpp"

namespace k2::lsp {

std::string variable_table_markdown(VariableTable table) {
    const bool constants = table == VariableTable::constants;
    std::string out = constants ? "| name | meaning | unit | value |\n|---|---|---|---|\n"
                                : "| name | meaning | unit | range | the program |\n|---|---|---|---|---|\n";
    for (const VariableInfo& v : kVariableInfo) {
        // An entry passes when its being a constant agrees with the table being the one of
        // constants, so each entry lands in exactly one of the two tables.
        if ((v.role == VariableRole::constant) != constants) continue;
        out += "| `" + std::string(v.name) + "` | " + std::string(v.meaning) + " | " + std::string(v.unit) + " | " + std::string(v.range) + " |";
        if (!constants) out += v.role == VariableRole::control ? " may assign it; read back as the control |" : " may assign it; not read back |";
        out += "\n";
    }
    return out;
}

std::string variable_table_begin(VariableTable table) {
    return table == VariableTable::constants ? "<!-- the constants: made by korvel2_lsp --variable-table -->"
                                             : "<!-- the system variables: made by korvel2_lsp --variable-table -->";
}

}  // namespace k2::lsp
