// KORVEL II: the program's entry. Start-up and the main loop run inside run_game; every
// ending unwinds to here as a ProgramExit, and the exit path named in it runs here.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/host/host_text.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "shell/startup.hpp"

int main(int argc, char** argv) {
    auto ctx = std::make_unique<k2::Context>();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        k2::run_game(*ctx, arguments);
    } catch (const k2::ProgramExit& ending) {
        return k2::finish_program(*ctx, ending);
    } catch (const std::bad_alloc&) {
        k2::write_fatal_message({k2::fatal_text(k2::FatalText::no_memory)});
        return k2::finish_program(*ctx, k2::ProgramExit{2, k2::ExitPath::orderly});
    } catch (...) {
        // An ending that went round both exits: the exit routine alone, which apologises.
        k2::exit_routine(*ctx);
        return 2;
    }
    return 0;
}
