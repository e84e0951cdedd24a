/*
 * Turns a MatchRecord into line-based text and reads such text back into a record.
 * write_match_file appends the header, the settings, both sides with their programs, the program
 * switches, the rounds and the outcome to one string. read_match_file walks the same sequence with
 * a Reader, which holds the current line and its number and throws MatchFileError when a line does
 * not fit. The order is fixed, so a change to a write_ function needs the matching read_ function
 * changed with it. Free text goes through escape and unescape, and per-tick data is packed into
 * runs. match_file_stem stands apart and derives a file name from a record.
 */
#include "match/match_file.hpp"

#include <charconv>
#include <cstring>

#include "match/history.hpp"
#include "match/play_settings.hpp"

namespace k2 {
namespace {

constexpr std::string_view kMagic = "korvel2-match";
// The limit counts the label too: a line may reach 76 characters, and a token that would make it
// 77 starts a new line.
constexpr size_t kWrapColumn = 76;   // run lines are wrapped before this column
// Indexed by side number: 0 is right, 1 is left. The reader compares words with these same
// strings, so their spelling is part of the file format.
constexpr std::array<const char*, 2> kSideNames = {"right", "left"};
// The most ticks one round runs: from its first tick to the last the history holds.
constexpr int64_t kHistoryTicks = kLastRoundTick - kFirstRoundTick + 1;

// The text of a line: bytes 20h..7Eh but the backslash as they are, the others as \xHH.
std::string escape(std::string_view bytes) {
    // A backslash is doubled and a line feed becomes \x0a, so the result holds no line end and
    // unescape can tell an escape from plain text. The bytes 41h 0Ah 5Ch come out as A\x0a\\.
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // The shift and the mask below need an unsigned value: a byte 8Eh in a signed char would
        // be negative, while here it gives the digits 8 and e.
        const auto b = static_cast<uint8_t>(c);
        if (b == '\\') {
            out += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

// One run of equal ticks: the count, then the scan codes held, as two hex digits in ascending
// order. Twelve ticks with codes 1 and 28 held give 12:01,1c; with no key held the token is just
// 12, without a colon.
std::string key_run(uint32_t count, const std::array<uint8_t, kKeyGroups>& keys) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string token = std::to_string(count);
    char separator = ':';
    for (int scan = 0; scan < kKeyGroups * 8; ++scan) {
        // Code 28 lives in group 28 / 8 = 3 at bit 28 % 8 = 4; read_key_runs uses the same mapping
        // in reverse.
        if (((keys[static_cast<size_t>(scan / 8)] >> (scan % 8)) & 1) == 0) continue;
        token += separator;
        token += hex[scan >> 4];
        token += hex[scan & 15];
        separator = ',';
    }
    return token;
}

// Appends tokens to lines that begin with `label`, wrapped before kWrapColumn.
struct RunLines {
    // The output string and the label are borrowed and must outlive the object. Nothing is written
    // on destruction, so each use has to end with flush() or its last line is lost.
    std::string& out;
    const char* label;
    std::string line;
    void add(const std::string& token) {
        // A token is never split. One too long for the limit still goes whole onto a line of its
        // own, because an empty line is not flushed.
        if (!line.empty() && line.size() + 1 + token.size() > kWrapColumn) flush();
        // The label is repeated on each wrapped line, so the reader needs no notion of a
        // continuation line: it treats a second "keys" line like the first and appends.
        if (line.empty()) line = std::string("  ") + label;
        line += ' ';
        line += token;
    }
    void flush() {
        if (line.empty()) return;
        out += line;
        out += '\n';
        line.clear();
    }
};

// The byte count is that of the source before escaping. A line that ended in a line feed is
// written with "|", a last piece without one with "=", so the source's exact ending is kept: "a",
// line feed, "b" becomes bytes 3, |a, =b.
void write_program(std::string& out, const SideRecord& side) {
    out += std::string("  program ") + (side.builtin ? "builtin " : "file ") + escape(side.program_name) + "\n";
    out += "  bytes " + std::to_string(side.source.size()) + "\n";
    const std::string_view src(reinterpret_cast<const char*>(side.source.data()), side.source.size());
    size_t start = 0;
    // A source that ends in a line feed leaves start equal to the size, so the loop stops without
    // writing an "=" line.
    while (start < src.size()) {
        const size_t lf = src.find('\n', start);
        if (lf == std::string_view::npos) {
            out += "=" + escape(src.substr(start)) + "\n";
            break;
        }
        out += "|" + escape(src.substr(start, lf - start)) + "\n";
        start = lf + 1;
    }
}

void write_side(std::string& out, const SideRecord& side, int index) {
    const PlayerInfo& p = side.info;
    out += std::string("side ") + kSideNames[static_cast<size_t>(index)] + "\n";
    out += "  name " + escape(p.player_name) + "\n";
    out += "  composer " + escape(p.composer_name) + "\n";
    out += "  file " + escape(p.file_name) + "\n";
    out += "  weight " + std::to_string(p.weight) + " " + std::to_string(static_cast<int>(p.weight_state)) + "\n";
    // The reader chooses between a human and a program by this one line, so a side has either
    // "human" or a program block, not both.
    if (p.is_human) {
        out += "  human\n";
    } else {
        write_program(out, side);
    }
    out += "end side\n";
}

// The optional last word is present only when the variables are kept; read_switch recognises it by
// counting seven words instead of six.
void write_switch(std::string& out, const ProgramSwitch& s) {
    out += "switch round " + std::to_string(s.round) + " tick " + std::to_string(s.tick) + " side " +
           kSideNames[static_cast<size_t>(s.side)] + (s.keep_variables ? " keep-vars" : "") + "\n";
    write_program(out, s.program);
    out += "end switch\n";
}

// Writes one round, with its keys first, because the reader checks the retrace counts and the
// outputs against the ticks that the key lines have created. `number` is 1-based, and a non-null
// `error` replaces the closing line.
void write_round(std::string& out, const RoundRecord& r, size_t number, bool retraces, const ProgramError* error) {
    out += "round " + std::to_string(number) + " fast " + std::to_string(r.fast_mode) + "\n";
    if (r.suspended_at_start) out += "  suspended-at-start\n";
    RunLines keys{out, "keys", {}};
    for (size_t i = 0; i < r.ticks.size();) {
        // j runs to the first tick whose keys differ, so j - i is the length of the run and is at
        // least 1.
        size_t j = i + 1;
        while (j < r.ticks.size() && r.ticks[j].keys == r.ticks[i].keys) ++j;
        keys.add(key_run(static_cast<uint32_t>(j - i), r.ticks[i].keys));
        i = j;
    }
    keys.flush();
    if (retraces) {
        RunLines vs{out, "vs", {}};
        // Retrace counts are stored as steps from the tick before, starting from 0. Counts 2, 4,
        // 6, 7 have the steps 2, 2, 2, 1 and are written as 3*2 1*1.
        uint16_t previous = 0;
        for (size_t i = 0; i < r.ticks.size();) {
            // The cast back to 16 bits makes the step right across a wrap of the counter: from
            // 65535 to 1 it is 2. read_retrace_runs adds in the same width and arrives at 1 again.
            const auto step = static_cast<uint16_t>(r.ticks[i].retraces - previous);
            size_t j = i + 1;
            previous = r.ticks[i].retraces;
            while (j < r.ticks.size() && static_cast<uint16_t>(r.ticks[j].retraces - previous) == step) {
                previous = r.ticks[j].retraces;
                ++j;
            }
            vs.add(std::to_string(j - i) + "*" + std::to_string(step));
            i = j;
        }
        vs.flush();
    }
    for (const TickOutput& o : r.outputs) {
        const std::string head = std::to_string(o.tick) + " " + kSideNames[static_cast<size_t>(o.side)];
        if (!o.marks.empty()) {
            // A named string, since RunLines keeps only the pointer; a temporary here would leave
            // the label dangling. Many marks may wrap onto several lines with the same tick and
            // side, which read_output joins again.
            const std::string label = "mark " + head;
            RunLines marks{out, label.c_str(), {}};
            for (const ProgramMark& mark : o.marks)
                marks.add(std::to_string(mark.x) + "," + std::to_string(mark.y) + "," + std::to_string(mark.colour));
            marks.flush();
        }
        if (!o.printed.empty()) out += "  print " + head + " " + escape(o.printed) + "\n";
        if (!o.errors.empty()) out += "  eprint " + head + " " + escape(o.errors) + "\n";
    }
    if (error != nullptr) {
        // The round the error broke off: no end, the error in its place.
        out += std::string("  error ") + kSideNames[static_cast<size_t>(error->side)] + " tick " + std::to_string(error->tick) +
               " line " + std::to_string(error->line) + " message " + std::to_string(static_cast<int>(error->message)) + "\n";
        // A round broken off by an error has no result, score, clock or positions in the file, so
        // the reader leaves those fields as they were created.
        return;
    }
    // The score is written left first, so index 1 comes before index 0: right 3 and left 5 appear
    // as 5-3.
    out += "  end result " + std::to_string(r.result) + " ticks " + std::to_string(r.ticks.size()) + " score " +
           std::to_string(r.score[1]) + "-" + std::to_string(r.score[0]) + " clock " + std::to_string(r.clock);
    for (int b = 0; b < kBodies; ++b) {
        // The names follow the index order of positions, and read_round_end expects them in this
        // order.
        static constexpr const char* names[] = {" right ", " left ", " ball "};
        out += names[b] + std::to_string(r.positions[static_cast<size_t>(b)][0]) + "," +
               std::to_string(r.positions[static_cast<size_t>(b)][1]);
    }
    out += "\n";
}

// --- Reading -------------------------------------------------------------------------------

class Reader {
   public:
    // Only a view is kept, so the text must outlive the Reader. Lines and the words cut from them
    // point into that text, not into a buffer, and therefore stay valid after next() moves on.
    explicit Reader(std::string_view text) : text_(text) {}

    // The next line without its line end; false at the end of the text.
    bool next() {
        // A text that ends in a line feed gives no extra empty line: pos_ is then equal to the
        // size. Without a final line feed pos_ ends one past the size, which this test also
        // catches.
        if (pos_ >= text_.size()) return false;
        const size_t lf = text_.find('\n', pos_);
        const size_t end = lf == std::string_view::npos ? text_.size() : lf;
        line_ = text_.substr(pos_, end - pos_);
        // Accepts files whose lines end in CR LF. No data is lost by it, since escape writes a
        // carriage return that belongs to the content as \x0d.
        if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        pos_ = end + 1;
        ++number_;
        return true;
    }
    // For places where the format demands another line. The number in the message is then that of
    // the last line read.
    void need_next(const char* what) {
        if (!next()) fail(std::string("the file ends where ") + what + " was expected");
    }
    std::string_view line() const { return line_; }

    // number_ is raised by next(), so the message gives the 1-based line now held. Being noreturn,
    // it lets callers go on after a failed check as if the value were good.
    [[noreturn]] void fail(const std::string& why) const {
        throw MatchFileError("line " + std::to_string(number_) + ": " + why);
    }

    // The line without its leading blanks begins with `word` and a blank (or is `word`): the rest.
    bool take(std::string_view word, std::string_view& rest) const {
        // Works on a copy, so a failed attempt leaves both the line and `rest` alone and the
        // caller can try the next word.
        std::string_view l = line_;
        while (!l.empty() && l.front() == ' ') l.remove_prefix(1);
        if (l.substr(0, word.size()) != word) return false;
        l.remove_prefix(word.size());
        // The word must end here: a line "keysX" does not match "keys". Just one blank is dropped
        // after it, so further blanks stay in `rest` and belong to the value.
        if (!l.empty() && l.front() != ' ') return false;
        if (!l.empty()) l.remove_prefix(1);
        rest = l;
        return true;
    }
    // Tests the line already held and does not advance, so next() or need_next() has to come
    // first.
    std::string_view expect(std::string_view word) {
        std::string_view rest;
        if (!take(word, rest)) fail("\"" + std::string(word) + "\" expected");
        return rest;
    }

    // A decimal number within [low, high] that fills `text` exactly.
    int64_t number(std::string_view text, int64_t low, int64_t high, const char* what) const {
        int64_t v = 0;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        if (first != last && *first == '+') fail(std::string("bad ") + what);
        // from_chars skips no blanks and stops at the first character that is not a digit, so
        // "12x" leaves end before last and is refused. A value too large for 64 bits comes back as
        // an error and is reported as bad, not as out of range.
        const auto [end, error] = std::from_chars(first, last, v);
        if (error != std::errc() || end != last || text.empty()) fail(std::string("bad ") + what + " \"" + std::string(text) + "\"");
        if (v < low || v > high) fail(std::string(what) + " out of range: " + std::string(text));
        return v;
    }

    // Undoes escape, but is stricter than it needs to be about the form: hex digits must be lower
    // case, and a backslash followed by something else fails instead of being passed through.
    std::string unescape(std::string_view text) const {
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
            // The second digit at i + 3 must lie inside the text. For \x0d the digits are 0 and
            // 13, which gives byte 13, and i += 3 with the loop's own step skips the four
            // characters.
            if (i + 3 < text.size() + 0 && text[i + 1] == 'x') {
                const int hi = hex_digit(text[i + 2]), lo = hex_digit(text[i + 3]);
                if (hi >= 0 && lo >= 0) {
                    out += static_cast<char>(hi * 16 + lo);
                    i += 3;
                    continue;
                }
            }
            fail("bad escape in \"" + std::string(text.substr(0, 40)) + "\"");
        }
        return out;
    }

   private:
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }
    std::string_view text_;
    std::string_view line_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

// Splits at single blanks; empty words (two blanks in a row) are an error of the caller's choosing.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // The test is <= so that a blank at the very end yields a last empty word. An empty text gives
    // one empty word and not an empty list, which is why callers can rely on at least one entry.
    while (start <= text.size()) {
        const size_t blank = text.find(' ', start);
        const size_t end = blank == std::string_view::npos ? text.size() : blank;
        out.push_back(text.substr(start, end - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    return out;
}

// Starts on the "program" line and stops on the last source line; the caller fetches what follows.
void read_program(Reader& in, SideRecord& side) {
    std::string_view rest = in.expect("program");
    if (rest.substr(0, 8) == "builtin ") {
        side.builtin = true;
        rest.remove_prefix(8);
    } else if (rest.substr(0, 5) == "file ") {
        rest.remove_prefix(5);
    } else {
        in.fail("\"program builtin NAME\" or \"program file PATH\" expected");
    }
    side.program_name = in.unescape(rest);
    in.need_next("\"bytes\"");
    const auto bytes = static_cast<size_t>(in.number(in.expect("bytes"), 1, static_cast<int64_t>(kMatchFileLimit), "byte count"));
    std::string source;
    // The byte count ends the program, not a closing word. With 3 bytes announced, |a brings 2 and
    // =b the third. An "=" line also ends the loop, since nothing can follow a piece without a
    // line feed.
    while (source.size() < bytes) {
        in.need_next("a program line");
        const std::string_view l = in.line();
        if (l.empty() || (l.front() != '|' && l.front() != '=')) in.fail("a program line (\"|\" or \"=\") expected");
        source += in.unescape(l.substr(1));
        if (l.front() == '|') source += '\n';
        else break;
    }
    // Catches both a program cut short by an early "=" line and a last line that runs past the
    // announced count.
    if (source.size() != bytes)
        in.fail("the program has " + std::to_string(source.size()) + " bytes, not " + std::to_string(bytes));
    side.source.assign(source.begin(), source.end());
}

// Needs both sides read beforehand, as it looks up whether the side is human. `rest` is the line
// after the word "switch", so the words count from "round" at index 0.
void read_switch(Reader& in, std::string_view rest, MatchRecord& m) {
    const std::vector<std::string_view> w = words(rest);
    if ((w.size() != 6 && w.size() != 7) || w[0] != "round" || w[2] != "tick" || w[4] != "side" ||
        (w.size() == 7 && w[6] != "keep-vars"))
        in.fail("\"switch round R tick T side left|right [keep-vars]\" expected");
    ProgramSwitch s;
    s.round = static_cast<int32_t>(in.number(w[1], 1, kMatchRoundLimit, "round number"));
    s.tick = static_cast<int32_t>(in.number(w[3], 0, kHistoryTicks, "tick"));
    if (w[5] != "right" && w[5] != "left") in.fail("a side is right or left");
    s.side = w[5] == "right" ? 0 : 1;
    s.keep_variables = w.size() == 7;
    // Two switches at the same round and tick are allowed, for instance one for each side; only a
    // step backwards is refused.
    if (!m.switches.empty() && (m.switches.back().round > s.round ||
                                (m.switches.back().round == s.round && m.switches.back().tick > s.tick)))
        in.fail("switches come in match order");
    if (m.sides[static_cast<size_t>(s.side)].info.is_human) in.fail("a human side has no program to switch");
    in.need_next("\"program\"");
    read_program(in, s.program);
    in.need_next("\"end switch\"");
    if (in.line() != "end switch") in.fail("\"end switch\" expected");
    m.switches.push_back(std::move(s));
}

// Three numbers "A,B,C" within their ranges.
std::array<int64_t, 3> triple(Reader& in, std::string_view text, const std::array<std::array<int64_t, 2>, 3>& ranges) {
    std::array<int64_t, 3> v{};
    for (size_t i = 0; i < 3; ++i) {
        // The third number takes all the text that is left, so a fourth value is refused: in
        // 1,2,3,4 the last piece is "3,4", which number() rejects.
        const size_t comma = i < 2 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) in.fail("three numbers A,B,C expected");
        v[i] = in.number(text.substr(0, comma), ranges[i][0], ranges[i][1], "carried value");
        text = i < 2 ? text.substr(comma + 1) : std::string_view();
    }
    return v;
}

void read_carried(Reader& in, std::string_view rest, CarriedState& c) {
    const std::vector<std::string_view> w = words(rest);
    if (w.size() != 9 || w[0] != "force" || w[3] != "controls" || w[6] != "previous")
        in.fail("\"carried force F F controls C C previous P P\" expected");
    // The right side's triples are words 1, 4 and 7, the left side's 2, 5 and 8. The ranges fit
    // the types cast to, so no value is cut.
    for (size_t side = 0; side < 2; ++side) {
        const auto f = triple(in, w[1 + side], {{{-32768, 32767}, {0, 24}, {-32768, 32767}}});
        c.force[side] = {static_cast<int16_t>(f[0]), static_cast<uint16_t>(f[1]), static_cast<int16_t>(f[2])};
        const auto k = triple(in, w[4 + side], {{{-32768, 32767}, {0, 255}, {0, 255}}});
        c.controls[side] = {static_cast<int16_t>(k[0]), static_cast<uint8_t>(k[1]), static_cast<uint8_t>(k[2])};
        const auto p = triple(in, w[7 + side], {{{-32768, 32767}, {-32768, 32767}, {-32768, 32767}}});
        c.previous[side] = {static_cast<int16_t>(p[0]), static_cast<int16_t>(p[1]), static_cast<int16_t>(p[2])};
    }
}

void read_side(Reader& in, SideRecord& side) {
    PlayerInfo& p = side.info;
    // The match shows these as the game keeps them: at most 10, 10 and 9 bytes.
    auto field = [&](const char* word, size_t longest) {
        in.need_next(word);
        std::string v = in.unescape(in.expect(word));
        // The length is measured after unescaping, so \x8e counts as one byte and not four.
        if (v.size() > longest) in.fail(std::string("a ") + word + " of more than " + std::to_string(longest) + " bytes");
        return v;
    };
    p.player_name = field("name", 10);
    p.composer_name = field("composer", 10);
    p.file_name = field("file", 9);
    in.need_next("\"weight\"");
    const std::vector<std::string_view> w = words(in.expect("weight"));
    if (w.size() != 2) in.fail("\"weight\" takes a weight and its state");
    p.weight = static_cast<int16_t>(in.number(w[0], -32768, 32767, "weight"));
    p.weight_state = static_cast<WeightState>(in.number(w[1], 0, 3, "weight state"));
    in.need_next("\"human\" or \"program\"");
    std::string_view rest;
    // `rest` must be empty here, which keeps a line such as "human x" from passing as a human
    // side.
    if (in.take("human", rest)) {
        if (!rest.empty()) in.fail("nothing may follow \"human\"");
        p.is_human = true;
    } else {
        read_program(in, side);
    }
    in.need_next("\"end side\"");
    if (in.line() != "end side") in.fail("\"end side\" expected");
}

// Expands the tokens of one "keys" line and appends them to the round, so wrapped lines add up.
// `total` runs on through the whole match.
void read_key_runs(Reader& in, std::string_view rest, RoundRecord& r, size_t& total) {
    for (std::string_view token : words(rest)) {
        const size_t colon = token.find(':');
        // Without a colon substr takes the whole token, and the run is one with no key held.
        const auto count = static_cast<size_t>(in.number(token.substr(0, colon), 1, kHistoryTicks, "tick count"));
        TickInput input;
        if (colon != std::string_view::npos) {
            std::string_view scans = token.substr(colon + 1);
            // Splits the codes at commas. A colon with nothing behind it gives one empty code,
            // which fails the length test below.
            for (std::string_view scan : [&] {
                     std::vector<std::string_view> parts;
                     size_t s = 0;
                     for (;;) {
                         const size_t comma = scans.find(',', s);
                         parts.push_back(scans.substr(s, comma == std::string_view::npos ? std::string_view::npos : comma - s));
                         if (comma == std::string_view::npos) break;
                         s = comma + 1;
                     }
                     return parts;
                 }()) {
                int code = 0;
                const auto [end, error] = std::from_chars(scan.data(), scan.data() + scan.size(), code, 16);
                if (scan.size() != 2 || error != std::errc() || end != scan.data() + scan.size() || code >= kKeyGroups * 8)
                    in.fail("bad key code \"" + std::string(scan) + "\"");
                // Code 1c is 28 and sets bit 4 of group 3. A code named twice sets the same bit
                // again and changes nothing.
                input.keys[static_cast<size_t>(code / 8)] |= static_cast<uint8_t>(1u << (code % 8));
            }
        }
        // Both limits are tested before the insert. A few characters can stand for a very long
        // run, so the limit on the file's size alone would not bound the memory used.
        if (r.ticks.size() + count > static_cast<size_t>(kHistoryTicks)) in.fail("a round of more ticks than a round can have");
        total += count;
        if (total > kMatchTickLimit) in.fail("more ticks than a match file may hold");
        r.ticks.insert(r.ticks.end(), count, input);
    }
}

// `filled` and `value` belong to the caller and carry over from one "vs" line to the next, since a
// wrapped line goes on from the count the line before reached.
void read_retrace_runs(Reader& in, std::string_view rest, RoundRecord& r, size_t& filled, uint16_t& value) {
    for (std::string_view token : words(rest)) {
        const size_t star = token.find('*');
        if (star == std::string_view::npos) in.fail("a retrace run is COUNT*STEP");
        const auto count = static_cast<size_t>(in.number(token.substr(0, star), 1, kHistoryTicks, "tick count"));
        const auto step = static_cast<uint16_t>(in.number(token.substr(star + 1), 0, 65535, "retrace step"));
        // The ticks exist already, made by the key lines; this fills in their retraces and must
        // not run past them.
        if (filled + count > r.ticks.size()) in.fail("more retrace counts than the round has ticks");
        for (size_t i = 0; i < count; ++i) {
            // Adds modulo 65536. The tokens 3*2 1*1 restore the counts 2, 4, 6, 7.
            value = static_cast<uint16_t>(value + step);
            r.ticks[filled++].retraces = value;
        }
    }
}

// Expects 14 words after "end", so a missing or extra field fails before any index is used.
void read_round_end(Reader& in, std::string_view rest, RoundRecord& r) {
    const std::vector<std::string_view> w = words(rest);
    if (w.size() != 14 || w[0] != "result" || w[2] != "ticks" || w[4] != "score" || w[6] != "clock" ||
        w[8] != "right" || w[10] != "left" || w[12] != "ball")
        in.fail("\"end result R ticks N score L-R clock C right X,Y left X,Y ball X,Y\" expected");
    r.result = static_cast<int8_t>(in.number(w[1], -2, 7, "round result"));
    // The range test above lets through values between the permitted ones, so the four real
    // results are checked by name.
    if (r.result != round_suspended && r.result != round_right_scored && r.result != round_left_scored &&
        r.result != round_time_up)
        in.fail("a round ends with result 0, 1, 7 or -2");
    // The count repeats what the key runs add up to; a lost or damaged "keys" line shows up here.
    if (static_cast<size_t>(in.number(w[3], 0, kHistoryTicks, "tick count")) != r.ticks.size())
        in.fail("the round's keys do not cover its " + std::string(w[3]) + " ticks");
    const size_t dash = w[5].find('-');
    if (dash == std::string_view::npos) in.fail("a score is LEFT-RIGHT");
    // The part before the dash is the left side's, index 1. Scores are not negative, so the first
    // dash can only be the separator.
    r.score[1] = static_cast<int8_t>(in.number(w[5].substr(0, dash), 0, 127, "score"));
    r.score[0] = static_cast<int8_t>(in.number(w[5].substr(dash + 1), 0, 127, "score"));
    r.clock = static_cast<int16_t>(in.number(w[7], 0, 32767, "clock"));
    for (int b = 0; b < kBodies; ++b) {
        // The positions are words 9, 11 and 13, for body 0, 1 and 2.
        const std::string_view xy = w[static_cast<size_t>(9 + 2 * b)];
        const size_t comma = xy.find(',');
        if (comma == std::string_view::npos) in.fail("a position is X,Y");
        r.positions[static_cast<size_t>(b)] = {static_cast<int16_t>(in.number(xy.substr(0, comma), -32768, 32767, "position")),
                                               static_cast<int16_t>(in.number(xy.substr(comma + 1), -32768, 32767, "position"))};
    }
}

// "mark T SIDE X,Y,C ...", "print T SIDE TEXT", "eprint T SIDE TEXT": what a side's program drew
// and printed in tick T of the round, after the round's keys; ticks in order, right before left.
void read_output(Reader& in, std::string_view rest, RoundRecord& r) {
    // take() does not say which of the three words matched, so the line is looked at again. The
    // caller has matched a word, so a character other than a blank exists.
    const std::string_view line = in.line().substr(in.line().find_first_not_of(' '));
    const bool marks = line.substr(0, 5) == "mark ";
    const bool error_stream = line.substr(0, 7) == "eprint ";
    const size_t space1 = rest.find(' ');
    const size_t space2 = space1 == std::string_view::npos ? space1 : rest.find(' ', space1 + 1);
    if (space1 == std::string_view::npos) in.fail("\"TICK SIDE ...\" expected after the word");
    const auto tick = static_cast<uint32_t>(in.number(rest.substr(0, space1), 0, 0x7FFFFFFF, "tick"));
    const std::string_view side_name = rest.substr(space1 + 1, space2 == std::string_view::npos ? std::string_view::npos : space2 - space1 - 1);
    if (side_name != kSideNames[0] && side_name != kSideNames[1]) in.fail("\"right\" or \"left\" expected");
    const int side = side_name == kSideNames[0] ? 0 : 1;
    // The tick counts from 0 within the round, so a round of 50 ticks has outputs at 0 to 49 at
    // most.
    if (tick >= r.ticks.size()) in.fail("a tick the round does not have");
    if (!r.outputs.empty()) {
        const TickOutput& last = r.outputs.back();
        if (last.tick > tick || (last.tick == tick && last.side > side)) in.fail("marks and prints come in tick order, right before left");
    }
    // Lines with the same tick and side share one entry: a wrapped mark line, a print and an
    // eprint all add to it. The reference below is taken after the push, which may move the
    // entries.
    if (r.outputs.empty() || r.outputs.back().tick != tick || r.outputs.back().side != side) r.outputs.push_back({tick, side, {}, {}, {}});
    TickOutput& o = r.outputs.back();
    // The body is all that follows the second blank, with its own blanks intact, because printed
    // text may contain them.
    const std::string_view body = space2 == std::string_view::npos ? std::string_view() : rest.substr(space2 + 1);
    if (marks) {
        for (std::string_view mark : words(body)) {
            const size_t c1 = mark.find(','), c2 = c1 == std::string_view::npos ? c1 : mark.find(',', c1 + 1);
            if (c2 == std::string_view::npos) in.fail("a mark is X,Y,C");
            o.marks.push_back({static_cast<int16_t>(in.number(mark.substr(0, c1), -32768, 32767, "mark")),
                               static_cast<int16_t>(in.number(mark.substr(c1 + 1, c2 - c1 - 1), -32768, 32767, "mark")),
                               static_cast<int16_t>(in.number(mark.substr(c2 + 1), -32768, 32767, "mark"))});
        }
        if (o.marks.empty()) in.fail("a mark line without marks");
    } else {
        if (body.empty()) in.fail("a print line without text");
        (error_stream ? o.errors : o.printed) += in.unescape(body);
    }
}

// "error SIDE tick T line L message M": the program error that broke off the last round, in
// its last tick.
void read_error(Reader& in, std::string_view rest, MatchRecord& m) {
    const std::vector<std::string_view> w = words(rest);
    if (w.size() != 7 || (w[0] != kSideNames[0] && w[0] != kSideNames[1]) || w[1] != "tick" || w[3] != "line" ||
        w[5] != "message")
        in.fail("\"error right|left tick T line L message M\" expected");
    ProgramError e;
    e.side = w[0] == kSideNames[0] ? 0 : 1;
    // The round is not in the line. read_round has already added the current round, so the size of
    // the list is its 1-based number.
    e.round = static_cast<int32_t>(m.rounds.size());
    e.tick = static_cast<int32_t>(in.number(w[2], 0, 32767, "tick"));
    e.line = static_cast<int32_t>(in.number(w[4], 0, 0x7FFFFFFF, "line"));
    // The upper bound is the enumerator bad_subscript; if a message is added behind it, the bound
    // has to move too or files with the new one are refused.
    e.message = static_cast<KordalMessage>(in.number(w[6], 0, static_cast<int>(KordalMessage::bad_subscript), "message"));
    const RoundRecord& r = m.rounds.back();
    // Ticks count from 0, so an error in tick 41 needs a round of exactly 42 ticks. A round
    // without ticks cannot hold an error.
    if (static_cast<size_t>(e.tick) + 1 != r.ticks.size()) in.fail("the error comes in the round's last tick");
    if (m.sides[static_cast<size_t>(e.side)].info.is_human) in.fail("a human side has no program to stop");
    m.error = e;
}

void read_round(Reader& in, MatchRecord& m, size_t& total) {
    const std::vector<std::string_view> head = words(in.expect("round"));
    if (head.size() != 3 || head[1] != "fast") in.fail("\"round N fast F\" expected");
    // Checked before the round is added, so the first must be 1 and a gap or a repeat is refused.
    if (static_cast<size_t>(in.number(head[0], 1, kMatchRoundLimit, "round number")) != m.rounds.size() + 1)
        in.fail("rounds are numbered 1, 2, 3, ... in order");
    // The reference stays valid through the loop because nothing in it adds another round.
    RoundRecord& r = m.rounds.emplace_back();
    r.fast_mode = static_cast<int16_t>(in.number(head[2], 0, 1, "fast mode"));
    size_t retraces_filled = 0;
    uint16_t retraces = 0;
    bool seen_retraces = false;
    for (;;) {
        in.need_next("\"end result ...\"");
        std::string_view rest;
        // Accepted once and before the first key line. When one of these conditions fails, the
        // line matches none of the other words and ends in the error at the bottom.
        if (in.take("suspended-at-start", rest) && rest.empty() && r.ticks.empty() && !r.suspended_at_start) {
            r.suspended_at_start = true;
        } else if (in.take("keys", rest)) {
            // Once steps have been applied, more ticks would mix up which tick a count belongs to,
            // so the order is enforced.
            if (seen_retraces) in.fail("\"keys\" lines come before the \"vs\" lines");
            read_key_runs(in, rest, r, total);
        } else if (in.take("vs", rest)) {
            if (!m.retraces_kept) in.fail("\"vs\" lines in a file that keeps no retrace counts");
            seen_retraces = true;
            read_retrace_runs(in, rest, r, retraces_filled, retraces);
        } else if (in.take("mark", rest) || in.take("print", rest) || in.take("eprint", rest)) {
            read_output(in, rest, r);
        } else if (in.take("error", rest) && !r.suspended_at_start) {
            // Too many counts are refused while reading the runs; too few can only be seen when
            // the round closes, here or at its "end" line.
            if (m.retraces_kept && retraces_filled != r.ticks.size()) in.fail("the retrace counts do not cover the round");
            read_error(in, rest, m);
            return;
        } else if (in.take("end", rest)) {
            if (m.retraces_kept && retraces_filled != r.ticks.size()) in.fail("the retrace counts do not cover the round");
            read_round_end(in, rest, r);
            if (r.suspended_at_start && (!r.ticks.empty() || r.result != round_suspended))
                in.fail("a round suspended at its start has no ticks and result -2");
            return;
        } else {
            in.fail("\"keys\", \"vs\", \"end\" or \"error\" expected");
        }
    }
}

}  // namespace

std::string write_match_file(const MatchRecord& m) {
    std::string out;
    out += std::string(kMagic) + " " + std::to_string(kMatchFileVersion) + "\n";
    out += "engine " + std::to_string(m.engine_version) + "\n";
    out += "date " + escape(m.date) + "\n";
    out += "seed " + std::to_string(m.seed) + "\n";
    // The setting names come from tables that the reader walks as well. Adding, removing or
    // reordering an entry changes the format, and files written before are then refused.
    for (const PlaySettingField& f : kPlaySettingFields) out += std::string("set ") + f.name + " " + std::to_string(m.settings.*f.played) + "\n";
    for (const PlayFlagField& f : kPlayFlagFields) out += std::string("set ") + f.name + " " + (m.settings.*f.played ? "1" : "0") + "\n";
    const CarriedState& c = m.carried;
    out += "carried force";
    for (const ForceState& f : c.force)
        out += " " + std::to_string(f.coefficient) + "," + std::to_string(f.ramp) + "," + std::to_string(f.last_repulsion);
    out += " controls";
    for (const PlayerControls& p : c.controls)
        out += " " + std::to_string(p.direction) + "," + std::to_string(p.repulsion) + "," + std::to_string(p.brake);
    out += " previous";
    for (const auto& p : c.previous) out += " " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    out += "\n";
    out += std::string("retraces ") + (m.retraces_kept ? "kept" : "unused") + "\n";
    for (int side = 0; side < 2; ++side) write_side(out, m.sides[static_cast<size_t>(side)], side);
    for (const ProgramSwitch& s : m.switches) write_switch(out, s);
    for (size_t i = 0; i < m.rounds.size(); ++i) {
        // The error goes with the last round only, which matches the reader, where nothing but the
        // outcome may follow it.
        const bool broken = m.error && i + 1 == m.rounds.size();
        write_round(out, m.rounds[i], i + 1, m.retraces_kept, broken ? &*m.error : nullptr);
    }
    out += "outcome " + std::to_string(m.outcome) + "\n";
    return out;
}

MatchRecord read_match_file(std::string_view text) {
    if (text.size() > kMatchFileLimit) throw MatchFileError("the file is larger than a match file may be");
    // escape writes a zero byte as \x00, so a zero byte in the text means that it is some other
    // kind of file.
    if (text.find('\0') != std::string_view::npos) throw MatchFileError("not a match file (it holds NUL bytes)");
    Reader in(text);
    MatchRecord m;
    if (!in.next()) throw MatchFileError("the file is empty");
    {
        const std::vector<std::string_view> w = words(in.line());
        if (w.size() != 2 || w[0] != kMagic) in.fail("not a match file (\"korvel2-match 1\" expected)");
        const int64_t version = in.number(w[1], 1, 1'000'000, "format version");
        // Versions from 1 up to the current one are accepted and read by the same code below; a
        // change of format must keep that true or tell them apart here.
        if (version > kMatchFileVersion)
            in.fail("format version " + std::to_string(version) + " is newer than this lab reads (" +
                    std::to_string(kMatchFileVersion) + ")");
    }
    in.need_next("\"engine\"");
    m.engine_version = static_cast<int>(in.number(in.expect("engine"), 1, 1'000'000, "engine version"));
    in.need_next("\"date\"");
    m.date = in.unescape(in.expect("date"));
    in.need_next("\"seed\"");
    m.seed = static_cast<uint32_t>(in.number(in.expect("seed"), 0, 0xFFFFFFFFll, "seed"));
    for (const PlaySettingField& f : kPlaySettingFields) {
        in.need_next("a \"set\" line");
        const std::vector<std::string_view> w = words(in.expect("set"));
        // Both the name and its place are checked, so a missing or swapped line is reported by the
        // name that was due.
        if (w.size() != 2 || w[0] != f.name) in.fail(std::string("\"set ") + f.name + " N\" expected");
        m.settings.*f.played = static_cast<int16_t>(in.number(w[1], f.low, f.high, f.name));
    }
    for (const PlayFlagField& f : kPlayFlagFields) {
        in.need_next("a \"set\" line");
        const std::vector<std::string_view> w = words(in.expect("set"));
        if (w.size() != 2 || w[0] != f.name) in.fail(std::string("\"set ") + f.name + " 0|1\" expected");
        m.settings.*f.played = in.number(w[1], 0, 1, f.name) != 0;
    }
    in.need_next("\"carried\"");
    read_carried(in, in.expect("carried"), m.carried);
    in.need_next("\"retraces\"");
    const std::string_view retraces = in.expect("retraces");
    if (retraces != "kept" && retraces != "unused") in.fail("\"retraces kept\" or \"retraces unused\" expected");
    m.retraces_kept = retraces == "kept";
    for (int side = 0; side < 2; ++side) {
        in.need_next("\"side\"");
        if (in.expect("side") != kSideNames[static_cast<size_t>(side)])
            in.fail(std::string("\"side ") + kSideNames[static_cast<size_t>(side)] + "\" expected");
        read_side(in, m.sides[static_cast<size_t>(side)]);
    }
    size_t total = 0;
    for (;;) {
        in.need_next("\"switch\", \"round\" or \"outcome\"");
        std::string_view rest;
        // Switches belong before the first round. After one, a "switch" line falls through to
        // read_round, which fails for want of "round".
        if (m.rounds.empty() && in.take("switch", rest)) {
            if (m.switches.size() >= kMatchRoundLimit) in.fail("more switches than a match file may hold");
            read_switch(in, rest, m);
            continue;
        }
        if (in.take("outcome", rest)) {
            m.outcome = static_cast<int8_t>(in.number(rest, -3, 7, "outcome"));
            break;
        }
        // read_round returns normally after an error, so this is where a further round is kept
        // out.
        if (m.error) in.fail("\"outcome\" expected after the error");
        if (m.rounds.size() >= kMatchRoundLimit) in.fail("more rounds than a match file may hold");
        read_round(in, m, total);
    }
    // Empty lines at the end are tolerated, but a line of blanks is not empty and fails.
    while (in.next()) {
        if (!in.line().empty()) in.fail("nothing may follow \"outcome\"");
    }
    return m;
}

std::string match_file_stem(const MatchRecord& m) {
    // Replaces each byte that is not an ASCII letter, digit or underscore, so AB.X becomes AB_X.
    // Different names can end up the same, and an empty one becomes a single underscore.
    auto clean = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            out += plain ? c : '_';
        }
        return out.empty() ? std::string("_") : out;
    };
    std::string date;
    for (char c : m.date) {
        if (c >= '0' && c <= '9') date += c;
        // Sets the time off from the day: a date written YYYY-MM-DD hh:mm gives YYYYMMDD-hhmm. The
        // added dash makes the size 9, so a second blank adds no other.
        if (date.size() == 8 && c == ' ') date += '-';
    }
    auto side_name = [&](const SideRecord& s) { return clean(s.info.is_human ? "human" : s.info.file_name); };
    // The left side is named first, as in the score, hence index 1 before 0. No extension is
    // added.
    return date + "-" + side_name(m.sides[1]) + "-vs-" + side_name(m.sides[0]);
}

}  // namespace k2
