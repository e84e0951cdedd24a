// The usage and key-help screens printed from KORVEL2.dat by the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ProgramRun {
    std::string out;
    int code = -1;
};

ProgramRun run_program(const std::string& arguments) {
    ProgramRun run;
    const std::string command = "KORVEL2_CHARSET=sjis " KORVEL2_BINARY " " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(HelpScreens, DashHPrintsTheUsageSectionAndEndsWithCodeZero) {
    const ProgramRun run = run_program("-h");
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("  list of available options"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("KORVEL2.doc"), std::string::npos);
    EXPECT_EQ(run.out.find('$'), std::string::npos) << "the closing line is not printed";
}

TEST(HelpScreens, QuestionMarkPrintsTheKeyHelpSection) {
    const ProgramRun run = run_program("'-?'");
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("        controle_by_cursor = on"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("list of available options"), std::string::npos);
}

}  // namespace
