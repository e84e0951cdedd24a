// Every file korvel2_lab and korvel2_league write, under hostile targets and faults: a link at
// the target or at a name the write might use, a device, a directory or a FIFO as the target, a
// full disk, a failed flush or rename, an unwritable directory, and several writers at once. In
// each case either the complete new file is there or the old one is untouched, nothing else in
// the directory changed, and the exit code and the message say which.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/file_io.hpp"
#include "tests/support/ending.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tools/lab/lab_cli.hpp"
#include "tools/league/league_cli.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kSource = KORVEL2_SOURCE_DIR;
const std::string kBuild = KORVEL2_BUILD_DIR;

std::string example(const std::string& name) { return kSource + "/examples/" + name + ".kdl"; }

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the tools read, made once: a stored match and a league's journal, outside the test's folder.
struct Inputs {
    k2test::ScratchDir dir;
    std::string match = dir / "m.k2m";
    std::string journal = dir / "league.jnl";
    std::string printer = dir / "printer.kdl";
    Inputs() {
        dir.write("printer.kdl", ";player = Printer\n;composer = test\n?\"hello\\n\"\n@\n");
        // The commands run here find the data file and the font beside this program, as the tools do.
        const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
        std::error_code ec;
        for (const char* name : {"KORVEL2.dat", "KORVEL2.fnt"})
            if (!fs::exists(here / name)) fs::create_symlink(kBuild + "/" + name, here / name, ec);
        const std::string make = "'" + kBuild + "/korvel2_lab' play -m2 '" + printer + "' '" + example("keeper") +
                                 "' --seed 3 --save '" + match + "' >/dev/null 2>&1 && '" + kBuild +
                                 "/korvel2_league' run --matches 1 --jobs 1 --journal '" + journal + "' '" + example("chaser") +
                                 "' '" + example("keeper") + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(make.c_str()), 0);
    }
};

const Inputs& inputs() {
    static const Inputs i;
    return i;
}

// One output: the tool and its arguments with OUT standing for the file written.
struct Output {
    const char* name;
    bool league;
    std::vector<std::string> args;
};

std::vector<Output> outputs() {
    const Inputs& in = inputs();
    return {
        {"lab play --save", false, {"play", "-m1", example("chaser"), example("keeper"), "--seed", "5", "--save", "OUT"}},
        {"lab fork --save", false, {"fork", in.match, "--round", "1", "--tick", "5", "--left", example("striker"), "--save", "OUT"}},
        {"lab trace --csv", false, {"trace", in.match, "--round", "1", "--csv", "OUT"}},
        {"lab plot --png", false, {"plot", in.match, "--round", "1", "--png", "OUT"}},
        {"lab --program-output", false, {"verify", in.match, "--program-output", "OUT"}},
        {"league --plot", true, {"merge", in.journal, "--plot", "OUT"}},
        {"league --program-output", true, {"run", "-m1", "--matches", "1", "--jobs", "1", in.printer, example("keeper"), "--program-output", "OUT"}},
    };
}

struct Ran {
    int code = 0;
    std::string err;
};

// Runs the output's command in this process with OUT replaced by `out`.
Ran run_in_process(const Output& o, const std::string& out) {
    std::vector<std::string> args = o.args;
    for (std::string& a : args)
        if (a == "OUT") a = out;
    Ran r;
    testing::internal::CaptureStderr();
    r.code = o.league ? k2::league::league_command(args) : k2::lab::lab_command(args);
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// The folder as it stands: each entry's kind, its link target or its contents.
std::map<std::string, std::string> listing(const std::string& dir) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const fs::file_status st = fs::symlink_status(e.path());
        if (fs::is_symlink(st)) entries[name] = "link " + fs::read_symlink(e.path()).string();
        else if (fs::is_directory(st)) entries[name] = "directory";
        else if (fs::is_fifo(st)) entries[name] = "fifo";
        else if (fs::is_character_file(st)) entries[name] = "device";
        else entries[name] = "file " + read_whole(e.path().string());
    }
    return entries;
}

// The output written to a fresh file, once per output: what a complete file holds.
std::string reference(const Output& o) {
    static std::map<std::string, std::string> made;
    auto it = made.find(o.name);
    if (it != made.end()) return it->second;
    k2test::ScratchDir dir;
    const Ran r = run_in_process(o, dir / "ref");
    EXPECT_EQ(r.code, 0) << o.name << "\n" << r.err;
    return made[o.name] = dir.read("ref");
}

// A match file's date line is the time it was written: left out of the comparison.
std::string without_date(std::string text) {
    const size_t at = text.find("\ndate ");
    if (at != std::string::npos) text.erase(at, text.find('\n', at + 1) - at);
    return text;
}

// The case's set-up of the folder; what it leaves at the name OUT and what must come of it.
struct Case {
    const char* name;
    std::function<void(const k2test::ScratchDir&)> set_up;
    std::function<void()> arm;              // a fault of the file layer, or nothing
    int code;                               // 0: written
    const char* message;                    // part of the error, when not written
    const char* written_at;                 // where the new file lands when written ("OUT", "victim")
};

bool is_root() { return ::geteuid() == 0; }

std::vector<Case> cases() {
    return {
        {"a new file", [](const auto&) {}, {}, 0, "", "OUT"},
        {"over an old file", [](const auto& d) { d.write("OUT", "old"); }, {}, 0, "", "OUT"},
        {"a link at the target", [](const auto& d) {
             d.write("victim", "old");
             fs::create_symlink("victim", d / "OUT");
         }, {}, 0, "", "victim"},
        {"a link to a file not made yet", [](const auto& d) { fs::create_symlink("victim", d / "OUT"); }, {}, 0, "", "victim"},
        {"links at the names a write might use", [](const auto& d) {
             d.write("victim", "old");
             for (const char* name : {"OUT.tmp", "OUT.new", "OUT~", "OUT.0-00000000.new"}) fs::create_symlink("victim", d / name);
         }, {}, 0, "", "OUT"},
        {"a directory", [](const auto& d) { d.make_dir("OUT"); }, {}, 2, "Is a directory; it is left as it is", nullptr},
        {"a FIFO", [](const auto& d) { ASSERT_EQ(::mkfifo((d / "OUT").c_str(), 0600), 0); }, {}, 2,
         "not a regular file; it is left as it is", nullptr},
        {"a device", [](const auto& d) {
             // The null device made here, never the host's own: as root the old way replaced it.
             if (::mknod((d / "OUT").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
                 ASSERT_EQ(::mkfifo((d / "OUT").c_str(), 0600), 0);
             }
         }, {}, 2, "not a regular file; it is left as it is", nullptr},
        {"a full disk over an old file", [](const auto& d) { d.write("OUT", "old"); },
         [] { k2::arm_io_fault(k2::IoCall::write, 1, ENOSPC); }, 2, "No space left on device; the old file is kept", nullptr},
        {"a full disk", [](const auto&) {}, [] { k2::arm_io_fault(k2::IoCall::write, 1, ENOSPC); }, 2,
         "No space left on device; no file was made", nullptr},
        {"a failed flush", [](const auto& d) { d.write("OUT", "old"); }, [] { k2::arm_io_fault(k2::IoCall::fsync, 1, EIO); }, 2,
         "Input/output error; the old file is kept", nullptr},
        {"a failed rename", [](const auto& d) { d.write("OUT", "old"); }, [] { k2::arm_io_fault(k2::IoCall::rename, 1, EXDEV); }, 2,
         "Invalid cross-device link; the old file is kept", nullptr},
        {"an unwritable folder", [](const auto& d) {
             d.write("OUT", "old");
             ::chmod(d.path().c_str(), 0555);
         },
         [] {
             // Root writes in any folder: the refusal comes through the file layer's seam instead.
             if (is_root()) k2::arm_io_fault(k2::IoCall::open, 1, EACCES);
         },
         2, "Permission denied; the old file is kept", nullptr},
    };
}

TEST(OutputFaults, EveryOutputIsWrittenWholeOrLeftAsItWas) {
    for (const Output& o : outputs()) {
        const std::string complete = reference(o);
        ASSERT_FALSE(complete.empty()) << o.name;
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(o.name) + ", " + c.name);
            k2test::ScratchDir dir;
            c.set_up(dir);
            const std::map<std::string, std::string> before = listing(dir.path());
            if (c.arm) c.arm();
            const Ran r = run_in_process(o, dir / "OUT");
            k2::clear_io_faults();
            ::chmod(dir.path().c_str(), 0700);
            EXPECT_EQ(r.code, c.code) << r.err;
            std::map<std::string, std::string> after = listing(dir.path());
            if (c.code == 0) {
                EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
                const std::string landed = dir.read(c.written_at);
                EXPECT_EQ(without_date(landed), without_date(complete));
                // Only the file written changed; a link at the target stays the link.
                after.erase(c.written_at);
                std::map<std::string, std::string> expected = before;
                expected.erase(c.written_at);
                EXPECT_EQ(after, expected);
            } else {
                EXPECT_NE(r.err.find("cannot write " + (dir / "OUT") + ": "), std::string::npos) << r.err;
                EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
                EXPECT_EQ(after, before) << "nothing on the disk changes";
            }
        }
    }
}

// Runs the tool (the built program) `n` times at once, each writing to `out`; their exit codes.
std::vector<int> run_parallel(const Output& o, const std::string& out, int n) {
    std::vector<std::string> args = o.args;
    for (std::string& a : args)
        if (a == "OUT") a = out;
    const std::string tool = kBuild + (o.league ? "/korvel2_league" : "/korvel2_lab");
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(tool.c_str()));
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
            ::execv(tool.c_str(), argv.data());
            ::_exit(127);
        }
        children.push_back(pid);
    }
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

TEST(OutputFaults, ParallelWritersToOneNameLeaveOneCompleteFile) {
    for (const Output& o : outputs()) {
        const std::string complete = reference(o);
        for (int writers : {4, 8}) {
            SCOPED_TRACE(std::string(o.name) + ", " + std::to_string(writers) + " writers");
            k2test::ScratchDir dir;
            dir.write("OUT", "old");
            for (int code : run_parallel(o, dir / "OUT", writers)) EXPECT_EQ(code, 0);
            EXPECT_EQ(without_date(dir.read("OUT")), without_date(complete));
            EXPECT_EQ(listing(dir.path()).size(), 1u) << "no new file is left behind";
        }
    }
}

}  // namespace
