/*
 * Checks how the best-player lists are laid out, ranked and kept in the score file. The plain
 * tests drive the line writer, the parser and the ranking on values alone. The fixture tests work
 * in a program directory of their own: a save takes its list from the first ten slots of
 * ctx->records.best, a load overwrites them, and the tests compare both the slots and the bytes on
 * disk. The last two make a save fail and check that the old file survives.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/file_io.hpp"
#include "platform/dos/host_files.hpp"
#include "settings/score_file.hpp"
#include "tests/ui/campaign_fixture.hpp"

namespace {

using k2::BestRecord;

// Saves write this as the first line, and a load that finds no usable file writes it alone.
// Leading blanks and letter case in an existing header are tolerated, another version number is
// not.
constexpr const char* kHeader = "Score file for KORVEL II version 1.14e";

// Rounds a share to the two decimals that a record line holds. Shares that went through the file
// must be compared in this form: 2.131579 is written as 2.13, so the floats themselves differ.
std::string share_text(float share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(share));
    return text;
}

BestRecord record(int16_t stage, int16_t goals, float share, std::string name = "Someone",
                  std::string date = "95/04/05") {
    BestRecord r;
    r.stage = stage;
    r.goal_difference = goals;
    r.timeout_share = share;
    r.name = std::move(name);
    r.date = std::move(date);
    return r;
}

// A list of ten distinct records, best first, named A0 .. A9.
std::vector<BestRecord> sample_list() {
    std::vector<BestRecord> list;
    // A0 gets stage 10 and goals 20, A9 stage 1 and goals 11. The list is thus already in ranking
    // order, and tests can compare slots by index without sorting.
    for (int i = 0; i < 10; ++i)
        list.push_back(record(static_cast<int16_t>(10 - i), static_cast<int16_t>(20 - i), 1.25f, "A" + std::to_string(i)));
    return list;
}

struct ScoreFileTest : testing::Test {
    k2test::ProgramDir dir;
    std::unique_ptr<k2::Context> ctx = k2test::context_in(dir);

    void put_list(const std::vector<BestRecord>& list) {
        for (size_t i = 0; i < list.size(); ++i) ctx->records.best[i] = list[i];
    }
    std::string score() const { return dir.read("KORVEL2.scr"); }
};

TEST(ScoreRecords, RecordLinesAreLaidOutAndReadBackByColumns) {
    struct Case {
        BestRecord record;
        const char* line;
    };
    // The columns are stage 2, goal difference 3, share 6, name 10 and date 8, parted by single
    // blanks: 33 characters in all. Values stand at the right of their columns, so Player gets
    // four blanks of padding and an empty name leaves ten.
    const Case cases[] = {
        {record(3, -2, 12.5f, "Player", "95/04/05"), " 3  -2  12.50     Player 95/04/05"},
        {record(11, 123, 0.0f, "All won", "26/12/20"), "11 123   0.00    All won 26/12/20"},
        {record(1, -9, 2.131579f, "Nobody", "--/--/--"), " 1  -9   2.13     Nobody --/--/--"},
        {record(10, 0, 100.0f, "TenLetters", "01/01/01"), "10   0 100.00 TenLetters 01/01/01"},
        {record(2, 5, 3.0f, "", "99/12/31"), " 2   5   3.00            99/12/31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(k2::record_line(c.record), c.line);
        const auto parsed = k2::parse_record_line(c.line);
        ASSERT_TRUE(parsed);
        const BestRecord& back = *parsed;
        EXPECT_EQ(back.stage, c.record.stage);
        EXPECT_EQ(back.goal_difference, c.record.goal_difference);
        EXPECT_EQ(share_text(back.timeout_share), share_text(c.record.timeout_share));
        EXPECT_EQ(back.name, c.record.name);
        EXPECT_EQ(back.date, c.record.date);
    }
    // A name longer than its ten columns is cut; blanks round a name read back are dropped.
    EXPECT_EQ(k2::record_line(record(4, 1, 1.0f, "ElevenChars")), " 4   1   1.00 ElevenChar 95/04/05");
    // The name's ten columns hold two blanks, the name and two more; only the outer blanks go, the
    // two inside the name stay.
    EXPECT_EQ(k2::parse_record_line(" 4   1   1.00   two  w   95/04/05")->name, "two  w");
    // A line cut short after its numbers leaves the name and date empty rather than reading past it.
    const auto cut = k2::parse_record_line(" 7   3   1.00");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->stage, 7);
    EXPECT_EQ(cut->name, "");
}

TEST(ScoreRecords, LinesWithValuesNoCampaignLeavesAreDamaged) {
    struct Case {
        const char* line;
        bool valid;
    };
    // The first two rows sit on the accepted edges: stages 1 and 11, shares 0.00 and 100.00. Stage
    // 0, stage 12 and share 100.01 lie just outside. A nan compares false with every number, so a
    // sort could not place it.
    const Case cases[] = {
        {" 1 -99   0.00     Nobody --/--/--", true},
        {"11 999 100.00     Nobody --/--/--", true},
        {" 0   1   1.00     Nobody --/--/--", false},                 // stage below 1
        {"999  1   1.00     Nobody --/--/--", false},                 // stage 999
        {"12   1   1.00     Nobody --/--/--", false},                 // stage above all won
        {" 3 99999 1.00     Nobody --/--/--", false},                 // goal difference beyond 16 bits
        {" 3 -40000 1.00    Nobody --/--/--", false},
        {" 3   1    nan     Nobody --/--/--", false},                 // a share that breaks the ordering
        {" 3   1    inf     Nobody --/--/--", false},
        {" 3   1 -1.00      Nobody --/--/--", false},                 // a share outside 0..100
        {" 3   1 100.01     Nobody --/--/--", false},
        {"ab  cd  ef.gh     Nobody --/--/--", false},                 // no numbers
        {" 7  3", false},                                            // cut before the share
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(k2::parse_record_line(c.line).has_value(), c.valid);
    }
}

TEST(ScoreRecords, RankingOrdersStageThenGoalsThenTheSmallerShare) {
    struct Case {
        BestRecord higher, lower;
        const char* why;
    };
    const Case cases[] = {
        {record(11, -50, 90.0f), record(10, 99, 0.0f), "all ten won beats stage 10 whatever the goals"},
        {record(5, -3, 9.0f), record(4, 30, 0.0f), "the stage comes first"},
        {record(3, 4, 9.0f), record(3, 3, 0.0f), "then the goal difference"},
        {record(3, 4, 1.5f), record(3, 4, 2.0f), "then the smaller time-out share"},
        {record(1, -1, 0.0f), record(1, -2, 0.0f), "negative differences too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(k2::ranks_higher(c.higher, c.lower));
        EXPECT_FALSE(k2::ranks_higher(c.lower, c.higher));
        std::vector<BestRecord> list{c.lower, c.higher};
        k2::sort_best_list(list);
        EXPECT_EQ(list[0].stage, c.higher.stage);
        EXPECT_EQ(list[0].goal_difference, c.higher.goal_difference);
        EXPECT_EQ(list[0].timeout_share, c.higher.timeout_share);
    }
    const BestRecord same = record(3, 4, 1.5f);
    // Equal records must not outrank each other: a standard sort needs a strict comparison, and
    // one that answers true for equals breaks it.
    EXPECT_FALSE(k2::ranks_higher(same, same));
}

TEST_F(ScoreFileTest, WithoutAFileEachRankGetsItsDefaultListAndTheFileItsHeader) {
    struct Case {
        int rank;
        std::vector<int> stages;  // sorted, best first
    };
    const Case cases[] = {
        {0, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {1, {5, 5, 4, 4, 3, 3, 2, 2, 1, 1}},
        {2, {4, 3, 3, 3, 2, 2, 2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        std::filesystem::remove(dir / "KORVEL2.scr");
        k2::load_best_list(*ctx, c.rank);
        // Sorting first keeps the test independent of the order in which the load leaves the
        // defaults.
        k2::sort_best_list(std::span(ctx->records.best).first(10));
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(ctx->records.best[i].stage, c.stages[i]) << i;
            EXPECT_EQ(ctx->records.best[i].name, "Nobody");
            EXPECT_EQ(ctx->records.best[i].date, "--/--/--");
            EXPECT_FALSE(ctx->records.best[i].is_new);
        }
        EXPECT_EQ(score(), std::string(kHeader) + "\r\n");
    }
    // The easy list in full: goal differences and shares as shown.
    k2::load_best_list(*ctx, 0);
    // The last round above left a file with only its header, so this load also shows that a
    // missing section gives the defaults.
    k2::sort_best_list(std::span(ctx->records.best).first(10));
    const std::vector<std::pair<int, std::string>> easy = {
        {9, "4.43"}, {7, "0.84"}, {5, "1.24"}, {3, "3.39"}, {1, "0.57"},
        {-1, "2.95"}, {-3, "2.67"}, {-5, "0.36"}, {-7, "2.04"}, {-9, "2.13"}};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(ctx->records.best[i].goal_difference, easy[i].first) << i;
        EXPECT_EQ(share_text(ctx->records.best[i].timeout_share), easy[i].second) << i;
    }
}

// Making or replacing the score file changes the program's directory: its kept list goes.
TEST_F(ScoreFileTest, WritingTheFileDropsTheProgramDirectorysKeptList) {
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and the braced list could not be deduced.
    for (auto write : {+[](k2::Context& c) { k2::load_best_list(c, 0); }, +[](k2::Context& c) { k2::save_best_list(c, 0); }}) {
        std::filesystem::remove(dir / "KORVEL2.scr");
        k2::program_dir_file(ctx->files, "NO_SUCH_LONG_NAME.TXT");  // lists the directory, keeps it
        const long reads = ctx->files.listings.reads;
        write(*ctx);
        k2::program_dir_file(ctx->files, "NO_SUCH_LONG_NAME.TXT");
        // A list that was still kept would answer the second look-up without a read and leave the
        // count unchanged.
        EXPECT_EQ(ctx->files.listings.reads, reads + 1);
    }
}

TEST_F(ScoreFileTest, AFileOfAnotherVersionIsEmptiedAtTheFirstLoad) {
    // The list under this header is well formed, so the version alone must make the load discard
    // it.
    std::string old = "Score file for KORVEL II version 1.03c\r\n\r\nList of The Best Players in Easy Rank.\r\n";
    for (const BestRecord& r : sample_list()) old += k2::record_line(r) + "\r\n";
    for (const std::string& first : {old, std::string("garbage\n"), std::string()}) {
        dir.write("KORVEL2.scr", first);
        k2::load_best_list(*ctx, 0);
        EXPECT_EQ(ctx->records.best[0].name, "Nobody");
        EXPECT_EQ(score(), std::string(kHeader) + "\r\n");
    }
}

TEST_F(ScoreFileTest, SavedListsComeBackAndEachRankKeepsItsOwnSection) {
    // The file of another case, with its header after blanks and in other letters, is this one.
    dir.write("korvel2.SCR", "  SCORE file for korvel ii VERSION 1.14e\n");
    put_list(sample_list());
    // Hard is saved before easy, so its section stands first: new sections follow the order of
    // saving, not the rank number.
    k2::save_best_list(*ctx, 2);
    std::vector<BestRecord> easy = sample_list();
    for (BestRecord& r : easy) r.name = "E" + r.name;
    put_list(easy);
    k2::save_best_list(*ctx, 0);
    ASSERT_FALSE(dir.exists("KORVEL2.scr"));  // the file keeps its own name
    // The first line is expected in its usual form, so a save also replaces the blanks, letter
    // case and bare line feed that the file began with.
    std::string expected = std::string(kHeader) + "\r\n\r\nList of The Best Players in Hard Rank.\r\n";
    for (const BestRecord& r : sample_list()) expected += k2::record_line(r) + "\r\n";
    expected += "\r\nList of The Best Players in Easy Rank.\r\n";
    for (const BestRecord& r : easy) expected += k2::record_line(r) + "\r\n";
    EXPECT_EQ(dir.read("korvel2.SCR"), expected);

    // Saving the hard list again rewrites its section where it stands.
    std::vector<BestRecord> hard = sample_list();
    // Names are padded to ten columns, so Changed takes as much room as A3 and the file size must
    // stay the same.
    hard[3].name = "Changed";
    put_list(hard);
    k2::save_best_list(*ctx, 2);
    const std::string after = dir.read("korvel2.SCR");
    EXPECT_EQ(after.size(), expected.size());
    EXPECT_NE(after.find(k2::record_line(hard[3])), std::string::npos);
    EXPECT_LT(after.find("Hard Rank."), after.find("Easy Rank."));

    for (int rank : {0, 2}) {
        k2::load_best_list(*ctx, rank);
        const std::vector<BestRecord>& want = rank == 0 ? easy : hard;
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(ctx->records.best[i].name, want[i].name);
            EXPECT_EQ(ctx->records.best[i].stage, want[i].stage);
            EXPECT_FALSE(ctx->records.best[i].is_new);
        }
    }
    // The normal rank has no section: its default list, and the file is left alone.
    k2::load_best_list(*ctx, 1);
    EXPECT_EQ(ctx->records.best[0].name, "Nobody");
    EXPECT_EQ(dir.read("korvel2.SCR"), after);
}

TEST_F(ScoreFileTest, AListCutShortKeepsDefaultRecordsForItsMissingLines) {
    std::string text = std::string(kHeader) + "\n\nList of The Best Players in Normal Rank.\n";
    const std::vector<BestRecord> list = sample_list();
    for (int i = 0; i < 3; ++i) text += k2::record_line(list[static_cast<size_t>(i)]) + "\n";
    dir.write("KORVEL2.scr", text);
    k2::load_best_list(*ctx, 1);
    const auto defaults = k2::default_best_list(1);
    for (size_t i = 0; i < 10; ++i) {
        // The defaults fill by slot and are not moved up: slots 0 to 2 come from the file, and
        // slot 3 holds defaults[3], not defaults[0].
        EXPECT_EQ(ctx->records.best[i].name, i < 3 ? list[i].name : "Nobody") << i;
        EXPECT_EQ(ctx->records.best[i].stage, i < 3 ? list[i].stage : defaults[i].stage) << i;
    }
}

TEST_F(ScoreFileTest, ASaveThatCannotCreateTheFileIsFatalAndTheOldFileStays) {
    const std::string old = std::string(kHeader) + "\r\n";
    dir.write("KORVEL2.scr", old);
    k2::arm_io_fault(k2::IoCall::open, 2, ENOSPC);  // the new file cannot be made
    auto [ending, err] = k2test::ending_of([&] { k2::save_best_list(*ctx, 0); });
    // The fault must be gone before score() opens the file, and no later test may meet it.
    k2::clear_io_faults();
    EXPECT_EQ(ending.code, 2);
    EXPECT_NE(err.find("ファイルが作れません"), std::string::npos) << err;
    EXPECT_EQ(score(), old);
}

TEST_F(ScoreFileTest, ASaveThatFailsMidwayLeavesTheOldFileAndSaysSoOnceNamingTheFile) {
    std::string old = std::string(kHeader) + "\r\n\r\nList of The Best Players in Easy Rank.\r\n";
    for (const BestRecord& r : sample_list()) old += k2::record_line(r) + "\r\n";
    dir.write("KORVEL2.scr", old);
    put_list(std::vector<BestRecord>(10, record(9, 9, 9.0f, "New")));
    // In a child whose files may not grow past 100 bytes: the header and the title go out, the
    // record lines do not. Its standard error goes to a pipe, which the limit does not cut.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // The size limit holds for a whole process, and a lowered hard limit cannot be raised again
    // without privilege, so the failing save runs in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[0]);
        dup2(pipe_ends[1], 2);
        // By default this signal would kill the child at the limit; when it is ignored, the write
        // fails with EFBIG and the save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        // The header, blank line and title take 40 + 2 + 40 = 82 bytes with their line ends; the
        // first record line needs 35 more and would reach 117.
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        k2::save_best_list(*ctx, 0);
        // _exit does not flush stdio, so a message still buffered would be lost without this.
        std::fflush(stderr);
        // Skips the destructors and exit handlers, which are the parent's to run. Reaching this
        // line also shows that the failed save returned instead of ending the program.
        _exit(0);
    }
    // The parent's copy of the writing end must go, or the read loop would never see the end of
    // the pipe.
    close(pipe_ends[1]);
    std::string err;
    char buffer[256];
    // Draining the pipe before waitpid keeps the child from blocking on a full pipe while the
    // parent waits for it.
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(score(), old);
    EXPECT_FALSE(dir.exists("KORVEL2.scr.new"));
    // Every record line failed to be written; one line says which file and what was lost.
    EXPECT_EQ(k2test::count_of(err, "\n"), 1) << err;
    EXPECT_EQ(err.rfind("error: ", 0), 0u) << err;
    EXPECT_NE(err.find("KORVEL2.scr: File too large; the new record was not saved\n"), std::string::npos) << err;
}

}  // namespace
