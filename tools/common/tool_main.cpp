/*
 * Turns whatever a command throws into one line of error text and exit code 2; a normal return
 * value passes through unchanged.
 */
#include "tools/common/tool_main.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "platform/host/ending.hpp"

namespace k2::tools {

int guarded_command(std::string_view tool, const std::function<int()>& command) {
    std::string message;
    try {
        return command();
    } catch (const ProgramExit& ending) {
        // The engine's own ending: its report is already on the standard error stream.
        message = "the match engine ended with exit code " + std::to_string(ending.code);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must stand before the general one.
        message = "out of memory";
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "an unknown fault";
    }
    std::fflush(stdout);
    // The precision bounds the print, as a string_view need not end in a null.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(tool.size()), tool.data(), message.c_str());
    return 2;
}

}  // namespace k2::tools
