// The lab's commands as golden transcripts: each file of tests/tools/lab/golden holds commands
// ("$ korvel2_lab ARGS", run in a scratch directory with the examples, the folder's programs and
// an empty folder suite/ in it) each followed by what it prints on the standard output, then "[exit N]" when it ends
// with a code other than 0. "..." in a line stands for any text (a date, a path). A change to
// what a command prints shows here as the first line that differs; make the file again by
// running its commands in such a directory and taking their standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_game.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(KORVEL2_SOURCE_DIR) / "tests/tools/lab/golden";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string without_trailing_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A line with "..." matches any text in its place; trailing blanks do not count.
bool matches(std::string want, std::string have) {
    want = without_trailing_blanks(want);
    have = without_trailing_blanks(have);
    const size_t dots = want.find("...");
    if (dots == std::string::npos) return want == have;
    const std::string head = want.substr(0, dots), tail = want.substr(dots + 3);
    return have.size() >= head.size() + tail.size() && have.compare(0, head.size(), head) == 0 &&
           have.compare(have.size() - tail.size(), tail.size(), tail) == 0;
}

class LabTranscript : public ::testing::TestWithParam<const char*> {};

TEST_P(LabTranscript, PrintsAsKept) {
    std::ifstream in(kGolden / (std::string(GetParam()) + ".txt"));
    const std::vector<std::string> lines = lines_of(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_FALSE(lines.empty());
    k2test::ScratchDir dir;
    for (const char* name : {"chaser", "keeper", "striker"})
        fs::copy_file(fs::path(KORVEL2_SOURCE_DIR) / "examples" / (std::string(name) + ".kdl"), dir / (std::string(name) + ".kdl"));
    fs::create_directory(dir / "suite");   // an empty folder for kept matches
    for (const fs::directory_entry& e : fs::directory_iterator(kGolden))
        if (e.path().extension() == ".kdl") fs::copy_file(e.path(), dir / e.path().filename().string());
    for (size_t i = 0; i < lines.size();) {
        ASSERT_EQ(lines[i].rfind("$ korvel2_lab ", 0), 0u) << "line " << i + 1 << ": a command expected";
        const std::string command = lines[i].substr(14);
        std::vector<std::string> want;
        int code = 0;
        for (++i; i < lines.size() && lines[i].rfind("$ ", 0) != 0; ++i) {
            if (lines[i].rfind("[exit ", 0) == 0) code = std::stoi(lines[i].substr(6));
            else want.push_back(lines[i]);
        }
        const k2test::RunResult run = k2test::run_game({.arguments = words_of(command), .directory = dir.path(),
                                                        .program = std::string(KORVEL2_BUILD_DIR) + "/korvel2_lab"});
        EXPECT_EQ(run.code, code) << command << "\n" << run.err;
        const std::vector<std::string> have = lines_of(run.out);
        for (size_t k = 0; k < std::max(want.size(), have.size()); ++k) {
            const std::string w = k < want.size() ? want[k] : "(no more lines)";
            const std::string h = k < have.size() ? have[k] : "(no more lines)";
            if (!matches(w, h)) {
                ADD_FAILURE() << GetParam() << ".txt, " << command << ": line " << k + 1 << " is\n  " << h << "\nnot\n  " << w;
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, LabTranscript, ::testing::Values("play_show_verify", "fork_show", "test_suite", "check", "error_match"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
