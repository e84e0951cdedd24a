// KORVEL II: the program's entry. Every ending unwinds to here as a ProgramExit.
#include <memory>

#include "shell/context.hpp"
#include "shell/exit.hpp"

int main(int, char**) {
    auto ctx = std::make_unique<k2::Context>();
    try {
        k2::orderly_exit(0);
    } catch (const k2::ProgramExit& ending) {
        return ending.code;
    }
}
