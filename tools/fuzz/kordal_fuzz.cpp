// libFuzzer target: loads an arbitrary program text and runs it a few ticks against a fixed
// match state, once with the byte reader and once with the decoded form, which must leave the
// same variables, output and ending. It must never crash or trip a sanitizer, a run that completes must allocate
// nothing, and every ending must be one of the language's own: a kordal error (exit code 1,
// or 2 for a built-in program), the ":" dump (1), or a program too large to load (2).
//
// The first input byte chooses the side (bit 0) and a built-in load of the scrambled text
// (bit 1); the rest is the program's source.
#include <sanitizer/allocator_interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "datafile/scramble.hpp"
#include "kordal/interpreter.hpp"
#include "kordal/loader.hpp"
#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"

namespace {

bool counting = false;
long allocations = 0;

void on_malloc(const volatile void*, size_t) {
    if (counting) ++allocations;
}
void on_free(const volatile void*) {}

// The program file lies in a directory of its own in memory: the DOS file layer lists every
// directory on the way to match names, so a short way keeps loading fast.
std::string program_path() {
    static const std::string path = [] {
        std::string dir = "/dev/shm/k2fuzz_" + std::to_string(::getpid());
        if (::access("/dev/shm", W_OK) != 0) dir = "/tmp/k2fuzz_" + std::to_string(::getpid());
        ::mkdir(dir.c_str(), 0700);
        return dir + "/bot.kdl";
    }();
    return path;
}

void fixed_match(k2::Context& ctx) {
    ctx.physics.bodies[0] = {400, -120, -35, 12, 0, 0};
    ctx.physics.bodies[1] = {-400, 80, 20, -9, 0, 0};
    ctx.physics.bodies[k2::kBall] = {150, 300, 600, -700, 0, 0};
    ctx.match.clock = 3210;
    ctx.match.tick = 137;
    ctx.match.round_number = 4;
    ctx.match.score = {3, 5};
    ctx.machine.key_state[0x2A >> 3] |= 1 << (0x2A & 7);  // X held
    ctx.programs.previous_controls = {{{2, 1, 0}, {7, 0, 1}}};
    k2::seed_random(ctx.random, 7);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "kordal_fuzz: %s\n", what);
    __builtin_trap();
}

// What a run leaves that anything can read, after every tick, and how the input ended.
struct Trace {
    std::vector<int16_t> words;
    std::string output;
    int code = 0;
    int message = -1;
    uint32_t position = 0;
    int nest_level = 0;

    bool operator==(const Trace&) const = default;
};

std::string* g_output = nullptr;
// The collection's own allocations are the test's, not the run's.
void collect(k2::Context&, k2::HostStream stream, std::string_view bytes) {
    if (g_output == nullptr) return;
    const bool was_counting = counting;
    counting = false;
    *g_output += stream == k2::HostStream::output ? 'o' : 'e';
    *g_output += bytes;
    counting = was_counting;
}

void record(const k2::Context& ctx, int player, Trace& trace) {
    const k2::ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(player)];
    trace.words.insert(trace.words.end(), slot.user.begin(), slot.user.end());
    trace.words.insert(trace.words.end(), slot.internal.begin(), slot.internal.end());
    trace.words.insert(trace.words.end(), ctx.programs.system.begin(), ctx.programs.system.end());
    trace.words.insert(trace.words.end(), ctx.programs.constants.begin(), ctx.programs.constants.end());
    const k2::PlayerControls& c = ctx.physics.controls[static_cast<size_t>(player)];
    trace.words.insert(trace.words.end(), {c.direction, static_cast<int16_t>(c.repulsion), static_cast<int16_t>(c.brake)});
    trace.words.push_back(static_cast<int16_t>(ctx.random.state));
}

// Loads and runs the input with one reader, checking what every input must keep.
Trace play(k2::Context& ctx, k2::ProgramReader reader, const uint8_t* data, size_t size) {
    ctx.programs = {};
    ctx.programs.output = collect;
    ctx.programs.reader = reader;
    ctx.players = {};
    fixed_match(ctx);
    Trace trace;
    g_output = &trace.output;

    const int player = data[0] & 1;
    const bool builtin = (data[0] & 2) != 0;
    const std::span<const uint8_t> source(data + 1, size - 1);
    try {
        if (builtin) {
            const std::string stored = k2::scramble_text(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
            k2::load_program(ctx, player, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()));
        } else {
            std::FILE* file = std::fopen(program_path().c_str(), "wb");
            if (file == nullptr) fail("cannot write the program file");
            std::fwrite(source.data(), 1, source.size(), file);
            std::fclose(file);
            k2::load_program(ctx, player, program_path());
        }
        if (static_cast<int>(ctx.programs.slot[static_cast<size_t>(player)].text.size()) != k2::measure_program(source)) {
            fail("the loaded text is not the measured size");
        }
        // The other side is a human at the keyboard; the program runs once per tick.
        ctx.players[static_cast<size_t>(1 - player)].is_human = true;
        for (int tick = 0; tick < 3; ++tick) {
            ctx.physics.bodies[k2::kBall].x = static_cast<int16_t>(150 - 400 * tick);
            allocations = 0;
            counting = true;
            k2::step_players(ctx);
            counting = false;
            if (allocations != 0) fail("a run allocated");
            record(ctx, player, trace);
        }
    } catch (const k2::ProgramExit& ending) {
        counting = false;
        const bool language_error = ctx.programs.run.last_error.has_value();
        const bool too_large = k2::measure_program(source) < 0;
        if (ending.code == 1) {
            // A kordal error of a program file, or the ":" dump.
            if (builtin && language_error) fail("a built-in program's error ended with code 1");
        } else if (ending.code == 2) {
            if (!(too_large || (builtin && language_error))) fail("an unexpected fatal ending");
        } else {
            fail("an unexpected exit code");
        }
        trace.code = ending.code;
        trace.message = language_error ? static_cast<int>(*ctx.programs.run.last_error) : -1;
        trace.position = ctx.programs.run.position;
        trace.nest_level = ctx.programs.run.nest_level;
        record(ctx, player, trace);
    }
    g_output = nullptr;
    return trace;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    return 0;
}

// Every input runs through the byte reader and through the decoded form: the two must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static auto ctx = [] {
        auto c = std::make_unique<k2::Context>();
        k2::build_distance_tables(c->physics.distance);
        return c;
    }();
    const Trace bytes = play(*ctx, k2::ProgramReader::bytes, data, size);
    const Trace decoded = play(*ctx, k2::ProgramReader::decoded, data, size);
    if (!(bytes == decoded)) fail("the decoded form and the byte reader disagree");
    return 0;
}
