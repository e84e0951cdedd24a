#include "tools/lsp/variable_table.hpp"

#include "kordal/variable_info.hpp"

namespace k2::lsp {

std::string variable_table_markdown() {
    std::string out = "| name | meaning | unit | range | the program |\n|---|---|---|---|---|\n";
    for (const VariableInfo& v : kVariableInfo) {
        const char* use = v.role == VariableRole::control    ? "may assign it; read back as the control"
                          : v.role == VariableRole::loaded   ? "may assign it; not read back"
                                                             : "cannot assign it (a constant)";
        out += "| `" + std::string(v.name) + "` | " + std::string(v.meaning) + " | " + std::string(v.unit) + " | " +
               std::string(v.range) + " | " + use + " |\n";
    }
    return out;
}

}  // namespace k2::lsp
