#include "shell/exit.hpp"

#include <string>

#include "platform/host_text.hpp"

namespace k2 {

void fatal_error(std::initializer_list<std::string_view> parts) {
    std::string message = "\nThe program was terminated because of lack of memory or the following reason. \n";
    bool first = true;
    for (std::string_view part : parts) {
        if (first) message += "*** ";
        message += part;
        first = false;
    }
    message += " *** \n";
    host_write(HostStream::error, message);
    orderly_exit(2);
}

void orderly_exit(int code) { throw ProgramExit{code, ExitPath::orderly}; }

void quick_exit(int code) { throw ProgramExit{code, ExitPath::quick}; }

}  // namespace k2
