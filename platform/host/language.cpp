/*
 * Tells whether English texts are wanted, by an exact, case-sensitive match with "en".
 */
#include "platform/host/language.hpp"

#include <cstdlib>
#include <string_view>

namespace k2 {

bool english_edition() {
    const char* language = std::getenv("KORVEL2_LANG");
    return language != nullptr && std::string_view(language) == "en";
}

}  // namespace k2
