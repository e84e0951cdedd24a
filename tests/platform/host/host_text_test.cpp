// Text between the game's Shift-JIS and the host's UTF-8.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/host/host_text.hpp"

namespace {

// What iconv itself makes of `in`, or "(no converter)".
std::string iconv_of(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no converter)";
    std::string out(16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "(unconvertible)";
    out.resize(out.size() - dst_left);
    return out;
}

// ASCII text is handed on as it is, without a converter: that holds only if the converter would
// give every one of the 128 characters back unchanged, both ways (the backslash and the tilde too).
TEST(HostText, EveryAsciiCharacterComesOutAsTheConverterMakesIt) {
    for (int c = 0; c < 0x80; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(k2::sjis_to_utf8(one), iconv_of(one, "UTF-8", "CP932")) << c;
        EXPECT_EQ(k2::utf8_to_sjis(one), iconv_of(one, "CP932", "UTF-8")) << c;
    }
    EXPECT_EQ(k2::sjis_to_utf8("a\\b~c\r\n"), "a\\b~c\r\n");
    EXPECT_EQ(k2::sjis_to_utf8("x" + k2::utf8_to_sjis("漢") + "\\"), "x漢\\");  // not ASCII: converted
}

}  // namespace
