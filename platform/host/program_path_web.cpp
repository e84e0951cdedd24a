/*
 * Copies the path set on the JavaScript Module object into the heap as UTF-8 and returns it as a
 * string.
 */
#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "platform/host/program_path.hpp"

namespace k2 {

namespace {

// Module.korvel2ProgramPath, as a text the caller frees.
EM_JS(char*, k2_web_program_path, (), {
    const path = Module.korvel2ProgramPath || "";
    const length = lengthBytesUTF8(path) + 1;
    const text = _malloc(length);
    stringToUTF8(path, text, length);
    return text;
});

}  // namespace

std::string program_path() {
    // The text was allocated with _malloc, so std::free is its matching deleter.
    const std::unique_ptr<char, void (*)(void*)> path(k2_web_program_path(), std::free);
    return path ? std::string(path.get()) : std::string();
}

}  // namespace k2
