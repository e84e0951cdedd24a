#include "datafile/opponents.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "datafile/asset_readers.hpp"
#include "datafile/sections.hpp"

namespace k2::build {

namespace {

constexpr std::size_t kCommentLimit = 511;   // bytes a comment swallows after its mark
constexpr std::size_t kProfileLimit = 2048;
constexpr std::size_t kShownLineLimit = 80;

struct HeaderRule {
    std::string_view key;     // the value's key, compared without regard to case
    std::size_t max_bytes;    // what the campaign shows of the value
};
constexpr std::array<HeaderRule, 3> kHeaderRules{{
    {"player", 10},      // line 1: the player's name
    {"composer", 10},    // line 2: the author
    {"full name", 39},   // line 3: the full name in the stage banner
}};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string trim_blanks(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<uint8_t>(s[a]) <= 0x20) ++a;
    while (b > a && static_cast<uint8_t>(s[b - 1]) <= 0x20) --b;
    return std::string(s.substr(a, b - a));
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string c_literal(std::string_view bytes) {
    std::string out = "\"";
    bool last_was_hex = false;
    for (const char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == '\n') {
            out += "\\n";
            last_was_hex = false;
        } else if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
            last_was_hex = false;
        } else if (b >= 0x20 && b < 0x7F && !(last_was_hex && std::isxdigit(b))) {
            out += ch;
            last_was_hex = false;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
            last_was_hex = true;
        }
    }
    return out + "\"";
}

// A text asset as Shift-JIS lines joined by line feeds, with its lines checked.
std::string campaign_text(const std::string& path) {
    const std::vector<std::string> lines = read_text_lines(path, 0);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > kShownLineLimit)
            throw AssetError(path, "line " + std::to_string(i + 1) + " is longer than 80 bytes in Shift-JIS");
        if (i) text += '\n';
        text += lines[i];
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) throw AssetError(path, "is empty");
    if (text.size() > kProfileLimit) throw AssetError(path, "is longer than 2048 bytes");
    return text;
}

}  // namespace

CampaignBlock read_opponent(const std::string& path, const Scrambler& scramble) {
    const std::string source = read_file(path);
    for (std::size_t i = 0; i < source.size(); ++i) {
        const auto b = static_cast<uint8_t>(source[i]);
        if (b == 0x00 || b == 0x1A || b == 0xFF)
            throw AssetError(path, "byte " + std::to_string(i) + " would end the stored program early");
    }
    const std::vector<std::string> lines = lines_of(source);
    if (lines.size() < 3) throw AssetError(path, "needs the three header lines player, composer, full name");

    CampaignBlock block;
    for (int h = 0; h < 3; ++h) {
        const std::string& line = lines[h];
        std::size_t mark = 0;
        if (line.rfind(';', 0) == 0) mark = 1;
        else if (line.rfind("//", 0) == 0) mark = 2;
        else throw AssetError(path, "line " + std::to_string(h + 1) + " must be a comment (\";\" or \"//\")");
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) throw AssetError(path, "line " + std::to_string(h + 1) + " has no \"=\"");
        if (!starts_with_nocase(trim_blanks(std::string_view(line).substr(mark, eq - mark)), kHeaderRules[h].key))
            throw AssetError(path, "line " + std::to_string(h + 1) + " must give \"" + std::string(kHeaderRules[h].key) + "\"");
        const std::string value = trim_blanks(std::string_view(line).substr(eq + 1));
        if (value.empty()) throw AssetError(path, "line " + std::to_string(h + 1) + " gives no value");
        if (value.size() > kHeaderRules[h].max_bytes)
            throw AssetError(path, "line " + std::to_string(h + 1) + ": \"" + value + "\" is longer than " +
                                       std::to_string(kHeaderRules[h].max_bytes) + " bytes");
        block.header_lines[h] = line;
    }

    std::string program;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::size_t code_end = line.size();
        if (std::size_t semi = line.find(';'); semi != std::string::npos) code_end = semi;
        if (std::size_t slashes = line.find("//"); slashes != std::string::npos && slashes < code_end) code_end = slashes;
        if (line.size() - code_end > kCommentLimit + 1)
            throw AssetError(path, "line " + std::to_string(i + 1) + ": a comment runs over 511 bytes");
        for (std::size_t c = 0; c < code_end; ++c) {
            const auto b = static_cast<uint8_t>(line[c]);
            if (b >= 0x7F)
                throw AssetError(path, "line " + std::to_string(i + 1) +
                                           ": a built-in program keeps to ASCII outside its comments");
        }
        program += line;
        program += "\r\n";
    }
    block.stored_text = scramble(program);
    return block;
}

std::string profiles_header(const std::string& opponents_dir) {
    std::string h;
    h += "// The opponents' profiles and the campaign's texts, Shift-JIS, lines separated by line feeds.\n";
    h += "// Written by the data-file builder from assets/opponents/: do not edit, rebuild instead.\n";
    h += "#pragma once\n\n#include <array>\n#include <string_view>\n\n#include \"datafile/sections.hpp\"\n\n";
    h += "namespace k2 {\n\n";
    h += "// Profile of opponent i (0 to 29, as kOpponentNames), shown before its stage.\n";
    h += "inline constexpr std::array<std::string_view, kOpponentCount> kOpponentProfiles{{\n";
    for (std::string_view name : kOpponentNames) {
        const std::string path = opponents_dir + "/" + std::string(name) + ".profile.txt";
        h += "    // " + std::string(name) + "\n    " + c_literal(campaign_text(path)) + ",\n";
    }
    h += "}};\n";
    const std::string hint = opponents_dir + "/beginners_hint.txt";
    if (std::filesystem::exists(hint)) {
        h += "\n// Advice shown before the first stage of the easy rank.\n";
        h += "#define KORVEL2_HAVE_BEGINNERS_HINT 1\n";
        h += "inline constexpr std::string_view kBeginnersHint = " + c_literal(campaign_text(hint)) + ";\n";
    }
    static constexpr std::array<std::string_view, 3> kRanks{"easy", "normal", "hard"};
    bool endings = true;
    for (std::string_view r : kRanks)
        endings = endings && std::filesystem::exists(opponents_dir + "/rank_ending_" + std::string(r) + ".txt");
    if (endings) {
        h += "\n// Closing text of each cleared rank: easy, normal, hard.\n";
        h += "#define KORVEL2_HAVE_RANK_ENDINGS 1\n";
        h += "inline constexpr std::array<std::string_view, 3> kRankEndings{{\n";
        for (std::string_view r : kRanks)
            h += "    " + c_literal(campaign_text(opponents_dir + "/rank_ending_" + std::string(r) + ".txt")) + ",\n";
        h += "}};\n";
    }
    h += "\n}  // namespace k2\n";
    return h;
}

}  // namespace k2::build
