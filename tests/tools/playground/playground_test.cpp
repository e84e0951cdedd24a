// The playground's engine natively, as the worker drives it: every operation's answer against
// what the lab says of the same match, requests that are wrong in each way refused with a
// player's message, and the share links' encoder against zlib's own inflate.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "match/match_file.hpp"
#include "tests/support/file_text.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/lab/lab_trace.hpp"
#include "tools/playground/playground_check.hpp"
#include "tools/playground/playground_service.hpp"
#include "tools/playground/playground_sides.hpp"
#include "tools/playground/share_link.hpp"

namespace {

namespace fs = std::filesystem;
using k2::playground::json;
using k2::playground::Reply;
using k2::playground::RequestError;
using k2::playground::Service;

const std::string kExamples = std::string(KORVEL2_SOURCE_DIR) + "/examples";

using k2test::read_file;

// Gives the program's text, not its path, so a test can send it in a request the way an editor
// would.
std::string example(const char* name) { return read_file(fs::path(kExamples) / name); }

// Calls the service directly with parsed JSON, so the reply's body and raw bytes can be read
// apart. The tests of refusals go through `answer` instead, which takes the request as text and
// gives the error back inside the JSON reply.
Reply ask(Service& s, const json& request, const std::vector<uint8_t>& bytes = {}) { return s.handle(request, bytes, nullptr); }

// Only the first finding of each program is compared. The positions count from 1 and the end
// column lies just past the marked text: in `x1=1/x0` the division sign is the fifth character, so
// the span is 5 to 6.
TEST(PlaygroundCheck, PlacesEachFindingWhereTheEditorShowsIt) {
    struct Case {
        const char* name;
        std::string text;
        int line, column, end_column;
        const char* severity;
    };
    const Case cases[] = {
        {"a group left open", "(1\n@\n", 2, 1, 2, "error"},
        {"a statement that is none", "x0=5\n(x0-5)\nx1=1/x0\ndi=3\n@\n", 3, 5, 6, "error"},
        // The game says byte 12; the editor counts the three bytes of the character as one unit.
        {"after a string in Japanese", "?\"あ\" x1=1/x0\n@\n", 1, 10, 11, "error"},
    };
    Service s({kExamples});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json r = ask(s, {{"op", "check"}, {"name", "bot.kdl"}, {"text", c.text}}).body;
        // Has to stop the test here: the next line takes element 0 of a const array, which is
        // undefined when the array is empty.
        ASSERT_FALSE(r["diagnostics"].empty()) << r.dump();
        const json& d = r["diagnostics"][0];
        EXPECT_EQ(d["line"], c.line) << d.dump();
        EXPECT_EQ(d["column"], c.column) << d.dump();
        EXPECT_EQ(d["end_column"], c.end_column) << d.dump();
        EXPECT_EQ(d["severity"], c.severity);
        EXPECT_FALSE(d["english"].get<std::string>().empty());
        EXPECT_FALSE(d["message"].get<std::string>().empty());
    }
    // The other direction: a sound example program must load, and no finding on it may be graded
    // above a note.
    const json clean = ask(s, {{"op", "check"}, {"name", "striker.kdl"}, {"text", example("striker.kdl")}}).body;
    // Without the data file's built-ins to play, a block may go unentered: a note, no more.
    for (const json& d : clean["diagnostics"]) EXPECT_EQ(d["severity"], "info") << d.dump();
    EXPECT_TRUE(clean["loaded"]);
    EXPECT_GT(clean["weight"]["used"].get<int>(), 0);
    EXPECT_EQ(clean["weight"]["budget"], 30007);
}

// `editor_span` takes a line and a byte column, both from 1, and gives columns in UTF-16 units. In
// the third case the character before `x1` fills bytes 1 to 3, so byte 4 is column 2, and the
// two-letter word ends at 4. In the fourth, four bytes make two units, so byte 5 is column 3. A
// place past the line's end is pulled back to just after the last character, and one past the last
// line to column 1, each one unit wide.
TEST(PlaygroundCheck, EditorColumnsCountUtf16Units) {
    struct Case {
        std::string text;
        // The first two are passed in; the last two are the span expected back.
        int line, byte_column, column, end_column;
    };
    const Case cases[] = {
        {"abc def", 1, 5, 5, 8},          // a word
        {"x0=(1/0)", 1, 6, 6, 7},         // a sign alone
        {"a\n\xE3\x81\x82x1", 2, 4, 2, 4},  // after a three-byte character
        {"\xF0\x9F\x98\x80z", 1, 5, 3, 4},  // after a character of two UTF-16 units
        {"short", 1, 40, 6, 7},           // past the line's end
        {"one", 5, 1, 1, 2},              // past the text's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const k2::playground::EditorSpan span = k2::playground::editor_span(c.text, c.line, c.byte_column);
        EXPECT_EQ(span.column, c.column);
        EXPECT_EQ(span.end_column, c.end_column);
    }
}

// The left side is sent as text and the right one by its example name, so both ways of naming a
// program are held to the same result as the lab's play from the files.
TEST(PlaygroundMatches, RunAndRecordAgreeWithTheLabsPlay) {
    Service s({kExamples});
    const json left = {{"text", example("striker.kdl")}, {"name", "striker.kdl"}};
    const json right = {{"example", "chaser.kdl"}};
    const json run = ask(s, {{"op", "run"}, {"left", left}, {"right", right}, {"seed", 41}, {"count", 3}}).body;
    ASSERT_EQ(run["results"].size(), 3u) << run.dump();
    const fs::path striker = fs::path(kExamples) / "striker.kdl", chaser = fs::path(kExamples) / "chaser.kdl";
    int left_wins = 0, left_goals = 0, right_goals = 0;
    for (int i = 0; i < 3; ++i) {
        const json& r = run["results"][i];
        // The run's match i is played with the first seed plus i, here 41, 42 and 43; the lab has
        // to be given the same seed for the summaries to agree.
        const k2::MatchRecord lab = k2::lab::play_recorded({striker.string(), chaser.string()}, 41 + i);
        EXPECT_EQ(r["seed"], 41 + i);
        EXPECT_EQ(r["summary"], k2::lab::match_summary(lab));
        // A draw adds to neither side's wins, so the table's right losses must equal the left wins
        // exactly.
        left_wins += r["left_goals"].get<int>() > r["right_goals"].get<int>() ? 1 : 0;
        left_goals += r["left_goals"].get<int>();
        right_goals += r["right_goals"].get<int>();
    }
    const json& table = run["table"];
    EXPECT_EQ(table["matches"], 3);
    EXPECT_EQ(table["left"]["wins"], left_wins);
    EXPECT_EQ(table["right"]["losses"], left_wins);
    EXPECT_EQ(table["left"]["goal_difference"], left_goals - right_goals);
    EXPECT_EQ(table["right"]["goals_for"], right_goals);

    // Seed 42 is the second match of the run above, which is why its summary is compared with
    // `results[1]`. The reply's bytes are a whole match file that the lab's reader must accept.
    const Reply record = ask(s, {{"op", "record"}, {"left", left}, {"right", right}, {"seed", 42}});
    const std::string k2m(record.bytes.begin(), record.bytes.end());
    const k2::MatchRecord kept = k2::read_match_file(k2m);
    EXPECT_EQ(record.body["match"]["summary"], run["results"][1]["summary"]);
    // In the record the left program sits at index 1, though it comes first in the list given to
    // `play_recorded`.
    EXPECT_EQ(kept.sides[1].program_name, "striker.kdl");
    EXPECT_TRUE(k2::lab::verify_record(kept).empty());
    EXPECT_EQ(record.body["match"]["rounds"].size(), kept.rounds.size());
}

TEST(PlaygroundMatches, OpenListsEveryRoundAsShowDoesAndPlaysItAgain) {
    Service s({kExamples});
    // Takes every entry of the folder, so a file added there joins this test and must be one that
    // `read_match_file` can read.
    for (const fs::directory_entry& e : fs::directory_iterator(std::string(KORVEL2_SOURCE_DIR) + "/tools/fuzz/match_file")) {
        SCOPED_TRACE(e.path().filename().string());
        const std::string text = read_file(e.path());
        const k2::MatchRecord m = k2::read_match_file(text);
        const Reply r = ask(s, {{"op", "open"}}, std::vector<uint8_t>(text.begin(), text.end()));
        const json& rounds = r.body["match"]["rounds"];
        ASSERT_EQ(rounds.size(), m.rounds.size());
        for (size_t i = 0; i < m.rounds.size(); ++i) {
            EXPECT_EQ(rounds[i]["ticks"], m.rounds[i].ticks.size());
            // When the match ended in an error, its last round is left out of the comparison of
            // results; its tick count is still compared.
            if (!(m.error && i + 1 == m.rounds.size())) {
                EXPECT_EQ(rounds[i]["result"], k2::lab::result_words(m.rounds[i].result));
            }
        }
        // Compared with the lab's own verdict rather than with true, so a file that does not
        // verify still passes as long as both say so.
        EXPECT_EQ(r.body["verified"], k2::lab::verify_record(m).empty());
        EXPECT_EQ(r.body["match"]["summary"], k2::lab::match_summary(m));
    }
}

// The frames need the data file's pictures, which the WebAssembly module holds: the worker's
// test (worker_test.mjs) draws them.

TEST(PlaygroundViewer, TraceHoldsTheLabsTraceValues) {
    Service s({kExamples});
    const Reply r = ask(s, {{"op", "record"}, {"left", {{"example", "striker.kdl"}}}, {"right", {{"example", "chaser.kdl"}}}, {"seed", 9}});
    // The request names no match: it reads the one that `record` left open in this service, so the
    // two calls must stay in this order and on the same `Service`.
    const json t = ask(s, {{"op", "trace"}, {"round", 2}, {"variables", {"mx", "x0"}}}).body;
    const std::string csv = k2::lab::trace_csv(k2::read_match_file(std::string(r.bytes.begin(), r.bytes.end())), 2, "mx,x0");
    // The lab's columns: round, tick, 18 of bodies and controls, right.mx, right.x0, left.mx, left.x0.
    std::istringstream lines(csv);
    std::string line;
    // The first line holds the column names and would not parse as numbers, so it is read and
    // dropped before the loop.
    std::getline(lines, line);
    size_t row = 0;
    while (std::getline(lines, line)) {
        std::vector<int> v;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stoi(cell));
        // 2 + 18 + 4 columns. The right side's two variables are at 20 and 21 and the left side's
        // at 22 and 23, so the checks below take the first of one side and the second of the
        // other, which would show swapped sides or names.
        ASSERT_EQ(v.size(), 24u);
        ASSERT_LT(row, t["ticks"].size());
        EXPECT_EQ(t["ticks"][row], v[1]);
        EXPECT_EQ(t["series"]["right.mx"][row], v[20]);
        EXPECT_EQ(t["series"]["left.x0"][row], v[23]);
        ++row;
    }
    // The loop only shows that the lab has no more rows than the reply; this shows that the reply
    // has no more than the lab.
    EXPECT_EQ(row, t["ticks"].size());
    // Keeps the test from passing on a round with hardly a row to compare.
    EXPECT_GT(row, 10u);
}

TEST(PlaygroundRequests, EachWrongRequestIsRefusedWithAMessage) {
    Service s({kExamples});
    // A side that is in order, so that each request using it is wrong only in the field its case
    // names.
    const json bot = {{"text", "@"}, {"name", "a.kdl"}};
    struct Case {
        const char* name;
        json request;
        const char* message;
    };
    // Several cases sit just past a limit: the program text is 2^20 + 1 bytes, one over 1024 KiB,
    // and the seed 4294967296 is 2^32, one over the largest accepted.
    const Case cases[] = {
        {"no op", json::object(), "has no op"},
        {"an unknown op", {{"op", "format_disk"}}, "no operation"},
        {"not an object", json::array({1, 2}), "is an object"},
        {"check without text", {{"op", "check"}, {"name", "a.kdl"}}, "has no text"},
        {"check with a number for text", {{"op", "check"}, {"name", "a.kdl"}, {"text", 3}}, "should be text"},
        {"a program over 1 MiB", {{"op", "check"}, {"name", "a.kdl"}, {"text", std::string((1u << 20) + 1, ' ')}}, "larger than 1024 KiB"},
        {"a seed out of range", {{"op", "run"}, {"left", bot}, {"right", bot}, {"seed", 4294967296LL}, {"count", 1}}, "from 0 to 4294967295"},
        {"a negative count", {{"op", "run"}, {"left", bot}, {"right", bot}, {"seed", 1}, {"count", -1}}, "from 1 to 1000"},
        {"too many matches", {{"op", "run"}, {"left", bot}, {"right", bot}, {"seed", 1}, {"count", 100000}}, "from 1 to 1000"},
        {"a fraction for a seed", {{"op", "record"}, {"left", bot}, {"right", bot}, {"seed", 1.5}}, "whole number"},
        {"no left side", {{"op", "record"}, {"right", bot}, {"seed", 1}}, "left side is missing"},
        {"an unknown built-in", {{"op", "record"}, {"left", bot}, {"right", {{"builtin", "hard_z"}}}, {"seed", 1}}, "no built-in"},
        {"an example outside the examples", {{"op", "record"}, {"left", bot}, {"right", {{"example", "../CMakeLists.txt"}}}, {"seed", 1}}, "no example"},
        {"a game option the lab does not take", {{"op", "record"}, {"left", bot}, {"right", bot}, {"seed", 1}, {"options", {"-s+"}}}, "not a game option"},
        {"options that are no list", {{"op", "record"}, {"left", bot}, {"right", bot}, {"seed", 1}, {"options", "-m1"}}, "list of at most"},
        {"a frame with no match open", {{"op", "frame"}, {"round", 1}, {"tick", 0}}, "No match is open"},
        {"open without a file", {{"op", "open"}}, "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> reply_bytes;
        // The request is turned back into text because `answer` does the parsing itself and
        // reports a refusal as the reply's `error` member.
        const json reply = json::parse(k2::playground::answer(s, c.request.dump(), {}, nullptr, reply_bytes));
        ASSERT_TRUE(reply.contains("error")) << reply.dump().substr(0, 200);
        EXPECT_NE(reply["error"].get<std::string>().find(c.message), std::string::npos) << reply["error"];
    }
    std::vector<uint8_t> none;
    // Cut off in the middle of the object, so it fails in parsing, before any operation is looked
    // up. The request after it is whole and must get its `id` back, by which a caller can match
    // replies to requests.
    EXPECT_EQ(json::parse(k2::playground::answer(s, "{\"id\": 7, \"op\":", {}, nullptr, none))["error"], "The request is not JSON.");
    EXPECT_EQ(json::parse(k2::playground::answer(s, "{\"id\": 7, \"op\": \"info\"}", {}, nullptr, none))["id"], 7);
}

TEST(PlaygroundRequests, ADamagedMatchFileIsRefusedAndTheOpenMatchStays) {
    Service s({kExamples});
    const std::string good = read_file(std::string(KORVEL2_SOURCE_DIR) + "/tools/fuzz/match_file/chaser_keeper_m1.k2m");
    // Opened first so that there is a match to lose; the trace at the end depends on it.
    ask(s, {{"op", "open"}}, std::vector<uint8_t>(good.begin(), good.end()));
    // In order: a header with another number, the first half of a good file, three bytes that are
    // not text, and a seed whose first digit is replaced by a minus sign. The third gives its
    // length because a plain literal would end at its zero byte.
    const std::string damaged[] = {
        "korvel2-match 99\n",
        good.substr(0, good.size() / 2),
        std::string("\0\xff\xfe", 3),
        std::string(good).replace(good.find("seed "), 6, "seed -"),
    };
    for (const std::string& text : damaged) {
        std::vector<uint8_t> out;
        const json reply = json::parse(k2::playground::answer(s, R"({"op":"open","id":1})", std::vector<uint8_t>(text.begin(), text.end()), nullptr, out));
        ASSERT_TRUE(reply.contains("error")) << text.substr(0, 40);
        EXPECT_NE(reply["error"].get<std::string>().find("the match file"), std::string::npos) << reply["error"];
    }
    // Names no match, so it can answer only if the match opened at the start outlived the refused
    // files; otherwise the reply would have no ticks to read.
    EXPECT_EQ(ask(s, {{"op", "trace"}, {"round", 1}, {"variables", {"nc"}}}).body["ticks"][0], 0);
}

TEST(PlaygroundSides, ProgramNamesAreSafeFileNames) {
    // Leading dots go, slashes, backslashes and spaces become underscores, and the ending is added
    // where it is missing. So `../../etc/passwd` loses its first two dots and keeps the inner
    // pair, harmless without a slash beside it. An empty name falls back to `bot`.
    const std::pair<const char*, const char*> cases[] = {
        {"mybot.kdl", "mybot.kdl"},  {"mybot", "mybot.kdl"},         {"../../etc/passwd", "_.._etc_passwd.kdl"},
        {"", "bot.kdl"},             {".hidden.kdl", "hidden.kdl"}, {"a b/c\\d.kdl", "a_b_c_d.kdl"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(k2::playground::program_file_name(name), file) << name;
    // 64 characters of the name are kept, and the ending adds 4.
    EXPECT_EQ(k2::playground::program_file_name(std::string(300, 'a')).size(), 68u);
}

// Unpacks in a single call, so the result must fit the 1 MiB buffer; a larger one would not reach
// the end of the stream and the check would fail.
std::string inflate_raw(const std::string& bytes) {
    z_stream z{};
    // Negative window bits tell zlib to expect raw deflate data, with no zlib header and no
    // checksum at the end.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Expects unpadded text in this alphabet. Each character adds 6 bits, and a byte is taken off the
// top once 8 are waiting. For `Zg` the values 25 and 32 make 1632 in 12 bits; shifted right by 4
// that is 102, the letter f, and the 4 bits left over are dropped.
std::string from_base64url(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        bits = bits << 6 | static_cast<uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

TEST(ShareLink, FragmentsUnpackToTheirPayload) {
    // One, two and three bytes give two, three and four characters, with no padding. The last pair
    // yields both characters that differ from ordinary base64, the minus and the underscore.
    const std::pair<std::string, std::string> base64[] = {{"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}};
    for (const auto& [bytes, text] : base64) EXPECT_EQ(k2::playground::base64url(bytes), text);
    const std::string k2m = read_file(std::string(KORVEL2_SOURCE_DIR) + "/tools/fuzz/match_file/early_error.k2m");
    const std::string match = k2::playground::match_link_fragment(k2m);
    ASSERT_EQ(match.rfind("match=", 0), 0u);
    EXPECT_EQ(inflate_raw(from_base64url(match.substr(6))), k2m);
    const std::string bot = k2::playground::bot_link_fragment("a.kdl", "di=3\n@\n", {{"builtin", "hard_5"}}, 4294967295u);
    // Skips the four characters ahead of the payload. Both sides are compared as parsed JSON, so
    // spacing and the order of members do not matter.
    const json payload = json::parse(inflate_raw(from_base64url(bot.substr(4))));
    EXPECT_EQ(payload, json::parse(R"({"v":1,"bot":{"name":"a.kdl","text":"di=3\n@\n"},"opponent":{"builtin":"hard_5"},"seed":4294967295})"));
    // A fragment already on the page's address is replaced, not added to.
    EXPECT_EQ(k2::playground::share_url("http://h/p.html#old", "bot=x"), "http://h/p.html#bot=x");
    // Text that does not compress beyond what a browser keeps.
    std::string noise(1'600'000, '\0');
    uint32_t r = 1;
    // A fixed start value makes the same noise on each run. The top byte is taken because the low
    // bits of such a generator repeat after short periods, which would let the text compress.
    for (char& c : noise) c = static_cast<char>((r = r * 1103515245u + 12345u) >> 24);
    EXPECT_THROW(k2::playground::match_link_fragment(noise), k2::playground::LinkError);
}

}  // namespace
