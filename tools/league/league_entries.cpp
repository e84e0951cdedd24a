/*
 * Turns the entry words of a command line into programs with a name, a player, a path and a hash.
 * resolve_entries sorts each word into the mirror, the built-ins, a folder or a file, and passes
 * every program found to one local function that reads it whole and appends an Entry. Only when
 * the list is complete does it look across entries, first refusing equal contents and then
 * settling names that clash. Faults leave as LeagueError.
 */
#include "tools/league/league_entries.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "datafile/builtin_names.hpp"
#include "kordal/loader.hpp"
#include "tools/common/tool_files.hpp"

namespace k2::league {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The program file's bytes; an entry is a regular file of at most kProgramFileLimit bytes.
bool read_whole(const std::string& path, std::string& bytes) {
    // The error code overload makes a missing path return false instead of throwing; the caller
    // then words the message.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    try {
        bytes = tools::read_input(path, tools::kProgramFileLimit, "a program file");
    } catch (const tools::ToolError& e) {
        // Rethrown as LeagueError, the type the command line reports by its text alone.
        throw LeagueError(e.what());
    }
    return true;
}

// Without a line break find gives npos, and substr then returns the whole text.
std::string first_line(const std::string& bytes) { return bytes.substr(0, bytes.find('\n')); }

// Drops only a .kdl ending, in any case: "Bot.KDL" becomes "Bot", while "my.bot" stays whole.
std::string base_name(const std::string& path) {
    std::string base = std::filesystem::path(path).filename().string();
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && lower(base.substr(dot)) == ".kdl") base.erase(dot);
    return base;
}

bool is_kdl(const std::filesystem::path& p) { return lower(p.extension().string()) == ".kdl"; }

}  // namespace

std::vector<std::string> campaign_names() {
    std::vector<std::string> names;
    for (int k = 0; k < kBuiltinOpponents; ++k) names.push_back(builtin_name(k));
    return names;
}

uint64_t content_hash(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    // The bytes must be unsigned: a signed char from 0x80 up would be sign-extended and flip the
    // upper bits of the hash.
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string hash_text(uint64_t hash) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    // Fills from the last digit backwards, so leading zeros stay: 255 gives fourteen zeros and
    // "ff".
    for (int i = 15; i >= 0; --i, hash >>= 4) s[static_cast<size_t>(i)] = digits[hash & 15];
    return s;
}

// The player line comes first because resolve_entries looks for the name in the first line only.
std::string mirror_program() { return ";player = Mirror\n;composer = league\n@\n"; }

std::string builtin_of(const std::string& word) {
    if (word.size() < 3 || word.compare(0, 2, "@:") != 0) return {};
    const std::string name = lower(word.substr(2));
    for (const std::string& n : campaign_names())
        if (n == name) return n;
    return {};
}

std::vector<Entry> resolve_entries(const std::vector<std::string>& words, const std::string& opponents_dir,
                                   const std::string& mirror_path) {
    std::vector<Entry> entries;
    auto add_file = [&](const std::string& path, const std::string& name, const std::string& given) {
        std::string bytes;
        if (!read_whole(path, bytes)) throw LeagueError("cannot read " + path + (given != path ? " (for " + given + ")" : ""));
        // The game's loader takes host paths whole: absolute ones.
        std::error_code ec;
        // If this fails, ec is set and the entry keeps the path as given.
        const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
        entries.push_back({name, read_header_field(first_line(bytes), "player"), ec ? path : absolute, content_hash(bytes), given});
    };
    for (const std::string& word : words) {
        if (word == "@") {
            add_file(mirror_path, "@", word);
        } else if (lower(word) == "@:all") {
            // Handled before the general "@" case, because builtin_of knows no opponent called
            // "all".
            for (const std::string& n : campaign_names()) add_file(opponents_dir + "/" + n + ".kdl", n, "@:" + n);
        } else if (word.compare(0, 1, "@") == 0) {
            // Any other word starting with "@" is taken as a built-in, so a file of such a name
            // has to be given as "./@name".
            const std::string n = builtin_of(word);
            if (n.empty()) throw LeagueError("unknown built-in opponent " + word + " (easy_1 .. hard_a, or @:all)");
            add_file(opponents_dir + "/" + n + ".kdl", n, "@:" + n);
        } else if (std::error_code ec; std::filesystem::is_directory(word, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(word, ec))
                if (is_kdl(e.path())) files.push_back(e.path());
            // A folder that cannot be opened yields an empty loop, so this test must precede the
            // one for no files.
            if (ec) throw LeagueError("cannot list the folder " + word);
            if (files.empty()) throw LeagueError("the folder " + word + " holds no .kdl file");
            // Directory order is unspecified; sorting gives the same entries in the same order on
            // every run.
            std::sort(files.begin(), files.end());
            for (const auto& f : files) add_file(f.string(), base_name(f.string()), f.string());
        } else {
            if (!std::filesystem::exists(word, ec)) throw LeagueError("no such entry: " + word);
            add_file(word, base_name(word), word);
        }
    }
    // Two entries of the same contents would be one bot twice, with the same seeds.
    std::map<uint64_t, size_t> by_hash;
    for (size_t i = 0; i < entries.size(); ++i) {
        // emplace keeps the first entry of a hash, so the iterator leads to the earlier of the two
        // for the message.
        const auto [it, fresh] = by_hash.emplace(entries[i].hash, i);
        if (!fresh)
            throw LeagueError("entries " + entries[it->second].given + " and " + entries[i].given + " have the same contents");
    }
    // A name that repeats is shown as the word that gave it.
    std::map<std::string, int> uses;
    // All names are counted before any is changed, so every holder is renamed and not just the
    // later ones: a/bot.kdl and b/bot.kdl both start as "bot" and end as their full words.
    for (const Entry& e : entries) ++uses[e.name];
    for (Entry& e : entries)
        if (uses[e.name] > 1) e.name = e.given;
    return entries;
}

}  // namespace k2::league
