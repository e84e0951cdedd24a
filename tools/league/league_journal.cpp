/*
 * Stores finished matches as lines of text and reads them back. journal_line and
 * parse_journal_line mirror each other and must change together: 15 fields split by blanks, with
 * names encoded so that they contain none. JournalWriter cuts off a torn last line before it
 * appends, and read_journal ignores such a line, so a stopped run can go on from its journal.
 */
#include "tools/league/league_journal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "tools/league/league_entries.hpp"

namespace k2::league {

namespace {

constexpr const char* kMagic = "k2league";
constexpr const char* kVersion = "1";

// The outcome letters, in the order of Outcome.
constexpr char kOutcomeLetters[] = {
    'R',  // right_won
    'L',  // left_won
    'D',  // round_limit
    'F',  // failed
};
// The table is indexed by the enum value; this stops the build when its length no longer fits the
// position of failed.
static_assert(sizeof kOutcomeLetters == static_cast<size_t>(Outcome::failed) + 1);

// Blanks would split a field in two, so they, control characters and % itself become % and two hex
// digits: "my bot" is written "my%20bot". Bytes from 0x80 up pass unchanged.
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
        if (i + 2 >= s.size()) return false;
        const std::string hex = s.substr(i + 1, 2);
        char* end = nullptr;
        const long v = std::strtol(hex.c_str(), &end, 16);
        if (*end != '\0' || hex.size() != 2) return false;
        // A zero byte is the mark of an empty field, so "%00" decodes to nothing.
        if (v != 0) out += static_cast<char>(v);
        i += 2;
    }
    return true;
}

template <typename T>
bool read_number(const std::string& s, T& out, int base = 10) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, base);
    // strtoull accepts a minus sign and wraps the value, so "-1" has to be refused separately. The
    // last test keeps a number too large for T from being cut down to a wrong one.
    if (*end != '\0' || errno != 0 || s[0] == '-' || v > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(v);
    return true;
}

}  // namespace

// Names and result are left out: a renamed program keeps its key, since the hash stands for it.
// Swapping the seats gives a different key.
MatchKey key_of(const MatchRecord& r) { return {r.rules, r.base_seed, r.right_hash, r.left_hash, r.number}; }

std::string journal_line(const MatchRecord& r) {
    std::ostringstream s;
    s << kMagic << ' ' << kVersion << ' ' << r.rules << ' ' << r.base_seed << ' ' << hash_text(r.right_hash) << ' '
      << hash_text(r.left_hash) << ' ' << r.number << ' ' << r.seed << ' ' << kOutcomeLetters[static_cast<size_t>(r.result.outcome)]
      << ' ' << r.result.rounds << ' ' << r.result.exit_code << ' ' << encode(r.right_name) << ' ' << encode(r.right_player) << ' '
      << encode(r.left_name) << ' ' << encode(r.left_player);
    return s.str();
}

bool parse_journal_line(const std::string& line, MatchRecord& r) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string w; in >> w;) f.push_back(w);
    if (f.size() != 15 || f[0] != kMagic || f[1] != kVersion) return false;
    // Fields are read into m and copied at the end, so r is untouched when the line is refused.
    MatchRecord m;
    MatchRules rules;
    if (!parse_rules_text(f[2], rules)) return false;
    m.rules = f[2];
    if (!read_number(f[3], m.base_seed) || f[4].size() != 16 || f[5].size() != 16 || !read_number(f[4], m.right_hash, 16) ||
        !read_number(f[5], m.left_hash, 16) || !read_number(f[6], m.number) || !read_number(f[7], m.seed))
        return false;
    if (f[8].size() != 1) return false;
    bool known = false;
    for (size_t i = 0; i < sizeof kOutcomeLetters; ++i)
        if (f[8][0] == kOutcomeLetters[i]) {
            m.result.outcome = static_cast<Outcome>(i);
            known = true;
        }
    if (!known || !read_number(f[9], m.result.rounds)) return false;
    char* end = nullptr;
    m.result.exit_code = static_cast<int>(std::strtol(f[10].c_str(), &end, 10));
    if (*end != '\0' || f[10].empty()) return false;
    if (!decode(f[11], m.right_name) || !decode(f[12], m.right_player) || !decode(f[13], m.left_name) || !decode(f[14], m.left_player))
        return false;
    r = m;
    return true;
}

std::vector<MatchRecord> read_journal(const std::string& path, bool may_be_missing) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Only a file that does not exist may count as an empty journal; one that is there but
        // cannot be opened is still an error.
        if (may_be_missing && ::access(path.c_str(), F_OK) != 0) return {};
        throw LeagueError("cannot read the journal " + path);
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<MatchRecord> records;
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ++number;
        if (end == std::string::npos) break;   // unfinished: the run stopped while writing it
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        MatchRecord r;
        // A finished line that does not parse, even a blank one, stops the reading; skipping it
        // would lose a match unnoticed.
        if (!parse_journal_line(line, r)) throw LeagueError(path + ":" + std::to_string(number) + ": not a league journal line");
        records.push_back(r);
    }
    return records;
}

JournalWriter::JournalWriter(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw LeagueError("cannot open the journal " + path + " for writing");
    // Cut an unfinished last line back to the end of the last whole one.
    off_t size = ::lseek(fd_, 0, SEEK_END);
    // Steps back one byte at a time until the byte before keep is a newline: for "abc\nde" the
    // size is 6 and keep ends at 4. Otherwise the next record would be joined to the torn one. A
    // file without any newline is emptied.
    off_t keep = size;
    char c = 0;
    while (keep > 0 && ::pread(fd_, &c, 1, keep - 1) == 1 && c != '\n') --keep;
    // The cut does not move the file offset, which still stands at the old end. The seek below
    // must come after it, or the next write would leave a gap of zero bytes.
    if (keep != size && ::ftruncate(fd_, keep) != 0) throw LeagueError("cannot mend the unfinished last line of " + path);
    ::lseek(fd_, 0, SEEK_END);
}

JournalWriter::~JournalWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::append(const MatchRecord& r) {
    const std::string line = journal_line(r) + "\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        // A signal that arrives before any byte is written is no fault. After a short write the
        // loop goes on from done, so the call ends with the whole line written or with a
        // LeagueError.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw LeagueError("cannot write to the journal " + path_);
        done += static_cast<size_t>(n);
    }
}

}  // namespace k2::league
