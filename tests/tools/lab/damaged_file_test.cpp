// Damaged and changed match files: the reader refuses a damaged file with a message naming the
// line, the lab ends with exit code 2 for it, and verify ends with 1 when a stored round differs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "match/match_file.hpp"
#include "tests/support/temp_path.hpp"
#include "tools/lab/lab_play.hpp"

namespace {

// Plays one short match between two example programs, writes it as text and spoils either that
// text or the record itself. Textual damage goes through the reader in process and, for three
// inputs, through the lab program as well. Altered records stay well formed and go to the
// verifier, which plays the match again and compares. Both routes start from the same cached
// match, so a test changes a copy and leaves the shared record alone.
std::string example(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/examples/" + name + ".kdl"; }

const k2::MatchRecord& sample() {
    // A function-local static plays the match on the first call only; later callers get the same
    // record, with seed 21.
    static const k2::MatchRecord m = k2::lab::play_recorded({"-m4", example("chaser"), example("keeper")}, 21);
    return m;
}

std::string sample_text() { return k2::write_match_file(sample()); }

// The text with the first `from` replaced by `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is replaced. A missing `from` is reported here and the text comes back
    // undamaged, so a change in the file's wording can't quietly turn a case into a test of a good
    // file.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Gives "(read)" when the text is accepted; no expected fragment occurs in it, so a case that is
// not refused fails. An exception of another type passes through and fails the test.
std::string error_of(const std::string& text) {
    try {
        k2::read_match_file(text);
    } catch (const k2::MatchFileError& e) {
        return e.what();
    }
    return "(read)";
}

TEST(DamagedMatchFile, IsRefusedWithTheLineNamed) {
    const std::string good = sample_text();
    // The whole "  keys " line of the first round, without its newline, so that cases can append
    // to it or put another line after it.
    const std::string first_keys = good.substr(good.find("  keys "), good.find('\n', good.find("  keys ")) - good.find("  keys "));
    struct Case {
        const char* name;
        std::string text;
        const char* message;   // part of the error
    };
    // Several cases lengthen a number by inserting a digit before it: "  bytes 120" would become "
    // bytes 9120". The seed 4294967296 is 2^32, one past the largest 32-bit value. The NUL case
    // gives its length, 8, because a string built from the bare literal would stop at the NUL and
    // hold 7 characters.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"another file", "hello\n", "line 1: not a match file"},
        {"a newer format", with(good, "korvel2-match 1", "korvel2-match 2"), "newer than this lab reads"},
        {"cut off", good.substr(0, good.find("outcome")), "ends where"},
        {"cut off in a program", good.substr(0, good.find("end side")), "ends where \"end side\""},
        {"no outcome", with(good, "outcome", "outcone"), "expected"},
        {"max_score out of range", with(good, "set max_score 4", "set max_score 31"), "out of range"},
        {"a setting missing", with(good, "set deuce 1\n", ""), "set deuce"},
        {"a seed too large", with(good, "seed 21", "seed 4294967296"), "out of range"},
        {"a bad number", with(good, "seed 21", "seed 2x1"), "bad seed"},
        {"program longer than said", with(good, "  bytes ", "  bytes 9"), "program line"},
        {"program shorter than said", with(good, "\nend side", "\n|more\nend side"), "\"end side\" expected"},
        {"program line without its mark", with(good, "|;player = Chaser", ";player = Chaser"), "program line"},
        {"a bad escape", with(good, "|;player = Chaser", "|;player = \\xZZ"), "bad escape"},
        {"a name too long", with(good, "  name Chaser", "  name ChaserChaserChaser"), "more than 10"},
        {"keys and ticks disagree", with(good, first_keys, first_keys + " 5"), "do not cover"},
        {"a key code too high", with(good, first_keys, first_keys + " 1:ff"), "bad key code"},
        {"a run of no ticks", with(good, first_keys, first_keys + " 0"), "out of range"},
        {"a round out of order", with(good, "round 2 fast", "round 3 fast"), "in order"},
        {"a result no round has", with(good, "end result ", "end result 5"), "result"},
        {"retrace counts where none are kept", with(good, first_keys, first_keys + "\n  vs 3*1"), "no retrace counts"},
        {"text after the outcome", good + "round 99 fast 1\n", "nothing may follow"},
        {"a NUL byte", with(good, "engine 1", std::string("engine \0", 8)), "NUL"},
        {"a huge round", with(good, first_keys, "  keys 4000000"), "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = error_of(c.text);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Every refusal must begin with "line " except those for the empty text and the NUL byte,
        // which must not. The names are made strings so that their characters are compared, not
        // their addresses.
        EXPECT_EQ(message.rfind("line ", 0) == 0, std::string(c.name) != "empty" && std::string(c.name) != "a NUL byte") << message;
    }
}

int lab(const std::string& arguments) {
    const std::string command = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // Anything but a normal exit gives -1, which equals none of the codes the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DamagedMatchFile, LabEndsWithCodeTwo) {
    const std::string path = k2test::temp_path("damaged.k2m");
    for (const std::string& text : {std::string("korvel2-match 1\n"), sample_text().substr(0, 300), std::string("\xff\xfe")}) {
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before the lab opens it.
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(lab("verify " + path), 2);
        EXPECT_EQ(lab("show " + path), 2);
    }
    EXPECT_EQ(lab("verify " + path + ".missing"), 2);
}

// A stored round changed in any of the things verify checks makes verify fail, naming the round;
// the file as played verifies.
TEST(ChangedMatchFile, FailsVerify) {
    const k2::MatchRecord& good = sample();
    // The cases below index the second round, so a shorter match must stop the test here.
    ASSERT_GE(good.rounds.size(), 2u);
    // An empty list means no difference. Without this check, a difference already in the unchanged
    // record could pass for the one a case makes.
    ASSERT_TRUE(k2::lab::verify_record(good).empty());
    struct Case {
        const char* name;
        void (*change)(k2::MatchRecord&);
        const char* words;
    };
    const Case cases[] = {
        {"result", [](k2::MatchRecord& m) { m.rounds[1].result = m.rounds[1].result == 7 ? 1 : 7; }, "round 2: stored"},
        {"ticks", [](k2::MatchRecord& m) { m.rounds[1].ticks.pop_back(); }, "round 2: stored"},
        {"score", [](k2::MatchRecord& m) { m.rounds[1].score[0] += 1; }, "round 2: stored score"},
        {"clock", [](k2::MatchRecord& m) { m.rounds[0].clock += 1; }, "round 1: stored clock"},
        {"ball", [](k2::MatchRecord& m) { m.rounds[0].positions[2][0] += 2; }, "round 1: stored ball"},
        {"seed", [](k2::MatchRecord& m) { m.seed += 1; }, "round 1: stored"},
        {"ESC held", [](k2::MatchRecord& m) { m.rounds[0].ticks[3].keys[0] = 0x01; }, "round 1: stored"},
        {"outcome", [](k2::MatchRecord& m) { m.outcome = 5; }, "stored outcome"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k2::MatchRecord changed = good;
        c.change(changed);
        const std::vector<std::string> d = k2::lab::verify_record(changed);
        // Stops before front() is called on an empty list; the first difference has to be the one
        // the case expects.
        ASSERT_FALSE(d.empty());
        EXPECT_NE(d.front().find(c.words), std::string::npos) << d.front();
    }
    const std::string path = k2test::temp_path("changed.k2m");
    std::ofstream(path, std::ios::binary) << k2::write_match_file(good);
    EXPECT_EQ(lab("verify " + path), 0);
    k2::MatchRecord changed = good;
    // The moved position still makes a readable file, so the lab gets past reading and ends with
    // 1, not the 2 of a damaged file.
    changed.rounds[0].positions[0][1] += 4;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << k2::write_match_file(changed);
    EXPECT_EQ(lab("verify " + path), 1);
}

}  // namespace
