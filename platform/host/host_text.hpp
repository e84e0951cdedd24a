// The host's standard streams. The game's text is Shift-JIS (CP932); every writer to the
// standard streams goes through host_write, which converts it to the locale's charset
// (KORVEL2_CHARSET=sjis keeps the bytes as they are). As MS-DOS showed its standard streams on
// the screen, every host_write also goes to the console of the machine the streams are bound to
// (open_platform binds them, close_platform unbinds them), with the C library's text-mode LF
// as CR LF; a run with a window and a headless run leave the same text layer.
#pragma once

#include <string>
#include <string_view>

namespace k2 {

struct Machine;

enum class HostStream { output, error };

// Writes Shift-JIS bytes to the bound console (if any) and to a standard stream, converted for
// the host; toward a terminal without the console's escape sequences. False (errno set) when the
// stream did not take the text whole.
bool host_write(HostStream stream, std::string_view sjis);

// A message of the host's own (no window, no sound, a host variable refused): on the host's
// standard error stream only, never on the console, so the PC-9801's screen shows none of it.
bool host_note(std::string_view sjis);

// The bytes without the console's escape sequences (ESC[...final letter or @, ESC=rc, ESC and
// one byte); a sequence cut off at the end is dropped. ESC is never part of a Shift-JIS pair.
std::string strip_console_escapes(std::string_view sjis);

// Binds the standard streams to the machine's console, in place of any earlier binding; unbind
// only drops the binding of that same machine. The machine's ConsoleEchoGuard unbinds a machine
// that goes without close_platform.
void bind_console_echo(Machine& m);
void unbind_console_echo(const Machine& m);
// Whether the standard streams show on this machine's console (open_platform binds them).
bool console_echo_bound(const Machine& m);

// A member of the machine: when it goes, the streams no longer echo into that machine's console.
class ConsoleEchoGuard {
public:
    ConsoleEchoGuard() = default;
    ConsoleEchoGuard(const ConsoleEchoGuard&) = delete;
    ConsoleEchoGuard& operator=(const ConsoleEchoGuard&) = delete;
    ~ConsoleEchoGuard();
};

// Shift-JIS to the host's charset (UTF-8 normally); bytes that do not convert become '?'.
std::string sjis_to_host(std::string_view sjis);

// Shift-JIS to UTF-8 whatever the locale (host file names); bytes that do not convert become '?'.
std::string sjis_to_utf8(std::string_view sjis);

// The text with its first character, read in the host's charset, turned into Shift-JIS; the rest
// as it is. So an option letter typed in the locale's charset (the half-width katakana "ﾒ" of a
// UTF-8 terminal) is the game's own byte. The text comes back unchanged when its first character
// is ASCII or does not convert whole (a Shift-JIS byte typed as it is), and with
// KORVEL2_CHARSET=sjis.
std::string first_character_to_sjis(std::string_view text);

// UTF-8 to Shift-JIS, for messages written in the source as UTF-8 literals.
std::string utf8_to_sjis(std::string_view utf8);

}  // namespace k2
