// The entries of a league: what the command line names (program files, folders of them, the
// built-in opponents and the mirror program), each with its contents' hash, which names it in
// seeds and journals whatever the file is called.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace k2::league {

// A fault in what the user asked for (an unknown entry, an unreadable file, a bad journal):
// the tool reports its text and ends with exit code 2.
struct LeagueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Entry {
    std::string name;     // as the tables show it: the file's base name, a built-in's name, "@"
    std::string player;   // the player name of its header line
    std::string path;     // its program file
    uint64_t hash = 0;    // of its contents
    std::string given;    // what the command line said
};

// The 30 campaign opponents in their intended order, weakest first: easy_1 .. hard_a.
std::vector<std::string> campaign_names();

// A 64-bit FNV-1a hash of bytes, and its 16 hexadecimal digits.
uint64_t content_hash(const std::string& bytes);
std::string hash_text(uint64_t hash);

// The text of the mirror program "@", which only mirrors its opponent.
std::string mirror_program();

// Resolves the entry words in order: a program file; a folder (every .kdl inside, by name);
// @:easy_1 .. @:hard_a (any case) from `opponents_dir`; @:all, the 30 of them; @, the mirror
// program, written to `mirror_path` (which the caller creates and removes). Throws LeagueError
// for a word that names nothing, a file that cannot be read, or two entries with the same
// contents. Names that would repeat fall back to the words that were given.
std::vector<Entry> resolve_entries(const std::vector<std::string>& words, const std::string& opponents_dir,
                                   const std::string& mirror_path);

// The built-in opponent a name stands for ("normal_7" for "@:Normal_7"), or "" when it is none.
std::string builtin_of(const std::string& word);

}  // namespace k2::league
