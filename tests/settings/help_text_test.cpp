// The help screens: a help section's lines up to its "$" line, and a damaged section.
#include <gtest/gtest.h>

#include "settings/command_line.hpp"
#include "tests/shell/test_support.hpp"

namespace {

// Puts a finished section in front of the text, so a reader starting at byte 0 would stop at the
// wrong "$". The returned stream is open and the caller must close it.
std::FILE* section_of(const k2test::ScratchDir& dir, const std::string& text) {
    k2test::write_file(dir / "section", "previous section\n$\n" + text);
    std::FILE* f = std::fopen((dir / "section").c_str(), "rb");
    // 16 letters and a line end make 17 bytes, "$" and its line end 2 more: 19. A change to the
    // prefix must change this number too.
    std::fseek(f, 19, SEEK_SET);  // where the section's content starts
    return f;
}

TEST(HelpText, CopiesTheLinesUpToTheDollarLineAndEndsWithCodeZero) {
    k2test::ScratchDir dir;
    k2::Context ctx;
    // The CR of the first line is dropped on output, and "$end" shows that a line beginning with
    // "$" ends the section.
    std::FILE* f = section_of(dir, "usage: korvel2\r\n  -f+  fast\n\n$end\nnot shown\n");
    testing::internal::CaptureStdout();
    k2::ProgramExit ending = k2test::ending_of([&] { k2::copy_help_text(ctx, f); });
    std::fclose(f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: korvel2\n  -f+  fast\n\n");
    EXPECT_EQ(ending.code, 0);
    EXPECT_EQ(ending.path, k2::ExitPath::quick);
    EXPECT_EQ(ctx.machine.console.row, 3);  // three lines, each ended by CR LF
}

TEST(HelpText, ASectionWithoutItsDollarLineIsDamaged) {
    k2test::ScratchDir dir;
    k2::Context ctx;
    std::FILE* f = section_of(dir, "usage: korvel2\nno end");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    k2::ProgramExit ending = k2test::ending_of([&] { k2::copy_help_text(ctx, f); });
    std::fclose(f);
    // The last line has no line end in the file but gets one on output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: korvel2\nno end\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("*** <KORVEL2.dat> が異常です。(help_message) *** \n"),
              std::string::npos);
    EXPECT_EQ(ending.code, 2);
}

}  // namespace
