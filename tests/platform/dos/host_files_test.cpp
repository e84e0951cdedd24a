// The DOS view of the host's files: names and aliases, paths, drives, directory search, stamps.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>
#include <set>

#include "platform/dos/host_files.hpp"
#include "tests/shell/test_support.hpp"

namespace {

using k2test::ScratchDir;
using k2test::write_file;

TEST(DosName, ValidEightDotThreeNames) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{"ACE.KDL", true},   {"ace.kdl", true},   {"README", true},     {"A1_$~.X", true},
                 {"12345678.123", true}, {"123456789", false}, {"a.kdl2", false}, {"a.b.c", false},
                 {".bashrc", false},  {"my bot.kdl", false}, {"abc.", false},   {"", false},
                 {"..", false},       {"\xE3\x81\x82.kdl", false}};
    for (const Case& c : cases) EXPECT_EQ(k2::is_dos_name(c.name), c.valid) << c.name;
}

TEST(DosWildcard, MatchesLikeADirectoryEntry) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {{"*.*", "ACE.KDL", true},     {"*.", "GAMES", true},       {"*.", "ACE.KDL", false},
                 {"*.", "..", true},           {"AB*.KDL", "ABC.KDL", true}, {"ab*.kdl", "ABC.KDL", true},
                 {"AB*.KDL", "XAB.KDL", false}, {"A?E.KDL", "ACE.KDL", true}, {"ACE?.KDL", "ACE.KDL", true},
                 {"*", "ACE.KDL", false},      {"*.KDL", "ACE.TXT", false}, {"ACE.KDL", "ACE.KD", false}};
    for (const Case& c : cases) EXPECT_EQ(k2::dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

std::string lower_text(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The DOS names of a directory's entries, by host name.
std::map<std::string, std::string> dos_names(const std::string& dir) {
    std::map<std::string, std::string> dos;
    for (const auto& n : k2::list_host_names(dir)) dos[n.host] = n.dos;
    return dos;
}

TEST(HostNames, LongNamesGetAliasesOfTheirOwnThatOtherNamesDoNotMove) {
    ScratchDir dir;
    for (const char* name : {"my_long_bot.kdl", "ACE.KDL", "ace.kdl", "a+b c.txt", ".hidden"}) write_file(dir / name, "");
    auto before = dos_names(dir.path());
    EXPECT_EQ(before["ACE.KDL"], "ACE.KDL");
    for (const char* name : {"my_long_bot.kdl", "ace.kdl", "a+b c.txt", ".hidden"}) {
        EXPECT_TRUE(k2::is_dos_name(before[name])) << name << " " << before[name];
        EXPECT_NE(before[name].find('~'), std::string::npos) << name;
    }
    EXPECT_EQ(before["my_long_bot.kdl"].substr(0, 3), "MY~");
    EXPECT_EQ(before["my_long_bot.kdl"].substr(8), ".KDL");
    EXPECT_EQ(before["a+b c.txt"].substr(0, 3), "A_~");
    EXPECT_EQ(before[".hidden"].substr(0, 3), "HI~");
    EXPECT_EQ(before["ace.kdl"].substr(0, 3), "AC~");  // moved aside by ACE.KDL: a tail from S on
    EXPECT_GE(before["ace.kdl"][3], 'S');

    // Names of the same beginning come and go; the aliases already given stay.
    for (int i = 0; i < 40; ++i) write_file(dir / ("my_long_bot_" + std::to_string(i) + ".kdl"), "");
    k2test::fs::remove(dir / "ACE.KDL");
    auto after = dos_names(dir.path());
    EXPECT_EQ(after["my_long_bot.kdl"], before["my_long_bot.kdl"]);
    EXPECT_EQ(after["a+b c.txt"], before["a+b c.txt"]);
    EXPECT_EQ(after["ace.kdl"], "ACE.KDL");  // its twin gone, it is ACE.KDL again
    std::set<std::string> distinct;
    for (const auto& [host, dos] : after) EXPECT_TRUE(distinct.insert(dos).second) << host << " " << dos;
}

// The alias of every name is the one it has alone: with my_long_bot_1 and my_long_bot_36 side
// by side, each keeps its alias when the other goes.
TEST(HostNames, AnAliasIsTheSameWhateverElseTheDirectoryHolds) {
    std::vector<std::string> hosts;
    for (int i = 0; i < 200; ++i) hosts.push_back("my_long_bot_" + std::to_string(i) + ".kdl");
    std::sort(hosts.begin(), hosts.end());
    std::map<std::string, std::string> together;
    for (const auto& n : k2::name_entries(hosts)) together[n.host] = n.dos;
    for (const std::string& host : hosts) {
        EXPECT_EQ(k2::name_entries({host})[0].dos, together[host]) << host;
        EXPECT_LT(together[host][3], 'S') << host;  // no collision among these
    }
}

// Two names whose own aliases collide: the first in byte order keeps the alias, the other moves
// to a tail from S on; neither depends on the names around them, and each gets its own alias back
// when the other goes.
TEST(HostNames, ACollisionIsResolvedFromTheCollidingNamesAlone) {
    std::map<std::string, std::string> seen;  // alias -> the name that has it alone
    std::string first, second, alias;
    for (int i = 0; alias.empty(); ++i) {
        ASSERT_LT(i, 200000) << "no collision found";
        std::string host = "clash_" + std::to_string(i) + ".kdl";
        std::string own = k2::name_entries({host})[0].dos;
        auto [at, fresh] = seen.emplace(own, host);
        if (fresh) continue;
        std::tie(first, second) = std::minmax(at->second, host);
        alias = own;
    }
    using Hosts = std::vector<std::string>;
    std::string moved;
    for (const Hosts& others : {Hosts{}, Hosts{"aaa.kdl", "clash.kdl", "zzz_long_name.kdl"}}) {
        Hosts hosts = others;
        hosts.push_back(first);
        hosts.push_back(second);
        std::sort(hosts.begin(), hosts.end());
        std::map<std::string, std::string> names;
        for (const auto& n : k2::name_entries(hosts)) names[n.host] = n.dos;
        EXPECT_EQ(names[first], alias);
        EXPECT_EQ(names[second].substr(0, 3), alias.substr(0, 3));
        EXPECT_EQ(names[second][3], 'S');
        EXPECT_EQ(names[second].substr(8), ".KDL");
        if (moved.empty()) moved = names[second];
        EXPECT_EQ(names[second], moved);  // the same whatever else is there
    }
    EXPECT_EQ(k2::name_entries({second})[0].dos, alias);  // alone, it has its own alias again
}

// ace.kdl, Ace.Kdl and ACE.kdl side by side: three entries, and each of them opens its own file,
// whether written as listed or in lower case (as the player selection writes paths).
TEST(HostNames, NamesThatDifferOnlyInCaseEachOpenTheirOwnFile) {
    ScratchDir dir;
    for (const char* name : {"ace.kdl", "Ace.Kdl", "ACE.kdl"}) write_file(dir / name, name);
    k2::HostFiles files = k2::make_host_files("", dir.path(), dir / "korvel2");
    auto names = dos_names(dir.path());
    EXPECT_EQ(names["ace.kdl"], "ACE.KDL");  // the lower-case spelling keeps the plain name
    std::set<std::string> distinct;
    for (const auto& [host, dos] : names) {
        EXPECT_TRUE(distinct.insert(dos).second) << dos;
        for (const std::string& written : {dos, lower_text(dos)}) {
            std::FILE* f = k2::open_dos_file(files, written, "rb");
            ASSERT_NE(f, nullptr) << written;
            char buffer[16] = {};
            size_t n = std::fread(buffer, 1, sizeof buffer, f);
            std::fclose(f);
            EXPECT_EQ(std::string(buffer, n), host) << written;
        }
    }
    EXPECT_EQ(distinct.size(), 3u);
}

// An 8.3 name in mixed case (a current directory such as /home/me/Bots) takes the DOS name the
// directory's list gives it, and the list is built only where a twin in other case or a "~"
// (another name's alias) could take that name; the same holds when the DOS name is looked up.
TEST(HostNames, AMixedCaseNameIsNamedAsTheListNamesItAndListedOnlyForATwin) {
    struct Case {
        std::vector<std::string> entries;
        std::string name;
        bool listed;  // the directory's list is built to name it
    } cases[] = {
        {{"Bots"}, "Bots", false},
        {{"Bots", "long_program_name.kdl", "ace.kdl"}, "Bots", false},
        {{"Bots", "BOTS"}, "Bots", true},        // the upper-case spelling keeps BOTS
        {{"Bots", "bots"}, "Bots", true},        // so does the lower-case one
        {{"Bots", "bOTS"}, "Bots", false},       // the first in byte order keeps it, seen by a scan...
        {{"Bots", "bOTS"}, "bOTS", true},        // ...the later one moves to an alias from the list
        {{"BoTs", "Bots"}, "BoTs", false},
        {{"BoTs", "Bots"}, "Bots", true},
        {{"Ab~1.kdl", "long_program_name.kdl"}, "Ab~1.kdl", true},  // may be an alias
    };
    // Each case alone, and beside 1,500 other names: there each spelling is tried, not read.
    for (const int padding : {0, 1500})
    for (const Case& c : cases) {
        ScratchDir dir;
        for (const std::string& entry : c.entries) write_file(dir / entry, entry);
        for (int i = 0; i < padding; ++i) write_file(dir / ("padding_long_name_" + std::to_string(i) + ".kdl"), "");
        const std::string expected = dos_names(dir.path())[c.name];
        k2::HostFiles files = k2::make_host_files("", "/", dir / "korvel2");
        const std::string dos = k2::host_to_dos(files, dir / c.name).value_or("");
        EXPECT_EQ(dos.substr(dos.rfind('\\') + 1), expected) << c.name << " beside " << c.entries.size() - 1;
        EXPECT_EQ(files.listings.dirs.count(dir.path()), c.listed ? 1u : 0u) << c.name;
        // ...and that DOS name opens the same entry again, listing the directory as seldom.
        k2::HostFiles fresh = k2::make_host_files("", "/", dir / "korvel2");
        EXPECT_EQ(k2::to_host_path(fresh, dos.substr(0, dos.rfind('\\') + 1) + expected), dir / c.name) << expected;
        EXPECT_EQ(fresh.listings.dirs.count(dir.path()), c.listed ? 1u : 0u) << expected;
        if (padding > 0) {
            EXPECT_EQ(files.listings.scans.count(dir.path()) + fresh.listings.scans.count(dir.path()), 0u) << c.name;
        }
    }
}

TEST(HostNames, AnAliasNeverHidesARealName) {
    ScratchDir first;
    write_file(first / "my_long_bot.kdl", "");
    std::string alias = dos_names(first.path())["my_long_bot.kdl"];
    ScratchDir second;
    write_file(second / "my_long_bot.kdl", "");
    write_file(second / alias, "");  // a real file with the name the alias would have
    auto names = dos_names(second.path());
    EXPECT_EQ(names[alias], alias);
    EXPECT_NE(names["my_long_bot.kdl"], alias);
    EXPECT_TRUE(k2::is_dos_name(names["my_long_bot.kdl"]));
}

TEST(HostNames, ManySimilarNamesStillGetEightDotThreeAliases) {
    ScratchDir dir;
    for (int i = 0; i < 1500; ++i) write_file(dir / ("similar_name_" + std::to_string(i)), "");
    std::set<std::string> distinct;
    for (const auto& [host, dos] : dos_names(dir.path())) {
        EXPECT_TRUE(k2::is_dos_name(dos)) << host << " " << dos;
        EXPECT_TRUE(distinct.insert(dos).second) << host << " " << dos;
    }
}

class Drives : public testing::Test {
protected:
    ScratchDir top;
    k2::HostFiles files;

    void SetUp() override {
        write_file(top / "work/bots/my_long_bot.kdl", "long");
        write_file(top / "work/bots/Ace.kdl", "ace");
        write_file(top / "usb/root.kdl", "root");
        files = k2::make_host_files("B=" + (top / "usb") + ",bad,Q=/no/such/dir,A=/tmp,H=" + (top / "work"),
                                    top / "work/bots", top / "prog/korvel2");
    }
    std::string long_alias() { return dos_names(top / "work/bots")["my_long_bot.kdl"]; }
};

TEST_F(Drives, MapHostDirectoriesAndKeepTheirCurrentDirectories) {
    EXPECT_TRUE(k2::drive_mapped(files, 0));
    EXPECT_EQ(files.roots[0], "/");
    EXPECT_TRUE(k2::drive_mapped(files, 1));
    EXPECT_FALSE(k2::drive_mapped(files, 2));
    EXPECT_FALSE(k2::drive_mapped(files, 'Q' - 'A'));
    EXPECT_TRUE(k2::drive_root_accessible(files, 'H' - 'A'));
    EXPECT_EQ(k2::current_drive(files), 0);
    EXPECT_EQ(k2::current_directory(files, 'H' - 'A'), "BOTS");
    EXPECT_EQ(k2::current_directory(files, 1), "");
    EXPECT_FALSE(k2::select_drive(files, 2));
    EXPECT_TRUE(k2::select_drive(files, 1));
    EXPECT_EQ(k2::current_drive(files), 1);
}

TEST_F(Drives, DosPathsOpenWhateverTheCaseAndThroughAliases) {
    auto content = [&](const std::string& path) {
        std::FILE* f = k2::open_dos_file(files, path, "rb");
        if (f == nullptr) return std::string("<none>");
        char buffer[16] = {};
        size_t n = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        return std::string(buffer, n);
    };
    EXPECT_EQ(content("ACE.KDL"), "ace");                   // the current directory of A:
    EXPECT_EQ(content(long_alias()), "long");               // the alias
    EXPECT_EQ(content("h:\\BOTS\\.\\x\\..\\ace.kdl"), "ace");
    EXPECT_EQ(content("H:my_long_bot.kdl"), "long");        // H:'s current directory, the long name
    EXPECT_EQ(content("B:\\ROOT.KDL"), "root");
    EXPECT_EQ(content("B:\\..\\..\\ROOT.KDL"), "root");     // ".." stops at the drive's root
    EXPECT_EQ(content("../bots/ace.kdl"), "ace");           // host-style, from the host's directory
    EXPECT_EQ(content(top / "work/BOTS/ACE.KDL"), "ace");
    EXPECT_EQ(content("C:\\ROOT.KDL"), "<none>");
    EXPECT_EQ(content("H:\\BOTS"), "<none>");               // a directory
    EXPECT_FALSE(k2::to_host_path(files, "C:\\X").has_value());
    EXPECT_EQ(k2::to_host_path(files, "h:\\bots\\new_file.txt"), top / "work/bots/new_file.txt");
    // A Shift-JIS name opens the host file spelled in UTF-8, and what lies below it is matched too.
    write_file(top / "work/\xE6\x97\xA5\xE6\x9C\xAC/Deep.kdl", "deep");
    EXPECT_EQ(content("H:\\\x93\xFA\x96\x7B\\DEEP.KDL"), "deep");
}

TEST_F(Drives, HostPathsTurnIntoDosPaths) {
    EXPECT_EQ(k2::host_to_dos(files, top / "work/bots/my_long_bot.kdl"), "H:\\BOTS\\" + long_alias());
    EXPECT_EQ(k2::host_to_dos(files, top / "usb"), "B:\\");
    EXPECT_EQ(k2::to_dos_path(files, "my_long_bot.kdl"), "my_long_bot.kdl");  // DOS text stays
    EXPECT_EQ(k2::to_dos_path(files, "./my_long_bot.kdl"), ".\\" + long_alias());
    EXPECT_EQ(k2::to_dos_path(files, "../bots/Ace.kdl"), "..\\bots\\Ace.kdl");
    EXPECT_EQ(k2::to_dos_path(files, top / "work/bots/"), "H:\\BOTS\\");
    EXPECT_EQ(k2::to_dos_path(files, "sub/new.kdl"), "sub\\new.kdl");
}

TEST_F(Drives, UserPathsTakeLongHostNamesInTheirDosForm) {
    write_file(top / "work/bots/verylongname.kdl", "");
    const std::string alias = dos_names(top / "work/bots")["verylongname.kdl"];
    struct Case {
        std::string text, dos;
    } cases[] = {
        {"verylongname.kdl", alias},            // a bare long host name
        {"verylongname", alias},                // the extension added when only that exists
        {"./verylongname", ".\\" + alias},
        {"ace.kdl", "ace.kdl"},                 // an 8.3 name is DOS text as written
        {"ace", "ace"},
        {"nosuchlongname.kdl", "nosuchlongname.kdl"},  // names nothing: left for the DOS checks
        {"A:VERYLONGNAME.KDL", "A:VERYLONGNAME.KDL"},  // DOS form stays DOS form
        {"*Human*", "*Human*"},
        {"@:easy_1", "@:easy_1"},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::to_dos_argument(files, c.text, ".kdl"), c.dos) << c.text;
}

TEST_F(Drives, TheProgramDirectoryIsFoundWithoutRegardToCase) {
    write_file(top / "prog/korvel2.DAT", "");
    EXPECT_EQ(k2::program_dir_file(files, "KORVEL2.dat"), top / "prog/korvel2.DAT");
    EXPECT_EQ(k2::program_dir_file(files, "KORVEL2.scr"), top / "prog/KORVEL2.scr");
    EXPECT_EQ(k2::program_dir_dos(files).substr(0, 3), "A:\\");
    EXPECT_EQ(k2::program_dir_dos(files).back(), '\\');
}

// A file beside the program is found by a scan of the names where the name allows it, and the
// scan gives what the directory's list gives.
TEST(ProgramDirectory, AFileBesideTheProgramIsTheOneTheListGives) {
    struct Case {
        std::vector<std::string> entries;
        std::string name;
        std::string found;  // the entry it names, or the name as written when none
        bool listed;        // the directory's list is needed (a name with "~" may be an alias)
    } cases[] = {
        {{"korvel2.DAT"}, "KORVEL2.dat", "korvel2.DAT", false},
        {{"korvel2.DAT", "Korvel2.Dat"}, "KORVEL2.dat", "Korvel2.Dat", false},  // the first in byte order
        {{"KORVEL2.DAT", "korvel2.dat"}, "KORVEL2.dat", "KORVEL2.DAT", false},
        {{"ace.kdl", "a_long_name.cfg"}, "KORVEL2.cfg", "KORVEL2.cfg", false},  // a file to create
        {{"a_long_name.cfg"}, "A_~1.CFG", "A_~1.CFG", true},                    // no alias of that name
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        for (const std::string& entry : c.entries) write_file(dir / entry, entry);
        k2::HostFiles scanned = k2::make_host_files("", "/", dir / "korvel2");
        EXPECT_EQ(k2::program_dir_file(scanned, c.name), dir / c.found) << c.name;
        EXPECT_EQ(scanned.listings.dirs.count(dir.path()), c.listed ? 1u : 0u) << c.name;
        k2::HostFiles listed = k2::make_host_files("", "/", dir / "korvel2");
        k2::program_dir_file(listed, "no_such_long_name.txt");  // lists the directory and keeps it
        EXPECT_EQ(k2::program_dir_file(listed, c.name), dir / c.found) << c.name;
    }
}

// A named path is found by trying its names, not by listing the directories on the way: beside
// thousands of files, only an alias has a directory listed, once (a name in mixed case has its
// directory's names scanned).
TEST(Lookups, ANamedPathIsResolvedWithoutListingWhenItsNameExists) {
    ScratchDir top;
    for (int i = 0; i < 3000; ++i) write_file(top / ("crowd/long_program_name_" + std::to_string(i) + ".kdl"), "");
    write_file(top / "crowd/bots/striker.kdl", "s");
    write_file(top / "crowd/bots/Chaser.kdl", "c");
    write_file(top / "crowd/bots/my_long_bot.kdl", "l");
    k2::HostFiles files = k2::make_host_files("", top / "crowd/bots", top / "prog/korvel2");
    // The current directory's DOS form comes from its names alone. The scratch directory's own
    // name is in mixed case: its parent may be listed to find it by its DOS name (done here
    // first), but nothing below it.
    EXPECT_EQ(k2::to_host_path(files, *k2::host_to_dos(files, top.path())), top.path());
    const long at_start = files.listings.reads;
    EXPECT_EQ(files.listings.dirs.count(top / "crowd"), 0u);
    EXPECT_EQ(k2::to_host_path(files, "striker.kdl"), top / "crowd/bots/striker.kdl");
    EXPECT_EQ(k2::to_host_path(files, *k2::host_to_dos(files, top / "crowd/bots/striker.kdl")),
              top / "crowd/bots/striker.kdl");
    EXPECT_EQ(k2::to_host_path(files, top / "crowd/bots/striker.kdl"), top / "crowd/bots/striker.kdl");
    EXPECT_EQ(k2::find_files(files, "STRIKER.KDL", 0).size(), 1u);
    EXPECT_EQ(files.listings.reads, at_start);

    std::string alias = dos_names(top / "crowd/bots")["my_long_bot.kdl"];
    EXPECT_EQ(k2::to_host_path(files, alias), top / "crowd/bots/my_long_bot.kdl");
    EXPECT_EQ(k2::to_host_path(files, "chaser.kdl"), top / "crowd/bots/Chaser.kdl");
    EXPECT_EQ(files.listings.reads, at_start + 1);  // the small directory, once, for the alias
    EXPECT_EQ(files.listings.dirs.count(top / "crowd"), 0u);

    // A list to show is read afresh: a file made behind the program's back appears.
    write_file(top / "crowd/bots/new_long_name.kdl", "n");
    EXPECT_EQ(k2::find_files(files, "*.KDL", 0).size(), 4u);
    EXPECT_EQ(files.listings.reads, at_start + 2);
    // A file the program itself writes drops the kept list.
    std::fclose(k2::open_dos_file(files, "MADE_NOW.KDL", "wb"));
    write_file(top / "crowd/bots/another_long_one.kdl", "a");
    EXPECT_EQ(k2::to_host_path(files, dos_names(top / "crowd/bots")["another_long_one.kdl"]),
              top / "crowd/bots/another_long_one.kdl");
}

TEST(FindFiles, ListsByPatternAndAttributesWithTheDotEntriesBelowTheRoot) {
    ScratchDir top;
    write_file(top / "games/sub/x", "");
    k2test::fs::create_directories(top / "games/x.dir");
    write_file(top / "games/readme", "12345");
    write_file(top / "games/ace.kdl", "");
    write_file(top / "games/.secret.kdl", "");
    k2::HostFiles files = k2::make_host_files("G=" + (top / "games"), top.path(), top / "korvel2");
    auto names = [&](const std::string& pattern, uint8_t attributes) {
        std::vector<std::string> out;
        for (const auto& e : k2::find_files(files, pattern, attributes)) out.push_back(e.name);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names("G:\\*.", k2::attr_directory), (V{"README", "SUB"}));  // a root: no dot entries
    EXPECT_EQ(names("G:\\SUB\\*.", k2::attr_directory), (V{".", "..", "X"}));
    EXPECT_EQ(names("G:\\*.KDL", 0), (V{"ACE.KDL"}));
    V hidden_too = names("G:\\*.kdl", k2::attr_hidden);
    ASSERT_EQ(hidden_too.size(), 2u);
    EXPECT_EQ(hidden_too[0].substr(0, 3), "SE~");  // .secret.kdl comes first in byte order
    EXPECT_EQ(hidden_too[1], "ACE.KDL");
    EXPECT_EQ(names("G:\\*.*", 0), (V{"ACE.KDL", "README"}));
    EXPECT_EQ(names("G:\\NOWHERE\\*.*", k2::attr_directory), V{});
    EXPECT_EQ(names("G:*.", 0), (V{"README"}));  // the drive's current directory (its root)

    auto entries = k2::find_files(files, "G:\\README", 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].attributes, k2::attr_archive);
    EXPECT_EQ(entries[0].size, 5u);
    ::chmod((top / "games/readme").c_str(), 0444);
    EXPECT_EQ(k2::find_files(files, "G:\\README", 0)[0].attributes, k2::attr_archive | k2::attr_read_only);
    auto sub = k2::find_files(files, "G:\\*.", k2::attr_directory);
    EXPECT_EQ(sub[1].attributes, k2::attr_directory);
}

TEST(DosStamp, PacksLocalTimeIntoDateAndTimeWords) {
    std::tm local{};
    local.tm_year = 95;
    local.tm_mon = 3;
    local.tm_mday = 5;
    local.tm_hour = 12;
    local.tm_min = 34;
    local.tm_sec = 57;
    local.tm_isdst = -1;
    k2::DosStamp stamp = k2::dos_stamp(std::mktime(&local));
    EXPECT_EQ(stamp.date, (15 << 9) | (4 << 5) | 5);
    EXPECT_EQ(stamp.time, (12 << 11) | (34 << 5) | 28);
    local.tm_year = 70;
    local.tm_mon = 0;
    local.tm_mday = 2;
    EXPECT_EQ(k2::dos_stamp(std::mktime(&local)).date, (0 << 9) | (1 << 5) | 1);
}

}  // namespace

namespace {

// Two long names whose own aliases are the same (found by trying names in turn).
std::pair<std::string, std::string> colliding_long_names() {
    std::map<std::string, std::string> by_alias;
    for (int i = 0;; ++i) {
        const std::string name = "Long Mixed Folder " + std::to_string(i);
        const std::string alias = k2::name_entries({name}).front().dos;
        const auto [at, fresh] = by_alias.emplace(alias, name);
        if (!fresh) return {std::min(at->second, name), std::max(at->second, name)};
    }
}

}  // namespace

// A current directory with a long name is named by the alias it has by itself without its
// parent being listed; when the parent's list is made it keeps that alias there, and a name that
// collides with it moves aside, so one DOS name still names one directory.
TEST(Lookups, ACurrentDirectorysLongNameIsNamedWithoutItsParentsListAndKeepsItsAlias) {
    const auto [first, second] = colliding_long_names();
    const std::string own = k2::name_entries({second}).front().dos;
    ASSERT_EQ(k2::name_entries({first, second})[0].dos, own) << "byte order gives the first the alias";
    ASSERT_NE(k2::name_entries({first, second})[1].dos, own);
    EXPECT_EQ(k2::name_entries({first, second}, second)[1].dos, own) << "the keeper keeps it";
    EXPECT_NE(k2::name_entries({first, second}, second)[0].dos, own);

    ScratchDir top;
    for (int i = 0; i < 300; ++i) write_file(top / ("parent/a long file name " + std::to_string(i) + ".txt"), "");
    write_file(top / ("parent/" + first + "/first.kdl"), "1");
    write_file(top / ("parent/" + second + "/second.kdl"), "2");
    k2::HostFiles files = k2::make_host_files("", top / ("parent/" + second), top / "prog/korvel2");
    EXPECT_EQ(files.listings.dirs.count(top / "parent"), 0u) << "the parent was listed";
    const std::string here = "A:\\" + files.current_dirs[0];
    EXPECT_EQ(here.substr(here.rfind('\\') + 1), own);
    EXPECT_EQ(k2::to_host_path(files, here + "\\SECOND.KDL"), top / ("parent/" + second + "/second.kdl"));
    EXPECT_EQ(files.listings.dirs.count(top / "parent"), 0u) << "a path below it listed the parent";

    // The parent's list, made now, names the current directory as its path does.
    const std::string parent = here.substr(0, here.rfind('\\'));
    std::map<std::string, std::string> listed;
    for (const k2::DirEntry& e : k2::find_files(files, parent + "\\*.*", k2::attr_directory))
        listed[e.host_path.substr(e.host_path.rfind('/') + 1)] = e.name;
    EXPECT_EQ(listed[second], own);
    EXPECT_NE(listed[first], own);
    EXPECT_EQ(k2::to_host_path(files, parent + "\\" + listed[first] + "\\FIRST.KDL"), top / ("parent/" + first + "/first.kdl"));
}
