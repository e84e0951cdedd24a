/*
 * Packs a bot or a match into the text after "#" of a page address. Both link functions take the
 * same path: the payload goes through deflate_raw, then base64url, gets a prefix that tells its
 * kind, and is refused by checked_length when prefix and data together exceed kLinkFragmentLimit.
 * share_url joins the result to an address. Nothing is kept between calls.
 */
#include "tools/playground/share_link.hpp"

#include <zlib.h>

#include <memory>

namespace k2::playground {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kRawDeflateWindow = -15;   // zlib's window bits for deflate without a header

std::string checked_length(std::string fragment) {
    if (fragment.size() > kLinkFragmentLimit)
        throw LinkError("the link would be " + std::to_string(fragment.size()) + " characters long, more than browsers keep (" +
                        std::to_string(kLinkFragmentLimit) + ")");
    return fragment;
}

}  // namespace

std::string deflate_raw(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflateWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw LinkError("zlib could not start");
    // Ends the zlib stream on every way out from here, the throw below included.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
    // deflateBound gives the worst-case size, so a single call with Z_FINISH has room for the
    // whole output; the string is cut to total_out afterwards.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw LinkError("zlib could not compress the link");
    out.resize(z.total_out);
    return out;
}

std::string base64url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
    }
    // One byte left over gives two characters and two give three, the missing low bits being zero
    // and no "=" added: "M" (0x4D) gives the indices 19 and 16, so "TQ".
    if (i + 1 == bytes.size()) {
        const uint32_t n = at(i) << 16;
        for (int shift : {18, 12}) out += kAlphabet[(n >> shift) & 63];
    } else if (i + 2 == bytes.size()) {
        const uint32_t n = at(i) << 16 | at(i + 1) << 8;
        for (int shift : {18, 12, 6}) out += kAlphabet[(n >> shift) & 63];
    }
    return out;
}

std::string bot_link_fragment(const std::string& name, const std::string& text, const LinkSide& opponent, uint32_t seed) {
    // dump() throws the JSON library's own exception, not LinkError, when a string is not valid
    // UTF-8.
    const nlohmann::json payload = {{"v", kLinkVersion}, {"bot", {{"name", name}, {"text", text}}}, {"opponent", opponent}, {"seed", seed}};
    return checked_length("bot=" + base64url(deflate_raw(payload.dump())));
}

std::string match_link_fragment(std::string_view k2m) { return checked_length("match=" + base64url(deflate_raw(k2m))); }

std::string share_url(const std::string& base, const std::string& fragment) {
    return base.substr(0, base.find('#')) + "#" + fragment;
}

}  // namespace k2::playground
