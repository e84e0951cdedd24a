// korvel2_lab share FILE [--base URL] [--opponent PROG] [--seed N]: the link that opens the
// playground on FILE. A match file gives a match link that holds the file as it is (checked
// first, as every command reads one); a program gives a bot link with its opponent (a built-in
// @:name, an example by its name or another program file, whose text the link then holds) and
// the seed of the match the page plays.
#include "tools/lab/lab_share.hpp"

#include <cstdio>
#include <filesystem>

#include "match/match_file.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/program_path.hpp"
#include "tools/common/tool_files.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/playground/share_link.hpp"
#include "ui/match_table.hpp"

namespace k2::lab {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMatchFileHeader = "korvel2-match ";
constexpr uint32_t kDefaultSeed = 1;

bool is_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        const size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// A program's text as the playground keeps it, UTF-8: a file in Shift-JIS is converted, and
// that is said, since its strings then hold other bytes than the game read from the file.
std::string program_text(const std::string& path) {
    const std::string bytes = read_text_file(path, tools::kProgramFileLimit, "a program file");
    if (is_utf8(bytes)) return bytes;
    std::fprintf(stderr, "korvel2_lab: share: %s is not UTF-8; the link holds it converted from Shift-JIS\n", path.c_str());
    return sjis_to_utf8(bytes);
}

// The file name a link gives a program: its letters, digits, "_", "-" and ".", at most 64.
std::string link_name(const std::string& path) {
    std::string name;
    for (char c : fs::path(path).filename().string()) {
        if (name.size() == 64) break;
        const bool kept = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == '.';
        name += kept ? c : '_';
    }
    while (!name.empty() && name.front() == '.') name.erase(name.begin());
    return name.empty() ? std::string("bot.kdl") : name;
}

playground::LinkSide opponent_side(const std::string& opponent) {
    if (opponent.size() > 2 && opponent.substr(0, 2) == "@:") {
        if (builtin_number(opponent.substr(2)) < 0) throw LabError{2, "share: " + opponent + ": no such built-in opponent"};
        return {{"builtin", opponent.substr(2)}};
    }
    std::error_code e;
    if (!fs::is_regular_file(opponent, e)) {
        // An example of the playground by its name alone: the page's copies lie in web/examples
        // beside the lab, the examples themselves in the project's examples/ above it.
        const fs::path lab_dir = fs::path(program_path()).parent_path();
        const bool named = opponent.find('/') == std::string::npos && opponent.size() > 4 && opponent.ends_with(".kdl");
        if (named && (fs::is_regular_file(lab_dir / "web" / "examples" / opponent, e) ||
                      fs::is_regular_file(lab_dir.parent_path() / "examples" / opponent, e)))
            return {{"example", opponent}};
        throw LabError{2, "share: " + opponent + ": no such program (give a file, an example's name or @:name)"};
    }
    return {{"name", link_name(opponent)}, {"text", program_text(opponent)}};
}

// A file: address of `path`, its bytes other than letters, digits and "/-._~" percent-encoded.
std::string file_url(const fs::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char c : path.string()) {
        const auto b = static_cast<uint8_t>(c);
        const bool plain = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || c == '/' || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[b >> 4];
            url += kHex[b & 15];
        }
    }
    return url;
}

}  // namespace

std::string default_playground_page() {
    std::error_code e;
    fs::path dir = fs::path(program_path()).parent_path();
    const fs::path absolute = fs::absolute(dir, e);
    return file_url((e ? dir : absolute).lexically_normal() / "web" / "playground.html");
}

int share_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::string base = a.value("--base").value_or(default_playground_page());
    const std::optional<std::string> opponent = a.value("--opponent");
    const std::optional<std::string> seed_text = a.value("--seed");
    const std::vector<std::string> files = a.rest("share");
    if (files.size() != 1) throw LabError{2, "share: give one match file or program file"};
    const std::string& file = files[0];
    std::string fragment;
    try {
        const std::string head = read_text_file(file, kMatchFileLimit, "a match file");
        if (head.starts_with(kMatchFileHeader)) {
            if (opponent || seed_text) throw LabError{2, "share: a match file keeps its programs and seed (no --opponent or --seed)"};
            checked_match(head, tools::file_label(file, false));
            fragment = playground::match_link_fragment(head);
        } else {
            const uint32_t seed = seed_text ? match_seed(seed_text, "share") : kDefaultSeed;
            fragment = playground::bot_link_fragment(link_name(file), program_text(file), opponent_side(opponent.value_or("@:normal_5")), seed);
        }
    } catch (const playground::LinkError& e) {
        throw LabError{2, std::string("share: ") + e.what()};
    }
    std::printf("%s\n", playground::share_url(base, fragment).c_str());
    return 0;
}

}  // namespace k2::lab
