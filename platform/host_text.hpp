// The host's standard streams. The game's text is Shift-JIS (CP932); every writer to the
// standard streams goes through host_write, which converts it to the locale's charset
// (KORVEL2_CHARSET=sjis keeps the bytes as they are).
#pragma once

#include <string>
#include <string_view>

namespace k2 {

enum class HostStream { output, error };

// Writes Shift-JIS bytes to a standard stream, converted for the host.
void host_write(HostStream stream, std::string_view sjis);

// Shift-JIS to the host's charset (UTF-8 normally); bytes that do not convert become '?'.
std::string sjis_to_host(std::string_view sjis);

// Shift-JIS to UTF-8 whatever the locale (host file names); bytes that do not convert become '?'.
std::string sjis_to_utf8(std::string_view sjis);

// UTF-8 to Shift-JIS, for messages written in the source as UTF-8 literals.
std::string utf8_to_sjis(std::string_view utf8);

}  // namespace k2
