#include "platform/host/host_text.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine/console.hpp"
#include "platform/machine/machine.hpp"

namespace k2 {
namespace {

// Whether the charset spells the 128 ASCII characters as ASCII does (CP932 keeps 5Ch as the
// backslash and 7Eh as the tilde; SHIFT_JIS does not, so it is not listed).
bool ascii_as_is(const char* charset) { return std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "CP932") == 0; }

// Converts with iconv; an unconvertible byte becomes '?' and conversion goes on after it. ASCII
// text between two charsets that both keep it comes back as it is, without opening a converter
// (whose module the C library would load at the first text of a run).
std::string convert(std::string_view in, const char* to, const char* from) {
    const bool ascii = std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && ascii_as_is(to) && ascii_as_is(from)) return std::string(in);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2);
    char buffer[512];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    while (src_left > 0) {
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += '?';
            ++src;
            --src_left;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return out;
}

const char* host_charset() {
    static const char* charset = [] {
        std::setlocale(LC_CTYPE, "");
        const char* name = nl_langinfo(CODESET);
        // The C locale reports ASCII; the game's text is not ASCII, so UTF-8 serves it better.
        if (name == nullptr || std::strcmp(name, "ANSI_X3.4-1968") == 0) return "UTF-8";
        return name;
    }();
    return charset;
}

bool keep_sjis() {
    const char* value = std::getenv("KORVEL2_CHARSET");
    return value != nullptr && (std::strcmp(value, "sjis") == 0 || std::strcmp(value, "SJIS") == 0);
}

}  // namespace

std::string sjis_to_host(std::string_view sjis) {
    if (keep_sjis()) return std::string(sjis);
    return convert(sjis, host_charset(), "CP932");
}

std::string sjis_to_utf8(std::string_view sjis) { return convert(sjis, "UTF-8", "CP932"); }

std::string utf8_to_sjis(std::string_view utf8) { return convert(utf8, "CP932", "UTF-8"); }

std::string first_character_to_sjis(std::string_view text) {
    if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80 || keep_sjis()) return std::string(text);
    iconv_t cd = iconv_open("CP932", host_charset());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string result(text);
    // The shortest leading run of bytes (a character is at most 4) that converts whole.
    for (size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        char buffer[8];
        char* src = const_cast<char*>(text.data());
        size_t src_left = length;
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1) && src_left == 0 && dst != buffer) {
            result = std::string(buffer, static_cast<size_t>(dst - buffer)) + std::string(text.substr(length));
            break;
        }
    }
    iconv_close(cd);
    return result;
}

namespace {

// The machine whose console shows the standard streams, and its guard. The streams are the
// process's own, so this one binding is too; the guard keeps it from outliving the machine.
struct EchoBinding {
    Machine* machine = nullptr;
    const ConsoleEchoGuard* guard = nullptr;
};
EchoBinding g_echo;

// The bytes as the console receives them from a text-mode stream: LF goes out as CR LF.
void echo_to_console(Machine& m, std::string_view sjis) {
    size_t start = 0;
    for (size_t i = 0; i < sjis.size(); ++i) {
        if (sjis[i] != '\n') continue;
        console_write(m, sjis.substr(start, i - start));
        console_write(m, "\r\n");
        start = i + 1;
    }
    console_write(m, sjis.substr(start));
}

}  // namespace

std::string strip_console_escapes(std::string_view sjis) {
    constexpr char kEsc = '\x1b';
    constexpr size_t kLongestSequence = 33;  // as the console: ESC[ and 31 bytes with no final are dropped
    std::string out;
    out.reserve(sjis.size());
    size_t i = 0;
    while (i < sjis.size()) {
        if (sjis[i] != kEsc) {
            out += sjis[i++];
            continue;
        }
        const char second = i + 1 < sjis.size() ? sjis[i + 1] : '\0';
        if (second == '[') {
            size_t end = i + 2;
            while (end < sjis.size() && end - i < kLongestSequence) {
                const char c = sjis[end++];
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@') break;
            }
            i = end;
        } else if (second == '=') {
            i += 4;  // ESC = row+20h column+20h
        } else {
            i += 2;
        }
    }
    return out;
}

void bind_console_echo(Machine& m) { g_echo = {&m, &m.echo_guard}; }

void unbind_console_echo(const Machine& m) {
    if (g_echo.machine == &m) g_echo = {};
}

bool console_echo_bound(const Machine& m) { return g_echo.machine == &m; }

ConsoleEchoGuard::~ConsoleEchoGuard() {
    if (g_echo.guard == this) g_echo = {};
}

namespace {

bool write_stream(HostStream stream, std::string_view sjis) {
    std::FILE* file = stream == HostStream::error ? stderr : stdout;
    std::string text = isatty(fileno(file)) ? sjis_to_host(strip_console_escapes(sjis)) : sjis_to_host(sjis);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0;
    if (!written || !flushed) std::clearerr(file);
    return written && flushed;
}

}  // namespace

bool host_write(HostStream stream, std::string_view sjis) {
    if (g_echo.machine != nullptr) echo_to_console(*g_echo.machine, sjis);
    return write_stream(stream, sjis);
}

bool host_note(std::string_view sjis) { return write_stream(HostStream::error, sjis); }

}  // namespace k2
