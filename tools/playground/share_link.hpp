// The playground's share links written by the lab (korvel2_lab share): the part after "#" of
// the page's address, "bot=..." for a bot with its opponent and seed or "match=..." for a kept
// match, compressed as deflate-raw and base64url-encoded. The page reads them with
// share_link.js, whose header gives the format; the two are held to each other by the tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace k2::playground {

inline constexpr size_t kLinkFragmentLimit = 2'000'000;   // characters after "#" a browser keeps
inline constexpr int kLinkVersion = 1;

// A link that cannot be made (too long for a browser): what() says why.
struct LinkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A side of a shared match as the link holds it: {"builtin": "hard_5"}, {"example":
// "keeper.kdl"} or {"name": "a.kdl", "text": "..."}.
using LinkSide = nlohmann::json;

// "bot=..." for the bot `name` with its UTF-8 program `text`, its opponent and the seed.
std::string bot_link_fragment(const std::string& name, const std::string& text, const LinkSide& opponent, uint32_t seed);
// "match=..." for the bytes of a match file.
std::string match_link_fragment(std::string_view k2m);

// `base` without a fragment of its own, "#", the fragment.
std::string share_url(const std::string& base, const std::string& fragment);

// The raw deflate of `bytes` and base64url without padding: the two steps of a link's payload.
std::string deflate_raw(std::string_view bytes);
std::string base64url(std::string_view bytes);

}  // namespace k2::playground
