// The decoded form against the byte reader: the same program run by both, tick after tick, must
// leave every variable, every output byte and every ending alike. Programs come from the fuzz
// corpus, from a generator of random programs, and from fixtures for the places where the two
// are easiest to part: errors inside groups, draws inside draws, blocks that end elsewhere than
// their jump slot says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kordal/decoded.hpp"
#include "kordal/interpreter.hpp"
#include "kordal/loader.hpp"
#include "datafile/scramble.hpp"
#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "arith/random.hpp"
#include "shell/context.hpp"
#include "platform/host/ending.hpp"
#include "../support/temp_path.hpp"

namespace {

// What the output statements wrote, by stream, for the context being run.
std::string g_out, g_err;
// Installed as the output hook by play(). Any stream other than output lands in g_err, and both
// strings grow by appending until play() clears them.
void collect(k2::Context&, k2::HostStream stream, std::string_view bytes) { (stream == k2::HostStream::output ? g_out : g_err) += bytes; }

// Everything a run leaves that anything can read.
struct AfterRun {
    // The four variable arrays are filled by plain assignment in after_run(), so their element
    // types and sizes must stay those of the slot and the context.
    std::array<int16_t, k2::kUserVariables + 1> user{};
    std::array<int16_t, k2::kInternalVariables> internal{};
    std::array<int16_t, k2::kSystemVariables> system{};
    std::array<int16_t, k2::kConstants> constants{};
    std::array<k2::PlayerControls, 2> controls{};
    uint32_t random = 0;
    std::string out, err;

    // PlayerControls is compared field by field through the lambda. A field added to AfterRun must
    // join this chain too, or a difference in it would pass unseen.
    bool operator==(const AfterRun& o) const {
        auto same_controls = [](const k2::PlayerControls& a, const k2::PlayerControls& b) {
            return a.direction == b.direction && a.repulsion == b.repulsion && a.brake == b.brake;
        };
        return user == o.user && internal == o.internal && system == o.system && constants == o.constants &&
               same_controls(controls[0], o.controls[0]) && same_controls(controls[1], o.controls[1]) && random == o.random && out == o.out &&
               err == o.err;
    }
};

// How a run that threw ProgramExit stopped: the exit code together with the error state left in
// the context at that moment.
struct Ending {
    int code = 0;
    std::optional<k2::KordalMessage> message;
    uint32_t position = 0;
    int nest_level = 0;
    // Filled after the try block in play(), once capturing has stopped, because the text is not
    // available before that.
    std::string report_out, report_err;   // the process's own streams: the error report

    // Compares member by member, so a field added to Ending takes part without further work, and
    // the two error reports must match to the byte.
    bool operator==(const Ending& o) const = default;
};

// `runs` holds one entry for each finished tick plus one for the state at an exit. An error in the
// third tick gives 2 + 1 = 3 entries and an ending; four clean ticks give 4 and no ending. An
// error while loading gives one entry, an ending and `loaded` false.
struct Outcome {
    std::vector<AfterRun> runs;
    std::optional<Ending> ending;
    bool loaded = false;    // the program loaded
    bool decoded = false;   // and had a decoded form
};

// Builds text for failure messages and nothing else; whether two runs agree is decided by
// operator==.
std::string describe(const AfterRun& r) {
    std::ostringstream s;
    s << "user";
    for (int16_t v : r.user) s << ' ' << v;
    s << "\ninternal";
    for (int16_t v : r.internal) s << ' ' << v;
    s << "\nsystem";
    for (int16_t v : r.system) s << ' ' << v;
    s << "\nrandom " << r.random << "\nout [" << r.out << "]\nerr [" << r.err << "]";
    return s.str();
}

// A match state that changes from tick to tick, so that selections go different ways.
void place_match(k2::Context& ctx, int tick) {
    // The sums below are done in int, so each result is cast back to int16_t; braces would refuse
    // the narrowing otherwise.
    const auto t = static_cast<int16_t>(tick);
    // Over ticks 0 to 3 the first value goes 400, 363, 326, 289 and the third -35, -24, -13, -2.
    ctx.physics.bodies[0] = {static_cast<int16_t>(400 - 37 * t), static_cast<int16_t>(-120 + 29 * t), static_cast<int16_t>(-35 + 11 * t), 12, 0, 0};
    ctx.physics.bodies[1] = {static_cast<int16_t>(-400 + 51 * t), static_cast<int16_t>(80 - 13 * t), 20, static_cast<int16_t>(-9 * t), 0, 0};
    // The steps are large enough to change signs within four ticks: the first value goes 150, 60,
    // -30, -120 and the fourth -700, -400, -100, 200, so a program testing either takes both ways.
    ctx.physics.bodies[k2::kBall] = {static_cast<int16_t>(150 - 90 * t), static_cast<int16_t>(300 - 70 * t), 600, static_cast<int16_t>(-700 + 300 * t), 0, 0};
    ctx.match.clock = static_cast<int16_t>(3210 - 6 * t);
    // Gives 137, 138, 139, 140, whose remainders by 3 are 2, 0, 1, 2. Less one, these are the 1,
    // -1, 0, 1 that the operator test expects from nc%%3-1, so changing 137 shifts which tick
    // meets the zero.
    ctx.match.tick = static_cast<int16_t>(137 + t);
}

class Runner {
public:
    // One directory serves all plays of a Runner; each play from a file overwrites the same
    // bot.kdl in it.
    Runner() : dir_(k2test::temp_path("decoded")) { std::filesystem::create_directories(dir_); }
    ~Runner() { std::filesystem::remove_all(dir_); }

    // Loads `source` for `player` (from a file, or as a built-in block) and runs it `ticks`
    // times with the given reader.
    Outcome play(const std::string& source, int player, bool builtin, k2::ProgramReader reader, int ticks = 4) {
        // A new context for each play keeps anything the first reader left from reaching the
        // second. What follows must set the same starting state for both, whichever reader is
        // chosen.
        auto ctx = std::make_unique<k2::Context>();
        k2::build_distance_tables(ctx->physics.distance);
        ctx->programs.output = collect;
        ctx->programs.reader = reader;
        // The key state is one bit per key: 0x2A is 42, so byte 42 >> 3 = 5 and bit 42 & 7 = 2,
        // mask 4.
        ctx->machine.key_state[0x2A >> 3] |= 1 << (0x2A & 7);  // X held
        // Values that differ between the two players and from zero, so that a reader taking the
        // wrong player's controls, or none, can show.
        ctx->programs.previous_controls = {{{2, 1, 0}, {7, 0, 1}}};
        ctx->match.round_number = 4;
        ctx->match.score = {3, 5};
        // The same seed gives both readers the same draws. The generator's state is compared after
        // each tick as well, so one draw too many shows even when no variable changed.
        k2::seed_random(ctx->random, 7);
        // Only the slot of `player` gets a program below; the other side is marked human.
        ctx->players[static_cast<size_t>(1 - player)].is_human = true;
        // The two strings are globals and outlive a play. Left as they were, the second reader's
        // output would begin with that of the first.
        g_out.clear();
        g_err.clear();
        Outcome outcome;
        // Capturing starts before loading because a load error can end in a report too. GoogleTest
        // allows one capture per stream at a time, so each must be closed by its matching Get call
        // before the next play.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try {
            if (builtin) {
                // Built-in blocks are handed to the loader in scrambled form. The span points into
                // `stored`, which lives until the end of this branch.
                const std::string stored = k2::scramble_text(source);
                k2::load_program(*ctx, player, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()));
            } else {
                const std::string path = (dir_ / "bot.kdl").string();
                // The stream is a temporary, destroyed at the end of this statement, so the file
                // is flushed and closed before load_program reads it. Binary mode keeps carriage
                // returns and odd bytes as generated.
                std::ofstream(path, std::ios::binary) << source;
                k2::load_program(*ctx, player, path);
            }
            // Reached only when load_program returns, so a load that throws leaves both flags
            // false.
            outcome.loaded = true;
            outcome.decoded = ctx->programs.slot[static_cast<size_t>(player)].decoded.decoded();
            for (int tick = 0; tick < ticks; ++tick) {
                // The match is placed anew before each step, so both readers enter a tick with the
                // same bodies and clock whatever the step before did to them.
                place_match(*ctx, tick);
                k2::step_players(*ctx);
                outcome.runs.push_back(after_run(*ctx, player));
            }
        } catch (const k2::ProgramExit& exit) {
            // The error state is read from the context, which lives outside the try block and so
            // still holds what the run left when it threw.
            Ending e;
            e.code = exit.code;
            e.message = ctx->programs.run.last_error;
            e.position = ctx->programs.run.position;
            e.nest_level = ctx->programs.run.nest_level;
            outcome.ending = e;
            // The state at the exit is compared too: assignments and output made before the error
            // must be alike, not just the error itself.
            outcome.runs.push_back(after_run(*ctx, player));
        }
        // These calls end the capture and give the streams back, and they are needed after a clean
        // run as well as after an exit.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // Without an ending the captured text is dropped, since there is no report to compare.
        if (outcome.ending) {
            outcome.ending->report_out = out;
            outcome.ending->report_err = err;
        }
        return outcome;
    }

private:
    // Takes the variables of the tested player's slot, and the system variables, constants,
    // controls and random state of the whole context.
    static AfterRun after_run(const k2::Context& ctx, int player) {
        AfterRun r;
        const k2::ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(player)];
        r.user = slot.user;
        r.internal = slot.internal;
        r.system = ctx.programs.system;
        r.constants = ctx.programs.constants;
        r.controls = ctx.physics.controls;
        r.random = ctx.random.state;
        // The output so far, not just this tick's: entry 2 holds what ticks 0, 1 and 2 wrote.
        r.out = g_out;
        r.err = g_err;
        return r;
    }

    std::filesystem::path dir_;
};

// Runs both readers; true when they agree. Reports the first difference.
// `decoded` tells whether the program loaded with a decoded form (-1: it did not load).
bool readers_agree(Runner& runner, const std::string& source, int player, bool builtin, const std::string& name, int* decoded = nullptr) {
    // The byte reader goes first and serves as the reference. Each play rebuilds its context, so
    // neither result depends on this order.
    const Outcome bytes = runner.play(source, player, builtin, k2::ProgramReader::bytes);
    const Outcome fast = runner.play(source, player, builtin, k2::ProgramReader::decoded);
    // Gives 1 for loaded with a decoded form, 0 for loaded without one and -1 for not loaded. It
    // is set before any return, so the caller has it even when the readers disagree.
    if (decoded != nullptr) *decoded = fast.loaded ? fast.decoded : -1;
    // Must come before the loop, which indexes both lists by the size of the first.
    if (bytes.runs.size() != fast.runs.size()) {
        ADD_FAILURE() << name << ": " << bytes.runs.size() << " runs by bytes, " << fast.runs.size() << " decoded";
        return false;
    }
    for (size_t i = 0; i < bytes.runs.size(); ++i) {
        if (!(bytes.runs[i] == fast.runs[i])) {
            ADD_FAILURE() << name << ": run " << i << " differs\nbytes:\n" << describe(bytes.runs[i]) << "\ndecoded:\n" << describe(fast.runs[i]);
            return false;
        }
    }
    // One run ending and the other not is a difference in itself; the values are dereferenced only
    // when both are present.
    if (bytes.ending.has_value() != fast.ending.has_value() || (bytes.ending && !(*bytes.ending == *fast.ending))) {
        auto show = [](const std::optional<Ending>& e) {
            if (!e) return std::string("none");
            return "code " + std::to_string(e->code) + " message " + (e->message ? std::to_string(static_cast<int>(*e->message)) : "-") +
                   " position " + std::to_string(e->position) + " nest " + std::to_string(e->nest_level) + "\n" + e->report_err;
        };
        ADD_FAILURE() << name << ": endings differ\nbytes: " << show(bytes.ending) << "\ndecoded: " << show(fast.ending);
        return false;
    }
    return true;
}

TEST(DecodedForm, AgreesWithTheByteReaderOnTheFuzzCorpus) {
    Runner runner;
    int loaded = 0, decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KORVEL2_SOURCE_DIR) + "/tools/fuzz/corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty file has no flag byte to read. A file of one byte is kept and stands for an
        // empty program.
        if (data.empty()) continue;
        // The first byte is flags and the rest is the program: bit 0 picks the player and bit 1
        // the built-in path. A flag byte of 3 means player 1, built in; higher bits are ignored.
        const auto flags = static_cast<uint8_t>(data[0]);
        int was_decoded = 0;
        // Stops at the first disagreement, which readers_agree has already recorded as a failure.
        if (!readers_agree(runner, data.substr(1), flags & 1, (flags & 2) != 0, entry.path().filename().string(), &was_decoded)) break;
        loaded += was_decoded >= 0 ? 1 : 0;
        decoded += was_decoded > 0 ? 1 : 0;
    }
    EXPECT_GT(loaded, 0);
    // Integer division with a strict comparison: for 25 loaded programs 25 * 9 / 10 is 22, so at
    // least 23 must be decoded.
    EXPECT_GT(decoded, loaded * 9 / 10) << "nearly every program of the corpus that loads has a decoded form";
}

// Random programs from the language's grammar, with now and then a byte changed, so that
// errors of every kind turn up at every depth.
class ProgramGenerator {
public:
    // A fixed seed repeats the same programs from run to run. The standard fixes the numbers of
    // mt19937 but not how uniform_int_distribution maps them, so another standard library may
    // yield other programs.
    explicit ProgramGenerator(uint32_t seed) : rng_(seed) {}

    std::string program() {
        std::string s;
        const int statements = pick(1, 8);
        for (int i = 0; i < statements; ++i) s += statement(0);
        // One program in ten lacks the closing "@", and one in four then has a byte changed.
        if (pick(0, 9) != 0) s += "@";
        if (pick(0, 3) == 0) mutate(s);
        return s;
    }

private:
    // Both bounds are included, so an array index needs its size less one as `hi`.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    template <size_t N>
    const char* one_of(const std::array<const char*, N>& items) {
        return items[static_cast<size_t>(pick(0, static_cast<int>(N) - 1))];
    }

    std::string variable(int depth) {
        static constexpr std::array<const char*, 4> letters = {"x", "y", "z", "w"};
        std::string v = one_of(letters);
        switch (pick(0, 5)) {
            // Subscripts up to 22 reach out of range: a fixture below uses x21 for exactly that.
            case 0: return v + std::to_string(pick(10, 22));
            // The subscript is a term of its own, read at run time and followed by no bracket,
            // hence the depth passed on.
            case 1: return v + term(depth + 1);
            default: return v + std::to_string(pick(0, 9));
        }
    }

    std::string term(int depth) {
        static constexpr std::array<const char*, 28> system = {"mx", "my", "vx", "vy", "ex", "ey", "fx", "fy", "bx", "by", "dx", "dy", "bk", "re",
                                                               "di", "ti", "ro", "mp", "ep", "nc", "ri", "fm", "dl", "kd", "kr", "kb", "kn", "vs"};
        static constexpr std::array<const char*, 8> constants = {"ms", "bd", "mv", "hw", "vw", "gs", "pi", "mr"};
        static constexpr std::array<const char*, 11> unary = {"+", "-", "~", "!", "$", "s", "c", "_", ".", "'", "`"};
        // Above depth 4 unary operators and groups are left out. A variable can still take a term
        // as its subscript, with a chance of 1/4 * 1/6 = 1/24, so recursion there dies out by
        // chance and not by a fixed limit.
        const int choice = depth > 4 ? pick(0, 3) : pick(0, 6);
        switch (choice) {
            // One literal in four is drawn from 0 to 70000, which goes beyond the 32767 an int16_t
            // can hold.
            case 0: return std::to_string(pick(0, 3) == 0 ? pick(0, 70000) : pick(0, 30));
            case 1: return one_of(system);
            case 2: return one_of(constants);
            case 3: return variable(depth);
            case 4: return std::string(one_of(unary)) + term(depth + 1);
            default: return group(depth + 1);
        }
    }

    std::string group(int depth) {
        static constexpr std::array<const char*, 20> binary = {"+", "-", "*", "/", ",", "#", "%%", "%", "\"", "\\",
                                                               "==", "<=", ">=", "!=", "<", ">", "&", "|", "^", "@"};
        std::string g = "(" + term(depth);
        // Up to three operators, so a group has one to four terms.
        const int n = pick(0, 3);
        for (int i = 0; i < n; ++i) g += std::string(one_of(binary)) + term(depth);
        return g + ")";
    }

    std::string statement(int depth) {
        static constexpr std::array<const char*, 7> forms = {"=", "+=", "-=", "+<", "<", "-<", "\"<"};
        static constexpr std::array<const char*, 6> targets = {"di", "re", "bk", "mx", "ti", "kn"};
        // Above depth 3 only assignments and plain groups remain. Neither holds statements, so
        // selections cannot nest without end.
        switch (depth > 3 ? pick(0, 2) : pick(0, 9)) {
            case 0:
            case 1: {
                const std::string form = one_of(forms);
                const std::string target = pick(0, 1) == 0 ? variable(0) : std::string(one_of(targets));
                // The three forms with "=" are given a term to read; the others are written with
                // nothing after them.
                const bool reads = form == "=" || form == "+=" || form == "-=";
                return target + form + (reads ? term(0) : "");
            }
            case 2: return group(1);
            case 3:
            case 4:
            case 5: {
                std::string s = group(1) + "[";
                const int blocks = pick(1, 3);
                for (int b = 0; b < blocks; ++b) {
                    s += "{";
                    const int n = pick(0, 3);
                    for (int i = 0; i < n; ++i) s += statement(depth + 1);
                    // About one block in sixteen gets an "@" before its brace, so that a run can
                    // also end inside a selection.
                    if (pick(0, 15) == 0) s += "@";
                    s += "}";
                }
                return s + "]";
            }
            case 6: return "?" + term(0);
            case 7: {
                // Backslashes are doubled for C++: the fifth string reaches the loader as \xg1,
                // where g is no hex digit. The third has braces inside quotes, which must not be
                // taken for a block.
                static constexpr std::array<const char*, 6> strings = {"\"a\\sb\\n\"", "\"\\x41\\\\\"", "\"\\f{}\"", "\"q\\\"r\"", "\"\\xg1\"", "\"\\t\\r\""};
                return std::string(pick(0, 1) == 0 ? "?" : "f?") + one_of(strings);
            }
            case 8: return pick(0, 1) == 0 ? "??" + term(0) : "?@" + term(0) + "," + term(0) + (pick(0, 1) == 0 ? "," + term(0) : "");
            default: return pick(0, 20) == 0 ? ":" : "x" + std::to_string(pick(0, 9)) + "=" + group(1);
        }
    }

    void mutate(std::string& s) {
        static constexpr std::array<char, 12> bytes = {'(', ')', '[', ']', '{', '}', '@', '"', '\\', 'x', '0', '?'};
        // The position may equal the size. Inserting there appends; erasing and replacing have no
        // byte there and leave the text as it is.
        const size_t at = static_cast<size_t>(pick(0, static_cast<int>(s.size())));
        const char b = bytes[static_cast<size_t>(pick(0, static_cast<int>(bytes.size()) - 1))];
        switch (pick(0, 2)) {
            case 0: s.insert(at, 1, b); break;
            case 1: if (at < s.size()) s.erase(at, 1); break;
            default: if (at < s.size()) s[at] = b; break;
        }
    }

    std::mt19937 rng_;
};

TEST(DecodedForm, AgreesWithTheByteReaderOnRandomPrograms) {
    Runner runner;
    ProgramGenerator generator(20261221);
    int loaded = 0, decoded = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string source = generator.program();
        int was_decoded = 0;
        // Players alternate and every seventh program is built in. As 7 is odd, built-in programs
        // fall to both players: 0 to player 0, 7 to player 1, 14 to player 0. The source is part
        // of the name, so a failure shows the program that caused it.
        if (!readers_agree(runner, source, i & 1, i % 7 == 0, "random program " + std::to_string(i) + ": " + source, &was_decoded)) break;
        loaded += was_decoded >= 0 ? 1 : 0;
        decoded += was_decoded > 0 ? 1 : 0;
    }
    // The strict comparison also fails when no program loaded, since 0 is not greater than 0.
    EXPECT_GT(decoded, loaded * 9 / 10) << "nearly every random program that loads has a decoded form";
}

// The places where a decoded run is easiest to get wrong, each run by both readers.
TEST(DecodedForm, AgreesWithTheByteReaderWhereTheyAreEasiestToPart) {
    struct Case {
        const char* name;
        const char* source;
        bool decoded;   // whether the program has a decoded form
    };
    // Adjacent string literals join, so the term that is too deep is one long row of minus signs
    // ending in 5.
    const std::vector<Case> cases = {
        {"error in a group's first term sees the level's old value", "(5)(~(0-1))@", true},
        {"division by zero in a pair keeps the first operand", "x0=(7/x1)@", true},
        {"division by zero after a nested group", "(3+(4*2)/(x1))@", true},
        {"random inside random draws outside in", "x0=__(30000)x1=_(_100+1)@", true},
        {"random before a term too deep", "x0=_" "----------------------------------------------------------------------------------------------------"
                                           "----------------------------------------------------------------------------------------------------"
                                           "----------------------------------------------------------------------------------------------------"
                                           "----------------------------------------------------------------------------------------------------5@",
         true},
        {"subscript out of range, known and not", "x0=x21@", true},
        {"a subscript read at run time", "x5=3x(x5+10)=4y(x5-4)+=x(x5+10)@", true},
        {"a subscript of -1", "x(0-1)=1@", true},
        {"an assignment form missing after a subscript", "x(x1)@", true},
        {"the blocks of a selection and past them", "(ti%%3)[{x0=1}{x0=2}]x1=(nc%%4)x1<[{x2=1}{x2=2}{x2=3}]x3=x1@", true},
        {"a selection on 2, -1, 0 and 1 in turn", "x0=(nc%%4-1)(x0)[{x1=1}{x1=2}]x2=x0@", true},
        {"a selection's bad element after the chosen block", "(0)[{x0=1}x]@", true},
        {"a selection's bad element when no block is chosen", "(5)[{x0=1}x]@", true},
        {"no brace after the bracket", "(0)[x]@", true},
        {"the running value of every level", "(1)[{(2)[{(3)x0<}{x1<}]x2<}]x3<(9)@", true},
        {"a top-level brace ends the run", "x0=1}x0=2@", true},
        {"the end without @", "x0=(1+2)", true},
        {"the end inside a group", "x0=(1+", true},
        {"not a binary operator", "x0=(1=2)@", true},
        {"a constant cannot be assigned", "ms=1@", true},
        {"output of values, strings and markers", "?mx?\"a\\sb\\n\"f?\"e\\x41\"??3?@100,50?@bx,by,2@", true},
        {"a bad hex escape after output", "?\"ab\"?\"\\xz1\"@", true},
        {"a marker index out of range", "??20@", true},
        {"the dump inside a block", "x0=4(0)[{(6):}]@", true},
        {"a quote escaped for the loader, closed for the run", "(0)[{?\"\\\\\"}\"}]x0=1@", false},
    };
    Runner runner;
    for (const Case& c : cases) {
        for (int player = 0; player < 2; ++player) {
            int decoded = 0;
            // The result is not used: a disagreement is already recorded, and the remaining cases
            // still run.
            readers_agree(runner, c.source, player, false, c.name, &decoded);
            // A case that does not load gives -1 and so fails here whichever value it expects.
            EXPECT_EQ(decoded, c.decoded ? 1 : 0) << c.name;
        }
    }
}

// Every binary operator in every shape the decoder gives it (each has its own handler), and
// every unary operator on a simple operand and on a group: x1 is 1, -1, 0 and 1 in the four
// ticks, so the operators that divide or take a root meet their error in one of them.
TEST(DecodedForm, AgreesOnEveryOperatorInEveryShape) {
    // The same operators as in ProgramGenerator::group; a new one has to be added to both lists to
    // be tested both ways.
    static constexpr std::array<const char*, 20> binary = {"+", "-", "*", "/", ",", "#", "%%", "%", "\"", "\\",
                                                           "==", "<=", ">=", "!=", "<", ">", "&", "|", "^", "@"};
    // The operator goes between the two halves: with "+" the first shape becomes x2=(x0+x1).
    struct Shape {
        const char* name;
        const char* before;   // the program around the operator
        const char* after;
    };
    static constexpr std::array<Shape, 10> shapes = {{
        {"two simple terms assigned to a user variable", "x2=(x0", "x1)"},
        {"two simple terms assigned to a system variable", "di=(x0", "x1)"},
        {"two simple terms as a group statement", "(x0", "x1)x3<"},
        {"two simple terms as the first term of a group", "x3=((x0", "x1)+1)"},
        {"two simple terms before a selection", "(x0", "x1)[{x4=1}{x4=2}{x4=3}]"},
        {"the last operator with a simple right operand", "x3=(x0+1", "x1)"},
        {"an operator with a simple right operand", "x3=(x0+1", "x1+2)"},
        {"the last operator with a group on the right", "x3=(x0", "(x1))"},
        {"an operator with a group on the right", "x3=(x0", "(x1)+2)"},
        {"the last operator before a selection", "(x0+1", "(x1))[{x4=1}{x4=2}]"},
    }};
    Runner runner;
    const std::string setup = "x1=(nc%%3-1)x0=(mx-bx)";
    for (const char* op : binary) {
        for (const Shape& shape : shapes) {
            // For "+" and the first shape this is x1=(nc%%3-1)x0=(mx-bx)x2=(x0+x1)x5=x3@. The
            // closing assignment gives the run something to do after the shape, so a reader that
            // resumes at the wrong place can be told apart.
            const std::string source = setup + shape.before + op + shape.after + "x5=x3@";
            int decoded = 0;
            readers_agree(runner, source, 0, false, std::string(shape.name) + ": " + source, &decoded);
            EXPECT_EQ(decoded, 1) << source;
        }
    }
    for (const char* op : {"+", "-", "~", "!", "$", "s", "c", "_", ".", "'", "`"}) {
        // For "-" the bodies are x5=-x1, x5=(-x1+1) and x5=-(x1*3): the operator on a simple
        // operand alone, at the head of a group, and on a group.
        for (const std::string& body : {std::string("x5=") + op + "x1", std::string("x5=(") + op + "x1+1)", std::string("x5=") + op + "(x1*3)"}) {
            // No pointer is passed for the decoded flag, so this loop checks agreement and not
            // whether a decoded form exists.
            readers_agree(runner, setup + body + "@", 1, false, setup + body + "@");
        }
    }
}

// A built-in program's error ends as an internal fault, with the loaded text round the error.
TEST(DecodedForm, AgreesOnTheErrorsOfBuiltInPrograms) {
    Runner runner;
    // The loaded text round the error goes to the process's standard output, so it is report_out
    // in Ending that compares it here.
    for (const char* source : {"x0=(1/0)@", "x0=1(0)[{x1=2x}]@", "?\"abc\"x0=x30@"}) readers_agree(runner, source, 1, true, source);
}

}  // namespace
