/*
 * Converts whole strings between Shift-JIS, UTF-8 and the host's charset, all through one iconv
 * routine. Host output picks its charset on first use, unless the environment asks for the raw
 * bytes. No conversion state is kept between calls, so a two-byte character split over two writes
 * is lost: its lead byte comes out as '?'.
 */
#include "platform/host_text.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace k2 {
namespace {

// Converts with iconv; an unconvertible byte becomes '?' and conversion goes on after it.
std::string convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // Without a converter the text goes through unconverted rather than being lost.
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
        // A full buffer (E2BIG) is no error: the next round goes on from src. Otherwise src stands
        // at the offending byte, and skipping it guarantees that the loop ends.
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
        // nl_langinfo answers for the current locale, so the environment's has to be set first.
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

void host_write(HostStream stream, std::string_view sjis) {
    std::string text = sjis_to_host(sjis);
    std::FILE* file = stream == HostStream::error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

}  // namespace k2
