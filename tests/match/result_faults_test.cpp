// The result outputs under ordinary faults: a full disk, an I/O error, a write cut short, and
// many processes appending to one summary file and one k2replay.txt at once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "match/history.hpp"
#include "match/results.hpp"
#include "platform/dos/file_io.hpp"
#include "platform/dos/host_files.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tests/support/ending.hpp"
#include "tests/support/file_text.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using k2test::read_file;

// A scratch directory as the current directory, a decided match and a round of `ticks` slots.
class ResultFaults : public testing::Test {
protected:
    // Index 0 is the right player and index 1 the left, for names and goals alike, so goals {2, 1}
    // make the left 1 and the right 2.
    void SetUp() override {
        ctx_->files = k2::make_host_files("", dir_, "/usr/bin/korvel2");
        k2::allocate_history(*ctx_);
        name_players("Left", "Right");
        ctx_->match.goals = {2, 1};
        ctx_->match.round_number = 1;
        ctx_->match.round_result = k2::round_right_scored;
        ctx_->match.tick = 200;
        ctx_->settings.output_file = summary_path();
    }
    // Runs even when an ASSERT leaves a test early, so an armed fault can't reach the next test.
    void TearDown() override { k2::clear_io_faults(); }
    void name_players(const std::string& left, const std::string& right) {
        ctx_->players[1].player_name = left;
        ctx_->players[0].player_name = right;
    }
    std::string summary_path() const { return dir_ + "/results.txt"; }
    std::string log_path() const { return dir_ + "/k2replay.txt"; }
    std::unique_ptr<k2::Context> ctx_ = std::make_unique<k2::Context>();
    k2test::ScratchDir scratch_;
    // Initialised from scratch_, so it has to stay declared after it.
    const std::string dir_ = scratch_.path();
};

// Each output under a failing write: the program ends with exit code 2 naming the file and the
// reason, and the file keeps what it held.
TEST_F(ResultFaults, AFailedWriteIsFatalAndKeepsWhatWasWritten) {
    struct Case {
        const char* what;
        bool log;            // k2replay.txt, else the summary file
        int error;           // armed for the next write; 0: the file is /dev/full
        const char* reason;
    };
    const Case cases[] = {
        {"summary, full disk", false, ENOSPC, "No space left on device"},
        {"summary, I/O error", false, EIO, "Input/output error"},
        {"summary on /dev/full", false, 0, "No space left on device"},
        {"log, full disk", true, ENOSPC, "No space left on device"},
        {"log, I/O error", true, EIO, "Input/output error"},
        {"log on /dev/full", true, 0, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts without either file. The symlink of an earlier case must go too, since
        // create_symlink throws if the name exists; remove takes the link and not its target.
        fs::remove(summary_path());
        fs::remove(log_path());
        ctx_->settings.output_file = summary_path();
        const std::string path = c.log ? log_path() : summary_path();
        // The message is expected to name the log by its bare file name, but the summary by the
        // path set in output_file.
        std::string name = c.log ? "k2replay.txt" : summary_path();
        // The log's name is fixed, so it reaches the full device through a symlink, while the
        // summary is simply pointed at it.
        if (c.error == 0) {
            if (c.log)
                fs::create_symlink("/dev/full", log_path());
            else
                ctx_->settings.output_file = name = "/dev/full";
        } else {
            // One whole round or line first, which must stay.
            c.log ? k2::append_replay_log(*ctx_) : k2::write_summary(*ctx_);
        }
        // /dev/full is not read back: reading it gives zero bytes without end.
        const std::string before = c.error == 0 ? "" : read_file(path);
        // Armed only now, after the write that set up the file, so that the write under test is
        // the one that fails.
        if (c.error != 0) k2::arm_io_fault(k2::IoCall::write, 1, c.error);
        auto [ending, err] = k2test::ending_of([&] { c.log ? k2::append_replay_log(*ctx_) : k2::write_summary(*ctx_); });
        // Cleared before the next case, whose own first write has to succeed.
        k2::clear_io_faults();
        EXPECT_EQ(ending.code, 2);
        EXPECT_NE(err.find("<" + name + "> "), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        if (c.error != 0) {
            EXPECT_EQ(read_file(path), before);
        }
    }
}

// A block the disk takes only in part (the file may not grow past a limit) is taken back whole.
TEST_F(ResultFaults, ABlockCutShortIsTakenBack) {
    k2::append_replay_log(*ctx_);
    k2::write_summary(*ctx_);
    const std::string log = read_file(log_path());
    const std::string summary = read_file(summary_path());
    for (bool to_log : {true, false}) {
        SCOPED_TRACE(to_log ? "log" : "summary");
        // The limit and the ignored signal last for the life of a process, and a lowered hard
        // limit can't normally be raised again, so a child takes them on.
        const pid_t child = fork();
        if (child == 0) {
            // By default SIGXFSZ kills the process; ignored, a write at the limit fails with EFBIG
            // instead.
            std::signal(SIGXFSZ, SIG_IGN);
            // Leaves room for 20 more bytes: a file of 1000 bytes may grow to 1020, so a longer
            // block gets only its start in before the next write fails.
            const rlim_t limit = (to_log ? log.size() : summary.size()) + 20;
            rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
            try {
                to_log ? k2::append_replay_log(*ctx_) : k2::write_summary(*ctx_);
            } catch (const k2::ProgramExit& ending) {
                // _exit skips destructors and exit handlers, so the child neither removes the
                // scratch directory the parent still uses nor flushes inherited buffers.
                _exit(ending.code);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        // Both files are compared on each pass, which also shows that the second pass starts from
        // the sizes measured above.
        EXPECT_EQ(read_file(log_path()), log);
        EXPECT_EQ(read_file(summary_path()), summary);
    }
}

TEST_F(ResultFaults, ASummaryTheStandardOutputRefusesIsFatal) {
    // With no output file but output_result on, the summary goes to standard output.
    ctx_->settings.output_file.reset();
    ctx_->settings.output_result = true;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Text still buffered at the fork would be held by both processes and could come out twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], 2);
        // Code 9 tells a failed set-up apart from the expected code 2.
        if (!std::freopen("/dev/full", "w", stdout)) _exit(9);
        try {
            k2::write_summary(*ctx_);
        } catch (const k2::ProgramExit& ending) {
            std::fflush(stderr);
            _exit(ending.code);
        }
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or the read loop would never see the end
    // of the pipe.
    close(ends[1]);
    std::string err;
    char buffer[256];
    // Drained before waitpid, so the child can't block on a full pipe while the parent waits for
    // it.
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << err;
    EXPECT_NE(err.find("<standard output> "), std::string::npos) << err;
}

// Eight processes append rounds of about 150 kilobytes each to one k2replay.txt and summary lines
// to one result file, all at once: every round and every line stays whole and in one piece.
TEST_F(ResultFaults, EightProcessesSharingTheOutputsKeepEveryBlockWhole) {
    constexpr int kProcesses = 8, kRounds = 6, kLines = 60;
    ctx_->match.tick = 2200;
    ctx_->settings.format_str = "$PL $GL $PR $GR$n";
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            // Each process signs its blocks with its own number, such as Left3 and Right3, so a
            // mixture of two can be told.
            name_players("Left" + std::to_string(p), "Right" + std::to_string(p));
            try {
                // 60 passes, the first 6 of which write to both files: 48 rounds and 480 lines in
                // all.
                for (int i = 0; i < std::max(kRounds, kLines); ++i) {
                    if (i < kRounds) k2::append_replay_log(*ctx_);
                    if (i < kLines) k2::write_summary(*ctx_);
                }
            } catch (const k2::ProgramExit& ending) {
                _exit(ending.code);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The expected round of every process.
    std::map<std::string, std::string> rounds;
    // The children changed only their own copies of ctx_, so the parent takes on each pair of
    // names in turn to build the text that process must have written.
    for (int p = 0; p < kProcesses; ++p) {
        name_players("Left" + std::to_string(p), "Right" + std::to_string(p));
        rounds[ctx_->players[1].player_name] = k2::replay_log_text(*ctx_);
    }
    const std::string log = read_file(log_path());
    std::map<std::string, int> seen;
    size_t at = 0;
    const std::string end = "\r\n*** end of a round ***\r\n";
    // Cuts the log after each end marker; a torn block shows as a missing marker, an unknown name
    // or a text that differs.
    while (at < log.size()) {
        const size_t stop = log.find(end, at);
        ASSERT_NE(stop, std::string::npos) << "a round without its end at " << at;
        const std::string block = log.substr(at, stop + end.size() - at);
        std::istringstream heading(block.substr(2));
        std::string left;
        heading >> left;
        ASSERT_TRUE(rounds.count(left)) << block.substr(0, 200);
        EXPECT_EQ(block, rounds[left]) << "a mixed round of " << left;
        ++seen[left];
        at = stop + end.size();
    }
    // A name that never turned up is counted as 0 here and fails.
    for (const auto& [left, text] : rounds) EXPECT_EQ(seen[left], kRounds) << left;

    std::istringstream summary(read_file(summary_path()));
    std::map<std::string, int> lines;
    for (std::string line; std::getline(summary, line);) {
        std::istringstream words(line);
        std::string left, left_goals, right, right_goals;
        words >> left >> left_goals >> right >> right_goals;
        // Dropping the four letters of "Left" leaves the number, so Left3 must stand beside
        // Right3.
        EXPECT_EQ("Right" + left.substr(4), right) << line;
        // Names are padded to ten characters and goals to five, with the format's single blanks
        // between. getline takes the \n and leaves the \r.
        EXPECT_EQ(line, "     " + left + "     1     " + right + "     2\r") << line;
        ++lines[left];
    }
    // The loop below visits only names that were found, so a process without a single line is
    // caught here.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kProcesses));
    for (const auto& [left, count] : lines) EXPECT_EQ(count, kLines) << left;
}

}  // namespace
