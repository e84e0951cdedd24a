/*
 * Turns a league's plan and its finished matches into lines of text and back. Reading goes in
 * layers: raw blocks are cut into lines, a line into fields at single blanks, and the fields
 * become a header, a raised match count or a record, checked before it is passed on. The header
 * has to come first, since the records after it are judged against its league. Reader and writer
 * share one rule: text without a line end is unfinished, so it is skipped in reading and cut off
 * before anything is appended.
 */
#include "tools/league/league_journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "tools/league/league_entries.hpp"

namespace k2::league {

namespace {

// Magic and version open each line written here, and kind_of refuses a line without them, so
// journals in a changed line format are told apart by a new version.
constexpr const char* kMagic = "k2league";
constexpr const char* kVersion = "2";

// The outcome letters, in the order of Outcome.
constexpr char kOutcomeLetters[] = {
    'R',  // right_won
    'L',  // left_won
    'D',  // round_limit
    'F',  // failed
};
// The array has no closing zero byte, so its size is the number of letters. record_line indexes it
// by the Outcome's value, and a count that does not fit stops the build instead of reading past
// the end.
static_assert(sizeof kOutcomeLetters == static_cast<size_t>(Outcome::failed) + 1);

// The most goals a side can score in one match: a bound on what a record may claim.
constexpr int kMostGoals = 1 << 20;

// A blank separates fields, so it may not stand inside one: "a b%" becomes "a%20b%25". Bytes are
// taken as unsigned, which keeps those above 0x7F out of the `<= 0x20` case and the digit index
// within 0 to 15.
std::string encode(const std::string& s) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out.empty() ? "%00" : out;   // an empty field still takes a place
}

bool decode(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two characters must follow the percent sign: in "a%2" it stands at 1, and 1 + 2 reaches
        // the size 3, so the field is refused.
        if (i + 2 >= s.size()) return false;
        const std::string hex = s.substr(i + 1, 2);
        char* end = nullptr;
        const long v = std::strtol(hex.c_str(), &end, 16);
        if (*end != '\0' || hex.size() != 2) return false;
        // %00 adds nothing, which turns encode's mark for an empty field back into an empty
        // string.
        if (v != 0) out += static_cast<char>(v);
        i += 2;
    }
    return true;
}

// Leaves `out` alone on failure. The characters are checked before the conversion because strtoull
// itself would also take leading blanks, a sign or a "0x".
template <typename T>
bool read_number(const std::string& s, T& out, int base = 10) {
    // Twenty digits are enough for the largest 64-bit value, 18446744073709551615; a larger number
    // of that length is caught through errno.
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
        if (!(c >= '0' && c <= '9') && !(base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))) return false;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), nullptr, base);
    // The range is checked before the cast, which would otherwise cut the value: 4294967297 would
    // become the 32-bit seed 1.
    if (errno != 0 || v > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(v);
    return true;
}

bool read_hash(const std::string& s, uint64_t& out) { return s.size() == 16 && read_number(s, out, 16); }

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    // `<=` lets a blank at the end of the line yield one more, empty field, and two blanks in a
    // row yield an empty field between them. Stray blanks thus change the field count and are not
    // silently dropped.
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        f.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return f;
}

enum class LineKind { header, matches, record, other };

LineKind kind_of(const std::vector<std::string>& f) {
    // The size test comes first, so that f[2] may be read below.
    if (f.size() < 3 || f[0] != kMagic || f[1] != kVersion) return LineKind::other;
    if (f[2] == "league") return LineKind::header;
    if (f[2] == "matches") return LineKind::matches;
    if (f[2] == "match") return LineKind::record;
    return LineKind::other;
}

// The header's fields: false when they are not a header's.
bool parse_header(const std::vector<std::string>& f, JournalHeader& h) {
    if (f.size() < 8) return false;
    JournalHeader out;
    MatchRules rules;
    if (!parse_rules_text(f[3], rules)) return false;
    // The text itself is kept. parse_rules_text takes only the spelling that rules_text writes, so
    // equal rules are equal strings when two leagues are compared.
    out.league.rules = f[3];
    const size_t slash = f[6].find('/');
    size_t count = 0;
    // The order of these tests matters: `slash` is tested before it cuts f[6], and the entry count
    // is read before the number of fields is compared with it. Two entries make 8 + 4 * 2 = 16
    // fields. Shards count from 1, so 0/4 and 5/4 are both refused.
    if (!read_number(f[4], out.league.base_seed) || !read_number(f[5], out.matches) || out.matches < 1 || out.matches > kMostMatches || slash == std::string::npos ||
        !read_number(f[6].substr(0, slash), out.shard_k) || !read_number(f[6].substr(slash + 1), out.shard_n) || out.shard_k < 1 ||
        out.shard_k > out.shard_n || !read_number(f[7], count) || count < 2 || f.size() != 8 + 4 * count)
        return false;
    // Entry i takes four fields from 8 + 4 * i on: hash, role, name and player.
    for (size_t i = 0; i < count; ++i) {
        LeagueEntry e;
        const std::string& role = f[9 + 4 * i];
        if (!read_hash(f[8 + 4 * i], e.hash) || (role != "c" && role != "e") || !decode(f[10 + 4 * i], e.name) ||
            !decode(f[11 + 4 * i], e.player))
            return false;
        e.challenger = role == "c";
        // The fixed order also gives two journals of one league the same index for the same entry,
        // which LeagueGather::add_header relies on.
        if (!out.league.entries.empty() && out.league.entries.back().hash >= e.hash) return false;   // ascending, once each
        out.league.entries.push_back(e);
    }
    // Assigned only once the whole line has passed, so a refused line leaves the caller's header
    // untouched.
    h = out;
    return true;
}

bool parse_record(const std::vector<std::string>& f, MatchRecord& r) {
    // The outcome must be exactly one character, so that a longer word is not taken for its first
    // letter below.
    if (f.size() != 12 || f[7].size() != 1) return false;
    MatchRecord m;
    int exit_code = 0;
    // read_number takes no sign, and the exit code is the one field here that may be negative. Its
    // minus is cut off for reading and put back afterwards: "-9" is read as 9 and stored as -9.
    bool negative = !f[9].empty() && f[9][0] == '-';
    if (!read_hash(f[3], m.right_hash) || !read_hash(f[4], m.left_hash) || !read_number(f[5], m.number) || !read_number(f[6], m.seed) ||
        !read_number(f[8], m.result.rounds) || !read_number(negative ? f[9].substr(1) : f[9], exit_code) ||
        !read_number(f[10], m.result.right_goals) || !read_number(f[11], m.result.left_goals) || m.result.right_goals > kMostGoals ||
        m.result.left_goals > kMostGoals)
        return false;
    m.result.exit_code = negative ? -exit_code : exit_code;
    bool known = false;
    // A letter's place in the array is its outcome's value, the reverse of the lookup in
    // record_line: 'D' at index 2 gives round_limit.
    for (size_t i = 0; i < sizeof kOutcomeLetters; ++i)
        if (f[7][0] == kOutcomeLetters[i]) {
            m.result.outcome = static_cast<Outcome>(i);
            known = true;
        }
    if (!known) return false;
    r = m;
    return true;
}

// Why a record is not one of the league's matches, or "" when it is.
std::string stranger_reason(const JournalHeader& h, int matches, const MatchRecord& r) {
    const int a = h.league.index_of(r.right_hash), b = h.league.index_of(r.left_hash);
    // Tested first, since a negative index must not reach the entries below.
    if (a < 0 || b < 0) return "names an entry that is not in the league";
    if (a == b) return "pairs an entry with itself";
    if (h.league.gauntlet() && !h.league.entries[static_cast<size_t>(a)].challenger && !h.league.entries[static_cast<size_t>(b)].challenger)
        return "pairs two entries of a gauntlet's field";
    // Numbers start at 0, so with 10 matches the last one is 9. `matches` is the largest count
    // read so far, which is why a matches line has to stand before the records that need it.
    if (r.number >= matches) return "has match number " + std::to_string(r.number) + ", beyond the " + std::to_string(matches) + " a pair";
    // The seed follows from the league's seed, the two hashes in their seats and the number, so it
    // is worked out again and compared.
    if (r.seed != match_seed(h.league.base_seed, r.right_hash, r.left_hash, r.number))
        return "has seed " + std::to_string(r.seed) + ", not that match's";
    return "";
}

std::string reason() { return std::strerror(errno); }

// Opens a journal to read it, refusing anything but a regular file (a folder, a device, a
// FIFO): -1 when it does not exist.
int open_to_read(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer, and the type check below would
    // not be reached.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return -1;
        throw LeagueError("cannot read the journal " + path + ": " + reason());
    }
    struct stat st{};
    // Asks about the open descriptor and not the path, so the file checked is the file read. `st`
    // starts as zeros, so a failed fstat is reported as "not a regular file".
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        throw LeagueError("the journal " + path + (folder ? " is a folder" : " is not a regular file") + ": a journal is a file");
    }
    return fd;
}

// Reads the lines of an open journal one by one into `line` (without its line end), calling
// `take` after each whole one until it returns false; a last line without its line end is left
// in `line`.
template <typename Take>
void each_line(int fd, const std::string& path, std::string& line, Take take) {
    char buffer[1 << 16];
    size_t number = 0;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw LeagueError("cannot read the journal " + path + ": " + reason());
        if (n == 0) return;
        for (const char* p = buffer; p < buffer + n;) {
            const char* end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(buffer + n - p)));
            const size_t size = static_cast<size_t>((end ? end : buffer + n) - p);
            // Checked before the append, so `line` stays within the limit even if the file has no
            // line end at all. `number` counts finished lines, hence the + 1 for the current one.
            if (line.size() + size > kMaxJournalLine)
                throw LeagueError(path + ":" + std::to_string(number + 1) + ": a line longer than " + std::to_string(kMaxJournalLine) +
                                  " bytes: not a league journal");
            line.append(p, size);
            // The rest of the block is the start of a line; it stays in `line`, and the next read
            // adds to it.
            if (!end) break;
            ++number;
            if (!take()) return;
            line.clear();
            p = end + 1;
        }
    }
}

}  // namespace

std::string header_line(const JournalHeader& h) {
    std::string s = std::string(kMagic) + " " + kVersion + " league " + h.league.rules + " " + std::to_string(h.league.base_seed) + " " +
                    std::to_string(h.matches) + " " + std::to_string(h.shard_k) + "/" + std::to_string(h.shard_n) + " " +
                    std::to_string(h.league.entries.size());
    // Entries are written in the league's own order, and parse_header takes them back only if
    // their hashes ascend.
    for (const LeagueEntry& e : h.league.entries)
        s += " " + hash_text(e.hash) + (e.challenger ? " c " : " e ") + encode(e.name) + " " + encode(e.player);
    return s;
}

std::string matches_line(int matches) { return std::string(kMagic) + " " + kVersion + " matches " + std::to_string(matches); }

std::string record_line(const MatchRecord& r) {
    return std::string(kMagic) + " " + kVersion + " match " + hash_text(r.right_hash) + " " + hash_text(r.left_hash) + " " +
           std::to_string(r.number) + " " + std::to_string(r.seed) + " " + kOutcomeLetters[static_cast<size_t>(r.result.outcome)] + " " +
           std::to_string(r.result.rounds) + " " + std::to_string(r.result.exit_code) + " " + std::to_string(r.result.right_goals) + " " +
           std::to_string(r.result.left_goals);
}

// Whether `header` is set decides how a line is judged: while it is empty only a league line will
// do, and afterwards only matches lines and records. An exception from a callback ends the reading
// and reaches the caller.
std::optional<JournalHeader> read_journal(const std::string& path, bool may_be_missing,
                                          const std::function<void(const JournalHeader&)>& on_header,
                                          const std::function<void(const MatchRecord&, size_t line)>& on_record) {
    const int fd = open_to_read(path);
    if (fd < 0) {
        if (may_be_missing) return std::nullopt;
        throw LeagueError("cannot read the journal " + path + ": " + std::strerror(ENOENT));
    }
    // Closes the descriptor on each way out, also when a check or a callback throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    std::optional<JournalHeader> header;
    std::string line;
    size_t number = 0;
    auto take_line = [&]() {
        ++number;
        const std::string at = path + ":" + std::to_string(number) + ": ";
        const std::vector<std::string> f = fields_of(line);
        const LineKind kind = kind_of(f);
        if (kind == LineKind::other) {
            if (f.size() > 1 && f[0] == kMagic && f[1] == "1")
                throw LeagueError(at + "a journal of an earlier korvel2_league (without its league's line); play the league into a new journal");
            throw LeagueError(at + "not a league journal line");
        }
        if (!header) {
            JournalHeader h;
            if (kind != LineKind::header || !parse_header(f, h)) throw LeagueError(at + "not a league journal's first line (its league)");
            header = h;
            if (on_header) on_header(h);
            return static_cast<bool>(on_record);   // without a reader of records: the header alone
        }
        if (kind == LineKind::header) throw LeagueError(at + "a second league line: a journal holds one league");
        if (kind == LineKind::matches) {
            int m = 0;
            if (f.size() != 4 || !read_number(f[3], m) || m < 1 || m > kMostMatches) throw LeagueError(at + "not a league journal line");
            // The count can rise but not fall: after 10, a line with 5 leaves 10 and one with 20
            // gives 20. `on_header` is not called again, so the final count is found only in the
            // returned header.
            header->matches = std::max(header->matches, m);
            return true;
        }
        MatchRecord r;
        if (!parse_record(f, r)) throw LeagueError(at + "not a league journal line");
        const std::string why = stranger_reason(*header, header->matches, r);
        if (!why.empty()) throw LeagueError(at + "the record " + why);
        on_record(r, number);
        return true;
    };
    each_line(fd, path, line, take_line);
    return header;   // an unfinished last line is left out: the run stopped while writing it
}

JournalWriter::JournalWriter(const std::string& path, const JournalHeader& header, const std::optional<JournalHeader>& existing)
    : path_(path) {
    // A new journal is created exclusively: a name planted meanwhile (a link, a device) is not
    // written through. An existing one must be a regular file.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Opened without O_CREAT: if the file has disappeared since the first try, this fails and is
    // reported below.
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw LeagueError("cannot open the journal " + path + " for writing: " + reason());
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) throw LeagueError("the journal " + path + " is not a regular file: a journal is a file");
    // Cut an unfinished last line back to the end of the last whole one.
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    // Moves back until the byte before `keep` is a line end: for "ab", a line end and "cd" the
    // size is 5, and `keep` goes from 5 to 3. With no line end at all it reaches 0.
    off_t keep = size;
    char c = 0;
    while (keep > 0 && ::pread(fd_, &c, 1, keep - 1) == 1 && c != '\n') --keep;
    // Without the cut, the next record would be joined to the remains of the old line, and readers
    // would refuse the result.
    if (keep != size && ::ftruncate(fd_, keep) != 0) throw LeagueError("cannot mend the unfinished last line of " + path + ": " + reason());
    ::lseek(fd_, 0, SEEK_END);
    // `keep` is 0 for a new or empty file and also when its only line was unfinished; each needs a
    // header. Otherwise a larger plan is announced before any record: going from 10 to 20 matches,
    // numbers 10 to 19 would be refused without that line.
    if (keep == 0 || !existing) write_line(header_line(header));
    else if (header.matches > existing->matches) write_line(matches_line(header.matches));
}

JournalWriter::~JournalWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::write_line(const std::string& text) {
    // The line end is the last byte to go out, so a write that stops partway leaves a line that
    // readers skip and the next writer cuts off.
    const std::string line = text + "\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written counts as an error too, since trying again could loop without end.
        if (n <= 0) throw LeagueError("cannot write to the journal " + path_ + ": " + (n < 0 ? reason() : std::string("nothing written")));
        done += static_cast<size_t>(n);
    }
}

void JournalWriter::append(const MatchRecord& r) { write_line(record_line(r)); }

}  // namespace k2::league
