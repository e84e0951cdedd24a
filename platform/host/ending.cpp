/*
 * Builds the fatal error messages and ends the program by throwing. internal_fault and bad_value
 * only assemble parts for fatal_error, which writes the message before it throws ProgramExit with
 * code 2, so the text is out before any unwinding starts.
 */
#include "platform/host/ending.hpp"

#include <string>

#include "platform/host/host_text.hpp"

namespace k2 {

void write_fatal_message(std::initializer_list<std::string_view> parts) {
    std::string message = "\nThe program was terminated because of lack of memory or the following reason. \n";
    bool first = true;
    for (std::string_view part : parts) {
        // Parts are joined with nothing between them, so callers bring their own spaces, as
        // bad_value does after the name.
        if (first) message += "*** ";
        message += part;
        first = false;
    }
    message += " *** \n";
    host_write(HostStream::error, message);
}

void fatal_error(std::initializer_list<std::string_view> parts) {
    write_fatal_message(parts);
    orderly_exit(2);
}

std::string fatal_text(FatalText text) { return utf8_to_sjis(kFatalTexts[static_cast<size_t>(text)]); }

void internal_fault(std::string_view routine) {
    fatal_error({fatal_text(FatalText::internal_fault), "(" + std::string(routine) + ")"});
}

void bad_value(std::string_view name, std::string_view routine) {
    fatal_error({std::string(name) + " ", fatal_text(FatalText::bad_value), "(" + std::string(routine) + ")"});
}

void orderly_exit(int code) { throw ProgramExit{code, ExitPath::orderly}; }

void exit_quickly(int code) { throw ProgramExit{code, ExitPath::quick}; }

}  // namespace k2
