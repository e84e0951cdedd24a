#include "tools/fuzz/inputs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/match_file.hpp"
#include "match/resimulation.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/key_script.hpp"
#include "platform/machine/timer.hpp"
#include "settings/command_line.hpp"
#include "settings/config.hpp"
#include "settings/score_file.hpp"
#include "shell/context.hpp"
#include "ui/match_table_lines.hpp"

namespace k2fuzz {
namespace {

// The program's directory of this process, made once: in memory where the host offers it.
const std::string& program_dir() {
    // The static initialiser runs on the first call only. Process 1234567 gets a name ending in
    // k2fz34567, and a directory that already exists under that name is reused.
    static const std::string dir = [] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string made = std::string(base) + "/k2fz" + std::to_string(::getpid() % 100000);
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) std::abort();
        return made;
    }();
    return dir;
}

// Opening with "wb" empties the previous input's file, so an input of size 0 leaves an empty file.
// Any failure aborts, because continuing could test stale or partial bytes.
void write_file(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
}

std::unique_ptr<k2::Context> context_in_program_dir() {
    auto ctx = std::make_unique<k2::Context>();
    const std::string& dir = program_dir();
    ctx->files = k2::make_host_files("B=" + dir, dir, dir + "/korvel2");
    return ctx;
}

// Runs the step; an ending must be a fatal or configuration error (code 2 or 1), or the
// ordinary end (0) where the input can ask for it.
template <typename Step>
void expect_no_other_ending(Step step, bool may_end = false) {
    try {
        step();
    } catch (const k2::ProgramExit& ending) {
        if (ending.code != 1 && ending.code != 2 && !(may_end && ending.code == 0)) std::abort();
    }
}

}  // namespace

void config_file(const uint8_t* data, size_t size) {
    auto ctx = context_in_program_dir();
    write_file(program_dir() + "/KORVEL2.cfg", data, size);
    expect_no_other_ending([&] { k2::read_config_file(*ctx); });
}

void command_line(const uint8_t* data, size_t size) {
    // Starting with one empty string keeps back() valid. Each NUL opens another argument, so a,
    // NUL, NUL, b gives "a", "" and "b", and empty input gives one empty argument.
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) arguments.emplace_back();
        else arguments.back() += static_cast<char>(data[i]);
    }
    auto ctx = context_in_program_dir();
    expect_no_other_ending([&] {
        k2::find_config_option(*ctx, arguments);
        k2::apply_command_line(*ctx, arguments);
    });
}

void match_table(const uint8_t* data, size_t size) {
    const std::string path = program_dir() + "/table.txt";
    write_file(path, data, size);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) std::abort();
    while (std::optional<std::string> line = k2::read_table_line(file)) {
        const k2::TableLine parsed = k2::parse_table_line(*line);
        // A match line names both players; the runner opens both.
        if (parsed.kind == k2::TableLineKind::match && (parsed.first.empty() || parsed.second.empty())) std::abort();
    }
    std::fclose(file);
}

void score_file(const uint8_t* data, size_t size) {
    auto ctx = context_in_program_dir();
    write_file(program_dir() + "/KORVEL2.scr", data, size);
    expect_no_other_ending([&] {
        // All three ranks are loaded before one is saved, and the last load reads that rank again
        // after the save. The size picks the rank: 4 bytes give rank 1.
        for (int rank = 0; rank < 3; ++rank) k2::load_best_list(*ctx, rank);
        k2::save_best_list(*ctx, size % 3);
        k2::load_best_list(*ctx, size % 3);
    });
}

void key_script(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto ctx = std::make_unique<k2::Context>();
    expect_no_other_ending([&] {
        std::shared_ptr<k2::KeyScript> script = k2::parse_key_script(text, "fuzz");
        if (script == nullptr) return;
        std::erase_if(script->steps, [](const k2::KeyScript::Step& step) {
            return step.op == k2::KeyScript::Op::snapshot || step.op == k2::KeyScript::Op::dump;
        });
        ctx->machine.script = script;
        k2::install_retrace_handler(ctx->machine);
        // The bound stops long scripts: one that waits for 1000 retraces is left after 400.
        for (int i = 0; i < 400 && !k2::key_script_done(ctx->machine); ++i) k2::wait_retrace(ctx->machine);
    }, true);  // "quit" ends the program
}

void match_file(const uint8_t* data, size_t size) {
    constexpr size_t kPlayedTicks = 20000;   // longer files are read, not played
    constexpr size_t kSteps = 100000;        // steps of the replay (ticks, round starts and ends)
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    k2::MatchRecord record;
    try {
        record = k2::read_match_file(text);
    } catch (const k2::MatchFileError&) {
        return;
    }
    const std::string written = k2::write_match_file(record);
    if (k2::write_match_file(k2::read_match_file(written)) != written) std::abort();
    size_t ticks = 0;
    for (const k2::RoundRecord& r : record.rounds) ticks += r.ticks.size();
    if (ticks > kPlayedTicks || record.rounds.size() > 50) return;
    expect_no_other_ending([&] {
        // As verify plays it: the stored rounds, and not one more. Each round ends within its
        // history, so the replay ends within the steps (a hang is a finding).
        k2::ResimOptions options;
        options.past_record = k2::PastRecord::stop;
        k2::Resimulation run(record, options);
        size_t steps = 0;
        while (run.step())
            if (++steps > kSteps + record.rounds.size() * 5000) std::abort();
    });
}

}  // namespace k2fuzz
