// docs/kordal.md holds the tables of the system variables and constants as korvel2_lsp makes
// them from kordal/variable_info.hpp, the table hover answers from: a change to one shows here.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/lsp/variable_table.hpp"

namespace {

using k2::lsp::VariableTable;

std::string page() {
    std::ifstream in(std::string(KORVEL2_SOURCE_DIR) + "/docs/kordal.md", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines between a table's marker lines on the page; "(missing)" without them.
std::string on_page(const std::string& text, VariableTable table) {
    const std::string begin = k2::lsp::variable_table_begin(table) + "\n";
    const size_t from = text.find(begin);
    if (from == std::string::npos) return "(missing)";
    const size_t to = text.find(k2::lsp::kVariableTableEnd, from);
    if (to == std::string::npos) return "(missing)";
    return text.substr(from + begin.size(), to - from - begin.size());
}

TEST(VariableTable, TheKordalPageHoldsBothTablesAsTheServerMakesThem) {
    const std::string text = page();
    for (VariableTable t : {VariableTable::system_variables, VariableTable::constants}) {
        EXPECT_EQ(on_page(text, t), k2::lsp::variable_table_markdown(t))
            << "docs/kordal.md is out of date: build/korvel2_lsp --variable-table prints its tables";
    }
}

}  // namespace
