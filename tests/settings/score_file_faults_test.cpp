// The score file under ordinary faults: short and damaged lists, failing calls of the file layer,
// permissions of a shared directory, links, concurrent campaigns and a save killed midway. None
// of them may lose a record that the file held, nor another rank's list.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/file_io.hpp"
#include "settings/score_file.hpp"
#include "tests/support/ending.hpp"
#include "tests/ui/campaign_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using k2::BestRecord;
using k2::IoCall;

const std::string kHeaderLine = "Score file for KORVEL II version 1.14e\r\n";
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

BestRecord named(int16_t stage, int16_t goals, const std::string& name, float share = 1.5f) {
    BestRecord r;
    r.stage = stage;
    r.goal_difference = goals;
    r.timeout_share = share;
    r.name = name;
    r.date = "26/12/21";
    return r;
}

// Ten records of one rank, best first, named <prefix>0 .. <prefix>9.
std::vector<BestRecord> list_of(const std::string& prefix, int16_t top = 10) {
    std::vector<BestRecord> list;
    for (int i = 0; i < 10; ++i)
        list.push_back(named(static_cast<int16_t>(std::max(1, top - i)), static_cast<int16_t>(30 - i), prefix + std::to_string(i)));
    return list;
}

std::string section(int rank, const std::vector<BestRecord>& records) {
    std::string text = "\r\nList of The Best Players " + std::string(k2::rank_text(rank)) + "\r\n";
    for (const BestRecord& r : records) text += k2::record_line(r) + "\r\n";
    return text;
}

std::vector<std::string> names_of(const k2::Context& ctx) {
    std::vector<std::string> names;
    for (size_t i = 0; i < 10; ++i) names.push_back(ctx.records.best[i].name);
    return names;
}

// Files in the directory other than the score file and the data file's link: leftovers.
std::vector<std::string> strays(const k2test::ProgramDir& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "KORVEL2.scr" && name != "KORVEL2.dat") found.push_back(name);
    }
    return found;
}

// What a child process left: its exit code (or -signal) and its standard error stream.
struct ChildEnd {
    int code = 0;
    std::string err;
};

// Runs `body` in a child process, optionally as nobody; an ending of the program becomes the
// child's exit code.
template <typename Body>
ChildEnd in_child(Body body, bool as_nobody = false) {
    int ends[2];
    if (pipe(ends) != 0) return {-100, "pipe"};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], 2);
        if (as_nobody && (setgroups(0, nullptr) != 0 || setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
                          setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(99);
        int code = 0;
        try {
            body();
        } catch (const k2::ProgramExit& ending) {
            code = ending.code;
        }
        std::fflush(stderr);
        _exit(code);
    }
    close(ends[1]);
    ChildEnd end;
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) end.err.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return end;
}

struct ScoreFaults : testing::Test {
    k2test::ProgramDir dir;
    std::unique_ptr<k2::Context> ctx = k2test::context_in(dir);

    void TearDown() override { k2::clear_io_faults(); }
    void put(const std::vector<BestRecord>& list) {
        for (size_t i = 0; i < list.size(); ++i) ctx->records.best[i] = list[i];
    }
    std::string score() const { return dir.read("KORVEL2.scr"); }
    // A campaign's end without the screen: the list loaded, the new record sorted in, saved.
    static void add_record(k2::Context& c, int rank, BestRecord record) {
        k2::load_best_list(c, rank);
        record.is_new = true;
        c.records.best[10] = record;
        k2::sort_best_list(c.records.best);
        k2::save_best_list(c, rank);
    }
};

TEST_F(ScoreFaults, AShortListEndsAtItsBlankLineAndNeverTakesTheNextRanks) {
    for (int shorter = 0; shorter < 3; ++shorter) {
        for (int next = 0; next < 3; ++next) {
            if (next == shorter) continue;
            for (size_t kept : {size_t{0}, size_t{3}, size_t{9}}) {
                SCOPED_TRACE(std::to_string(shorter) + " then " + std::to_string(next) + ", lines " + std::to_string(kept));
                std::vector<BestRecord> cut = list_of("S");
                cut.resize(kept);
                const std::vector<BestRecord> other = list_of("N");
                dir.write("KORVEL2.scr", kHeaderLine + section(shorter, cut) + section(next, other));
                k2::load_best_list(*ctx, shorter);
                const auto defaults = k2::default_best_list(shorter);
                for (size_t i = 0; i < 10; ++i)
                    EXPECT_EQ(ctx->records.best[i].name, i < kept ? cut[i].name : defaults[i].name) << i;
                // The saved list takes ten lines; the next rank's list follows it whole.
                put(list_of("W"));
                k2::save_best_list(*ctx, shorter);
                EXPECT_EQ(score(), kHeaderLine + section(shorter, list_of("W")) + section(next, other));
                k2::load_best_list(*ctx, next);
                for (size_t i = 0; i < 10; ++i) EXPECT_EQ(ctx->records.best[i].name, other[i].name) << i;
            }
        }
    }
}

TEST_F(ScoreFaults, DamagedRecordLinesReadAsDefaultRecords) {
    std::vector<BestRecord> list = list_of("D");
    std::string text = kHeaderLine + "\r\nList of The Best Players in Easy Rank.\r\n";
    for (size_t i = 0; i < 10; ++i) {
        if (i == 2) text += "999  1   1.00       Bad2 26/12/21\r\n";
        else if (i == 5) text += " 3   1    nan       Bad5 26/12/21\r\n";
        else if (i == 7) text += " 3 99999 1.00       Bad7 26/12/21\r\n";
        else text += k2::record_line(list[i]) + "\r\n";
    }
    dir.write("KORVEL2.scr", text);
    k2::load_best_list(*ctx, 0);
    const auto defaults = k2::default_best_list(0);
    for (size_t i : {size_t{2}, size_t{5}, size_t{7}}) {
        EXPECT_EQ(ctx->records.best[i].name, "Nobody") << i;
        EXPECT_EQ(ctx->records.best[i].stage, defaults[i].stage) << i;
    }
    EXPECT_EQ(ctx->records.best[3].name, "D3");
    // With every share a number the ranking is a strict order again: sorting twice changes nothing.
    k2::sort_best_list(std::span(ctx->records.best).first(10));
    const auto once = names_of(*ctx);
    k2::sort_best_list(std::span(ctx->records.best).first(10));
    EXPECT_EQ(names_of(*ctx), once);
}

// One failing call of the file layer during a save.
TEST_F(ScoreFaults, AFailingCallDuringASaveNeverDamagesTheFile) {
    struct Case {
        IoCall call;
        int nth;
        int error;
        bool fatal;           // the save ends the program ("ファイルが作れません")
        bool saved;           // the new list is in the file after all
        const char* message;  // what the standard error stream says
    };
    const Case cases[] = {
        {IoCall::open, 1, EACCES, true, false, ": Permission denied\n"},         // the file itself
        {IoCall::open, 1, EIO, true, false, ": Input/output error\n"},
        {IoCall::open, 2, ENOSPC, true, false, ": No space left on device\n"},   // the new file
        {IoCall::open, 2, EACCES, false, true, ""},                              // rewritten in place
        {IoCall::write, 1, EIO, false, false, "KORVEL2.scr: Input/output error; the new record was not saved\n"},
        {IoCall::write, 3, ENOSPC, false, false, "KORVEL2.scr: No space left on device; the new record was not saved\n"},
        {IoCall::fsync, 1, EIO, false, false, "KORVEL2.scr: Input/output error; the new record was not saved\n"},
        {IoCall::rename, 1, EIO, false, false, "KORVEL2.scr: Input/output error; the new record was not saved\n"},
        {IoCall::rename, 1, EACCES, false, false, "KORVEL2.scr: Permission denied; the new record was not saved\n"},
    };
    const std::string old = kHeaderLine + section(2, list_of("H")) + section(0, list_of("E"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + "/" + std::to_string(c.nth) + " " + std::strerror(c.error));
        dir.write("KORVEL2.scr", old);
        k2::load_best_list(*ctx, 0);
        put(list_of("X", 11));
        k2::arm_io_fault(c.call, c.nth, c.error);
        testing::internal::CaptureStderr();
        bool fatal = false;
        try {
            k2::save_best_list(*ctx, 0);
        } catch (const k2::ProgramExit& ending) {
            fatal = ending.code == 2;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        k2::clear_io_faults();
        EXPECT_EQ(fatal, c.fatal) << err;
        if (c.fatal) {
            EXPECT_NE(err.find("ファイルが作れません"), std::string::npos) << err;
        }
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // A save that fails without ending says so once, however many lines it could not write.
        if (!c.fatal && !c.saved) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(err.rfind("error: ", 0), 0u) << err;
        }
        EXPECT_EQ(score(), c.saved ? kHeaderLine + section(2, list_of("H")) + section(0, list_of("X", 11)) : old);
        EXPECT_EQ(strays(dir), std::vector<std::string>{});
    }
}

TEST_F(ScoreFaults, OnlyAMissingFileIsMadeAnewWhenTheListIsViewed) {
    const std::string old = kHeaderLine + section(1, list_of("K"));
    struct Case {
        IoCall call;
        int nth;
        int error;
    };
    // The file's own open (1) fails; or, for a missing file, the new file's (after the open that
    // found nothing and the one that made the empty file).
    for (const Case& c : {Case{IoCall::open, 1, EACCES}, Case{IoCall::open, 1, EIO}}) {
        dir.write("KORVEL2.scr", old);
        k2::arm_io_fault(c.call, c.nth, c.error);
        testing::internal::CaptureStderr();
        k2::load_best_list(*ctx, 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ctx->records.best[0].name, "Nobody");
        EXPECT_EQ(score(), old);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("KORVEL2.scr: " + std::string(std::strerror(c.error))), std::string::npos) << err;
    }
    // A directory in the file's place cannot be read: left alone too.
    fs::remove(dir / "KORVEL2.scr");
    fs::create_directory(dir / "KORVEL2.scr");
    testing::internal::CaptureStderr();
    k2::load_best_list(*ctx, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Is a directory"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir / "KORVEL2.scr"));
    fs::remove(dir / "KORVEL2.scr");
    // No such file: made with the header only.
    k2::load_best_list(*ctx, 1);
    EXPECT_EQ(score(), kHeaderLine);
}

// The saving process runs as an ordinary user (nobody) in a directory of the administrator's.
TEST_F(ScoreFaults, PermissionsOfASharedDirectoryAreRespected) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the saver as another user";
    const std::string old = kHeaderLine + section(2, list_of("H")) + section(0, list_of("E"));
    const std::string saved = kHeaderLine + section(2, list_of("H")) + section(0, list_of("X", 11));
    struct Case {
        const char* what;
        mode_t file_mode;
        mode_t dir_mode;
        bool as_load;          // only view the list
        int code;              // the child's exit code
        bool changed;          // the file holds the new list
        const char* message;   // on the standard error stream
    };
    const Case cases[] = {
        {"unreadable file, viewed", 0000, 0777, true, 0, false, "KORVEL2.scr: Permission denied\n"},
        {"unreadable file, saved", 0000, 0777, false, 2, false, "ファイルが作れません"},
        {"read-only file in a writable directory", 0644, 0777, false, 2, false, "KORVEL2.scr: Permission denied\n"},
        {"writable file in a closed directory", 0666, 0755, false, 0, true, ""},
        {"read-only file in a closed directory", 0644, 0755, false, 2, false, "ファイルが作れません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("KORVEL2.scr", old);
        ASSERT_EQ(chmod((dir / "KORVEL2.scr").c_str(), c.file_mode), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), c.dir_mode), 0);
        ChildEnd end = in_child([&] {
            if (c.as_load) {
                k2::load_best_list(*ctx, 0);
                if (ctx->records.best[0].name != "Nobody") _exit(98);
            } else {
                k2::load_best_list(*ctx, 0);
                put(list_of("X", 11));
                k2::save_best_list(*ctx, 0);
            }
        }, true);
        chmod(dir.path().c_str(), 0700);
        struct stat st;
        ASSERT_EQ(stat((dir / "KORVEL2.scr").c_str(), &st), 0);
        EXPECT_EQ(end.code, c.code) << end.err;
        EXPECT_NE(end.err.find(c.message), std::string::npos) << end.err;
        EXPECT_EQ(st.st_mode & 07777, c.file_mode);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(score(), c.changed ? saved : old);
        EXPECT_EQ(strays(dir), std::vector<std::string>{});
    }
}

TEST_F(ScoreFaults, AReplacedFileKeepsItsModeAndOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    dir.write("KORVEL2.scr", kHeaderLine + section(0, list_of("E")));
    ASSERT_EQ(chown((dir / "KORVEL2.scr").c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod((dir / "KORVEL2.scr").c_str(), 0640), 0);
    add_record(*ctx, 0, named(11, 50, "Winner"));
    struct stat st;
    ASSERT_EQ(stat((dir / "KORVEL2.scr").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_NE(score().find("Winner"), std::string::npos);
}

TEST_F(ScoreFaults, LinksAreWrittenThroughAndPlantedLinksNeverFollowed) {
    k2test::ProgramDir elsewhere;  // a shared directory, and a file an attacker aims at
    elsewhere.write("shared.scr", kHeaderLine + section(1, list_of("S")));
    elsewhere.write("victim", "precious\n");
    fs::create_symlink(elsewhere / "shared.scr", dir / "KORVEL2.scr");
    // The name the save once used for its new file, and names like the ones it uses now.
    fs::create_symlink(elsewhere / "victim", dir / "KORVEL2.scr.new");
    fs::create_symlink(elsewhere / "victim", elsewhere / "shared.scr.new");
    add_record(*ctx, 1, named(11, 40, "Linked"));
    EXPECT_TRUE(fs::is_symlink(dir / "KORVEL2.scr"));
    EXPECT_NE(elsewhere.read("shared.scr").find("Linked"), std::string::npos);
    EXPECT_EQ(elsewhere.read("victim"), "precious\n");
    EXPECT_TRUE(fs::is_symlink(dir / "KORVEL2.scr.new"));
    // A link to a file that does not exist yet makes that file.
    fs::remove(elsewhere / "shared.scr");
    add_record(*ctx, 2, named(11, 40, "First"));
    EXPECT_TRUE(fs::is_symlink(dir / "KORVEL2.scr"));
    EXPECT_NE(elsewhere.read("shared.scr").find("First"), std::string::npos);
}

// A score file that is a device, a FIFO or far larger than any score file is never read whole
// nor replaced: the list is the default one, the line says why, and a save is the fatal error
// of a file that cannot be made.
TEST_F(ScoreFaults, AFileNoScoreFileCanBeIsNeitherReadWholeNorReplaced) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", dir / "KORVEL2.scr"); }, "not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo((dir / "KORVEL2.scr").c_str(), 0600), 0); }, "not a regular file"},
        {"a directory", [&] { dir.make_dir("KORVEL2.scr"); }, "Is a directory"},
        {"two megabytes", [&] { dir.write("KORVEL2.scr", kHeaderLine + std::string(2u << 20, 'x')); }, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "KORVEL2.scr");
        c.make();
        const auto before = fs::symlink_status(dir / "KORVEL2.scr").type();
        const auto size = fs::is_regular_file(dir / "KORVEL2.scr") ? fs::file_size(dir / "KORVEL2.scr") : 0;
        testing::internal::CaptureStderr();
        k2::load_best_list(*ctx, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(names_of(*ctx), std::vector<std::string>(10, "Nobody"));
        EXPECT_NE(err.find("error: " + (dir / "KORVEL2.scr") + ": " + c.reason), std::string::npos) << err;
        const auto [ending, message] = k2test::ending_of([&] { k2::save_best_list(*ctx, 0); });
        EXPECT_EQ(ending.code, 2) << message;
        EXPECT_EQ(fs::symlink_status(dir / "KORVEL2.scr").type(), before);
        if (size != 0) {
            EXPECT_EQ(fs::file_size(dir / "KORVEL2.scr"), size);
        }
        EXPECT_EQ(strays(dir), std::vector<std::string>{});
    }
}

TEST_F(ScoreFaults, LeftoversOfAKilledSaveDoNotMatter) {
    dir.write("KORVEL2.scr", kHeaderLine + section(0, list_of("E")));
    dir.write("KORVEL2.scr.new", "garbage");
    dir.write("KORVEL2.scr.4242-0badf00d.new", kHeaderLine + section(0, list_of("G")));
    add_record(*ctx, 0, named(11, 40, "Fresh"));
    k2::load_best_list(*ctx, 0);
    EXPECT_EQ(ctx->records.best[0].name, "Fresh");
    EXPECT_EQ(ctx->records.best[1].name, "E0");
    EXPECT_EQ(dir.read("KORVEL2.scr.new"), "garbage");
}

TEST_F(ScoreFaults, ConcurrentCampaignsKeepEveryRecord) {
    for (int savers : {2, 8}) {
        SCOPED_TRACE(savers);
        dir.write("KORVEL2.scr", kHeaderLine + section(2, list_of("H")) + section(0, list_of("E")));
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < savers; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                close(start[1]);
                char go;
                if (read(start[0], &go, 1) < 0) _exit(3);
                try {
                    add_record(*ctx, 0, named(11, static_cast<int16_t>(100 + i), "P" + std::to_string(i)));
                } catch (const k2::ProgramExit& ending) {
                    _exit(ending.code);
                }
                _exit(0);
            }
            children.push_back(child);
        }
        close(start[0]);
        close(start[1]);  // every saver starts at once
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        k2::load_best_list(*ctx, 0);
        std::vector<std::string> want;
        for (int i = savers - 1; i >= 0; --i) want.push_back("P" + std::to_string(i));
        for (int i = 0; i < 10 - savers; ++i) want.push_back("E" + std::to_string(i));
        EXPECT_EQ(names_of(*ctx), want);
        k2::load_best_list(*ctx, 2);
        EXPECT_EQ(ctx->records.best[9].name, "H9");
        EXPECT_EQ(strays(dir), std::vector<std::string>{});
    }
}

// A save killed at a random moment, again and again: the file is always the old one or the new
// one whole, and the other rank's list is always there.
TEST_F(ScoreFaults, AKilledSaveLeavesTheOldOrTheNewFile) {
    const std::vector<BestRecord> won = [] {
        auto list = list_of("All", 11);
        list[0].name = "AllWon";
        return list;
    }();
    const std::string hard = section(2, list_of("H"));
    const std::set<std::string> whole = {
        kHeaderLine + hard + section(0, list_of("E")),
        kHeaderLine + hard + section(0, won),
        kHeaderLine + hard + section(0, list_of("L", 7)),
    };
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        dir.write("KORVEL2.scr", *whole.begin());
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 0;; ++i) {
                put(i % 2 == 0 ? won : list_of("L", 7));
                k2::save_best_list(*ctx, 0);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string left = score();
        EXPECT_EQ(whole.count(left), 1u) << round << "\n" << left;
    }
    // Whatever the kills left beside it, the next save and load work.
    add_record(*ctx, 2, named(11, 99, "After"));
    k2::load_best_list(*ctx, 2);
    EXPECT_EQ(ctx->records.best[0].name, "After");
}

}  // namespace
