/*
 * Words the fatal messages and turns every ending into a thrown ProgramExit. The specific faults
 * build their parts and pass them to fatal_error, which writes the message before orderly_exit
 * throws, so the text is out before the stack unwinds.
 */
#include "platform/host/ending.hpp"

#include <algorithm>

#include <string>

#include "platform/host/host_text.hpp"
#include "platform/host/language.hpp"

namespace k2 {

void write_fatal_message(std::initializer_list<std::string_view> parts) {
    std::string message = "\nThe program was terminated because of lack of memory or the following reason. \n";
    bool first = true;
    for (std::string_view part : parts) {
        // Parts are joined without separators, so callers bring their own spaces: "x ", "bad",
        // "(f)" gives "*** x bad(f) *** ".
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

void fatal_file_error(std::initializer_list<std::string_view> parts, std::string_view host_path) {
    write_fatal_message(parts);
    // A message that names the file by its host path already needs no second line.
    const bool named = std::find(parts.begin(), parts.end(), host_path) != parts.end();
    // Only a part equal to the whole path counts as naming it; a path inside a longer part still
    // gets this line.
    if (!host_path.empty() && !named) host_write(HostStream::error, "host file: " + std::string(host_path) + "\n");
    orderly_exit(2);
}

std::string fatal_text(FatalText text) {
    // The enum value is the row index, so kFatalTexts must keep the order of FatalText.
    const FatalTextRow& row = kFatalTexts[static_cast<size_t>(text)];
    return utf8_to_sjis(english_edition() ? row.english : row.japanese);
}

void internal_fault(std::string_view routine) {
    fatal_error({fatal_text(FatalText::internal_fault), "(" + std::string(routine) + ")"});
}

void bad_value(std::string_view name, std::string_view routine) {
    fatal_error({std::string(name) + " ", fatal_text(FatalText::bad_value), "(" + std::string(routine) + ")"});
}

void orderly_exit(int code) { throw ProgramExit{code, ExitPath::orderly}; }

void exit_quickly(int code) { throw ProgramExit{code, ExitPath::quick}; }

}  // namespace k2
