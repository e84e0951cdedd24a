// The standard streams show on the console of the open platform, as MS-DOS showed them on the
// screen, and still reach the host's own streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kordal/interpreter.hpp"
#include "kordal/loader.hpp"
#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "platform/host/backend.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/console.hpp"
#include "shell/context.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

// Rows 0..n-1 of the text dump, one string each.
std::vector<std::string> dump_rows(const k2::Context& ctx, int n) {
    const std::string dump = k2::text_dump(ctx.machine);
    std::vector<std::string> rows;
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t end = dump.find('\n', start);
        rows.push_back(dump.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

std::unique_ptr<k2::Context> opened() {
    auto ctx = std::make_unique<k2::Context>();
    k2::open_platform(ctx->machine);  // headless: the tests run with KORVEL2_VIDEO=none
    ctx->machine.console.function_key_row_shown = false;
    return ctx;
}

TEST(StreamEcho, BothStreamsReachTheConsoleAndTheHost) {
    struct Case { k2::HostStream stream; std::string bytes; std::vector<std::string> rows; std::string host; };
    const std::string kanji = k2::utf8_to_sjis("日本");
    const Case cases[] = {
        // LF goes to the console as CR LF: the next line starts at the left.
        {k2::HostStream::output, "\navailable memory 100 / 200 \n", {"", "available memory 100 / 200", ""}, "\navailable memory 100 / 200 \n"},
        {k2::HostStream::error, "ab\ncd", {"ab", "cd", ""}, "ab\ncd"},
        // Shift-JIS takes two cells a character on the console, and is converted for the host.
        {k2::HostStream::output, kanji + "x\n", {"日本x", "", ""}, "日本x\n"},
    };
    for (const Case& c : cases) {
        auto ctx = opened();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        k2::host_write(c.stream, c.bytes);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(dump_rows(*ctx, 3), c.rows) << c.bytes;
        EXPECT_EQ(c.stream == k2::HostStream::output ? out : err, c.host) << c.bytes;
        EXPECT_EQ(c.stream == k2::HostStream::output ? err : out, "") << c.bytes;
        k2::close_platform(ctx->machine);
    }
}

TEST(StreamEcho, OnlyTheOpenPlatformsConsoleEchoes) {
    testing::internal::CaptureStderr();
    auto first = opened();
    k2::close_platform(first->machine);
    k2::host_write(k2::HostStream::error, "after close\n");
    EXPECT_EQ(dump_rows(*first, 1)[0], "");

    // A later platform takes the streams; the earlier one closing does not take them away.
    auto earlier = opened();
    auto later = opened();
    k2::close_platform(earlier->machine);
    k2::host_write(k2::HostStream::error, "later\n");
    EXPECT_EQ(dump_rows(*earlier, 1)[0], "");
    EXPECT_EQ(dump_rows(*later, 1)[0], "later");

    // A context that goes without closing its platform leaves nothing behind (the sanitizer
    // would report a write into it).
    later.reset();
    k2::host_write(k2::HostStream::error, "gone\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after close\nlater\ngone\n");
}

TEST(StreamEcho, AProgramsOutputShowsOnceWithItsLineEnds) {
    const k2test::ScratchDir scratch;
    const std::filesystem::path dir = scratch.path();
    const std::string path = (dir / "talker.kdl").string();
    std::ofstream(path, std::ios::binary) << "?\"hi\\nthere\"f?\"\\nwarn\"@";
    auto ctx = opened();
    k2::build_distance_tables(ctx->physics.distance);
    k2::load_program(*ctx, 1, path);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    k2::run_program(*ctx, 1, k2::program_keys(*ctx));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hi\nthere");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nwarn");
    EXPECT_EQ(dump_rows(*ctx, 4), (std::vector<std::string>{"hi", "there", "warn", ""}));
    k2::close_platform(ctx->machine);
}

TEST(StreamEcho, TerminalsGetTheTextWithoutTheConsolesEscapes) {
    struct Case { std::string bytes, text; };
    const std::string kanji = k2::utf8_to_sjis("漢字");
    const Case cases[] = {
        {"\x1b[3;1Hhi", "hi"},                        // a program's \\f
        {"a\x1b[>5hb\x1b[0mc\x1b[2J", "abc"},
        {"\x1b=!!x\x1b*y", "xy"},                       // ESC = row column, ESC *
        {kanji + "\x1b[7m" + kanji, kanji + kanji},     // Shift-JIS pairs around a sequence stay whole
        {"tail\x1b[12", "tail"},                        // cut off at the end
        {"\x1b[" + std::string(40, '1') + "Zok", std::string(9, '1') + "Zok"},  // a runaway ends after 33 bytes, as on the console
    };
    for (const Case& c : cases) EXPECT_EQ(k2::strip_console_escapes(c.bytes), c.text) << c.bytes;
}

}  // namespace
