// The journal of a league run: its first line names the league and the run's plan, then one
// line per finished match, appended as it finishes, so that a run can be resumed and the
// journals of many runs (shards on many machines) rated together. Every reader goes through
// `read_journal`, with the same checks: a record belongs to the journal's league (its entries,
// a pairing the league plays, a number within the plan, that match's seed).
//
//   k2league 2 league RULES SEED MATCHES K/N COUNT  then COUNT times: HASH ROLE NAME PLAYER
//   k2league 2 matches MATCHES                      a later run of the journal's league plays more
//   k2league 2 match RIGHT LEFT NUMBER SEED OUTCOME ROUNDS EXIT RIGHT_GOALS LEFT_GOALS
//
// HASH, RIGHT and LEFT are the entries' contents' hashes (16 hexadecimal digits), ROLE `c` for
// a challenger of a gauntlet and `e` for any other entry, NAME and PLAYER with "%", blanks and
// control bytes written as %XX; OUTCOME R (the right player won), L (the left), D (drawn), F
// (failed, EXIT its exit code).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/league/league_match.hpp"
#include "tools/league/league_plan.hpp"

namespace k2::league {

// The longest journal line read, in bytes: a header of thousands of entries fits, and no file
// (a device, a file without line ends) makes a reader take more memory than this.
inline constexpr size_t kMaxJournalLine = 1 << 20;

// What a journal's first line says.
struct JournalHeader {
    League league;
    int matches = 0;          // per pair and seat, of the run that wrote the line (or a later one)
    int shard_k = 1, shard_n = 1;
};

struct MatchRecord {
    uint64_t right_hash = 0, left_hash = 0;
    int number = 0;            // the match's number within its pair and seats
    uint32_t seed = 0;
    MatchResult result;
};

std::string header_line(const JournalHeader& h);
std::string matches_line(int matches);
std::string record_line(const MatchRecord& r);

// Reads a journal: returns its header (with `matches` the largest any line of it gives), hands
// its first line to `on_header` (when given) before any record, and every record to `on_record`
// with its line number, in file order (without `on_record`, only the first line is read). A last line without
// its line end (a run stopped while writing it) is left out; nullopt when no header line is
// complete (a new or empty file; a missing file too when `may_be_missing`). Throws LeagueError
// naming the file (and line) for a file that cannot be read or is not a regular file, a line
// that is not a journal line or is longer than kMaxJournalLine, and a record that does not
// belong to the header's league.
std::optional<JournalHeader> read_journal(const std::string& path, bool may_be_missing,
                                          const std::function<void(const JournalHeader&)>& on_header,
                                          const std::function<void(const MatchRecord&, size_t line)>& on_record);

// A journal open for appending. Opening creates a missing file with `header` as its first line
// (or writes it into an empty one), cuts an unfinished last line, and adds a matches line when
// `header.matches` is more than the journal's `existing` header says. Each record is written as
// one line at once. The path must name a regular file (or none).
class JournalWriter {
public:
    JournalWriter(const std::string& path, const JournalHeader& header, const std::optional<JournalHeader>& existing);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;
    void append(const MatchRecord& r);

private:
    void write_line(const std::string& line);
    std::string path_;
    int fd_ = -1;
};

}  // namespace k2::league
