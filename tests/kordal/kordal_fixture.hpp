// A fresh context per test, programs written to files in a private directory (so that errors
// can be located in their source), and the programs' output collected.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "kordal/interpreter.hpp"
#include "kordal/loader.hpp"
#include "kordal/messages.hpp"
#include "kordal/names.hpp"
#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kordal_test {

// What the output statements wrote, by stream.
struct Collected {
    std::string out, err;
};
inline Collected& collected() {
    static Collected c;
    return c;
}
inline void collect(k2::Context&, k2::HostStream stream, std::string_view bytes) {
    (stream == k2::HostStream::output ? collected().out : collected().err) += bytes;
}

// How a call ended when it threw a ProgramExit.
struct Ending {
    int code = -1;
    std::optional<k2::KordalMessage> message;
    uint32_t position = 0;
    std::string stderr_text;
    std::string stdout_text;
};

class KordalTest : public testing::Test {
protected:
    void SetUp() override {
        ctx_ = std::make_unique<k2::Context>();
        ctx_->programs.output = collect;
        k2::build_distance_tables(ctx_->physics.distance);
        collected() = {};
    }

    k2::Context& ctx() { return *ctx_; }

    std::string write_file(const std::string& source, const std::string& name = "bot.kdl") {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << source;
        return path;
    }

    // Loads a source as player `player`'s program file.
    void load(const std::string& source, int player = 1) { k2::load_program(ctx(), player, write_file(source)); }

    // Loads and runs once; the program's user variables are then in user().
    void run(const std::string& source, int player = 1) {
        load(source, player);
        k2::run_program(ctx(), player, k2::program_keys(ctx()));
    }

    int16_t x(int i, int player = 1) { return ctx().programs.slot[static_cast<size_t>(player)].user[static_cast<size_t>(i)]; }
    int16_t sys(k2::SystemVariable v) { return ctx().programs.system[v]; }

    // Runs `action`, which must end the process, and reports how.
    template <typename F>
    Ending ending_of(F action) {
        Ending e;
        ctx().programs.run.last_error.reset();
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        try {
            action();
            ADD_FAILURE() << "the call returned";
        } catch (const k2::ProgramExit& exit) {
            e.code = exit.code;
        }
        e.stdout_text = testing::internal::GetCapturedStdout();
        e.stderr_text = testing::internal::GetCapturedStderr();
        e.message = ctx().programs.run.last_error;
        e.position = ctx().programs.run.position;
        return e;
    }

    // Loads and runs a source that must fail with a language error.
    Ending failure_of(const std::string& source, int player = 1) {
        return ending_of([&] { run(source, player); });
    }

    std::unique_ptr<k2::Context> ctx_;
    k2test::ScratchDir scratch_;
    std::filesystem::path dir_ = scratch_.path();
};

inline std::string message_utf8(k2::KordalMessage m) { return std::string(k2::message_text(m)); }

}  // namespace kordal_test
