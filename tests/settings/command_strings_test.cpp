// The settings' command strings: split into commands, run in order through the host shell.
#include <gtest/gtest.h>

#include <optional>

#include "settings/command_strings.hpp"
#include "settings/settings_context.hpp"
#include "tests/shell/test_support.hpp"

namespace {

using k2test::read_file;

// The texts are C++ literals, so "\\n" in a case is a backslash followed by the letter n, not a
// line end. PrintTo is what GoogleTest calls to show a failing parameter; the quotes make a text
// of blanks visible.
struct SplitCase {
    std::string text;
    std::vector<std::string> commands;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class SplitCommands : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommands, BackslashNEndsACommandAndABackslashQuotesTheNext) {
    EXPECT_EQ(k2::split_commands(GetParam().text), GetParam().commands) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCommands,
    testing::Values(SplitCase{"a\\nb\\\\c", {"a", "b\\c"}}, SplitCase{"one\\Ntwo\\nthree", {"one", "two", "three"}},
                    SplitCase{"echo \\$HOME\\q", {"echo $HOMEq"}}, SplitCase{"", {}}, SplitCase{" \t ", {}},
                    SplitCase{"a\\n  \\nb", {"a", "b"}}, SplitCase{"ends with \\", {"ends with \\"}}));

TEST(RunCommands, RunsEachCommandInOrderAndWaitsForIt) {
    k2test::ScratchDir dir;
    k2::SettingsContext ctx;
    std::string log = dir / "log";
    // The sleep holds back the first command, so "two" would reach the log first if the second did
    // not wait.
    k2::run_commands(ctx, "sleep 0.1; echo one >> " + log + "\\necho two >> " + log);
    EXPECT_EQ(read_file(log), "one\ntwo\n");
    k2::run_commands(ctx, std::nullopt);
    k2::run_commands(ctx, std::string("   "));
    EXPECT_EQ(read_file(log), "one\ntwo\n");
}

}  // namespace
