// korvel2_lsp: the kordal language server on standard input and output, and its options.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "settings/version.hpp"
#include "tools/lsp/lsp_server.hpp"
#include "tools/lsp/variable_table.hpp"

namespace {

// Passes on the exit code of serve(): 0 only when the client sent shutdown before exit, 1
// otherwise.
int run_server() {
    k2::lsp::FdSource in(STDIN_FILENO);
    return k2::lsp::serve(in, std::cout, k2::lsp::check_explorer(true));
}

int print_version() {
    // The version is a string_view, which need not end in a zero byte, so its length goes along as
    // the precision.
    std::printf("korvel2_lsp for KORVEL II version %.*s\n", static_cast<int>(k2::kVersion.size()), k2::kVersion.data());
    return 0;
}

// Both tables with their marker lines, as docs/kordal.md holds them.
int print_variable_table() {
    using k2::lsp::VariableTable;
    for (VariableTable t : {VariableTable::system_variables, VariableTable::constants}) {
        std::printf("%s\n%s%s\n", k2::lsp::variable_table_begin(t).c_str(), k2::lsp::variable_table_markdown(t).c_str(),
                    k2::lsp::kVariableTableEnd);
    }
    return 0;
}

// Declared ahead because kOptions points at print_help and print_help walks kOptions.
int print_help();

struct Option {
    const char* name;
    const char* help;
    int (*run)();
};

constexpr Option kOptions[] = {
    {"--stdio", "serve the language server protocol on standard input and output (the default)", run_server},
    {"--version", "print the version", print_version},
    {"--variable-table", "print the tables of the system variables and the constants for docs/kordal.md", print_variable_table},
    {"--help", "print this help", print_help},
};

int print_help() {
    std::printf("usage: korvel2_lsp [OPTION]   (an editor starts it; it speaks on standard input and output)\n\n");
    // The longest name, --variable-table, has 16 characters, so a width of 17 keeps the help texts
    // in one column.
    for (const Option& o : kOptions) std::printf("  %-17s %s\n", o.name, o.help);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments the server starts, just as with --stdio.
    if (argc < 2) return run_server();
    // Options cannot be combined: one argument is compared by its exact spelling, and whatever
    // matches nothing ends in the error text, the help and exit code 2.
    if (argc == 2) {
        for (const Option& o : kOptions) {
            if (std::strcmp(argv[1], o.name) == 0) return o.run();
        }
    }
    std::fprintf(stderr, "korvel2_lsp: unknown option %s\n\n", argv[1]);
    print_help();
    return 2;
}
