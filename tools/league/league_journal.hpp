// The league's match records and the journal that keeps them: one line per finished match,
// appended as it finishes, so that a run can be resumed and the journals of many runs (shards
// on many machines) rated together. A record names its entries by their contents' hashes.
//
// A line: "k2league 1", the rules, the base seed, the right and left hashes, the match number,
// its seed, the outcome (R right won, L left won, D drawn, F failed), the rounds, the exit code
// of a failed match, then the right entry's name and player and the left entry's, each with
// "%", blanks and control bytes written as %XX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/league/league_match.hpp"

namespace k2::league {

struct MatchRecord {
    std::string rules;         // rules_text of the match's rules
    uint32_t base_seed = 0;
    uint64_t right_hash = 0, left_hash = 0;
    int number = 0;            // the match's number within its pair and seats
    uint32_t seed = 0;
    MatchResult result;
    std::string right_name, right_player, left_name, left_player;
};

// What makes a match the same match in two runs.
struct MatchKey {
    std::string rules;
    uint32_t base_seed;
    uint64_t right_hash, left_hash;
    int number;
    auto operator<=>(const MatchKey&) const = default;
};
MatchKey key_of(const MatchRecord& r);

std::string journal_line(const MatchRecord& r);
// Reads one line (without its line end); false when it is not a journal line.
bool parse_journal_line(const std::string& line, MatchRecord& r);

// Every record of a journal file. A last line without its line end (a run stopped while
// writing it) is left out; any other line that is not a record throws LeagueError with the
// file and line number. A file that does not exist reads as empty when `may_be_missing`.
std::vector<MatchRecord> read_journal(const std::string& path, bool may_be_missing);

// A journal open for appending: cuts an unfinished last line first, then writes each record
// as one line and flushes it at once.
class JournalWriter {
public:
    explicit JournalWriter(const std::string& path);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;
    void append(const MatchRecord& r);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace k2::league
