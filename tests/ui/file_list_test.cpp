/*
 * Fills file lists from made-up search results, without a real directory, and checks which names
 * get a row, in what order, and how a name is found again. Most tests pass found directories and
 * files to fill_file_list and compare the names it leaves in the context's list. The sort option
 * and the capacity shape the result, so they have to be set before the call. The built-in
 * opponents and the search by name are checked on the same list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/ending.hpp"
#include "shell/context.hpp"
#include "ui/file_list.hpp"

namespace {

using k2::FoundName;

// The list is a reference into the context, so the context must be declared first and must not be
// replaced during a test.
struct FileListTest : testing::Test {
    std::unique_ptr<k2::Context> ctx = std::make_unique<k2::Context>();
    k2::FileList& list = ctx->selection.file_list;

    void SetUp() override { list.capacity = ctx->settings.recognizable_dir; }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : list.entries) out.push_back(e.name);
        return out;
    }
};

// The third field marks a directory. Date and time have defaults, so tests that don't sort by age
// can leave them out.
FoundName dir(std::string name, uint16_t date = 0x5A21, uint16_t time = 0) { return {std::move(name), true, date, time}; }
FoundName file(std::string name, uint16_t date = 0x5A21, uint16_t time = 0) { return {std::move(name), false, date, time}; }

// A small directory as the two searches find it: the dates make "new" and "old" differ from
// the search order and from the alphabetical orders.
const std::vector<FoundName> kDirs = {dir("."), dir("ZED", 0x5A30), dir(".."), dir("ALPHA", 0x5A10), dir("MID", 0x5A20, 5)};
// APPLE and ZOO share a date, so only the time puts ZOO after APPLE; MID and ZOO are the only
// entries with a time other than 0.
const std::vector<FoundName> kFiles = {file("B_ALPHA.KDL", 0x5A40), file("A_ZETA.KDL", 0x5A00), file("APPLE.KDL", 0x5A20),
                                       file("ZOO.KDL", 0x5A20, 9)};

TEST_F(FileListTest, CapacityFortyTwoTakesThirtySevenDirectoriesAndTwoFiles) {
    ctx->settings.recognizable_dir = 42;  // the configuration word "40"
    // SetUp has already copied the former setting into the list, so both values have to be
    // changed.
    list.capacity = 42;
    std::vector<FoundName> dirs = {dir("."), dir("..")};
    for (int i = 0; i < 48; ++i) dirs.push_back(dir("D" + std::to_string(i)));
    std::vector<FoundName> files;
    for (int i = 0; i < 10; ++i) files.push_back(file("F" + std::to_string(i) + ".KDL"));

    k2::fill_file_list(*ctx, list, dirs, files);

    // The list stops at 40 rows, two below the capacity. "." takes no row, so "*Human*", "..\" and
    // D0 to D35 fill rows 0 to 37, which leaves two rows for the ten files.
    ASSERT_EQ(list.entries.size(), 40u);
    EXPECT_EQ(list.entries[0].name, "*Human*");
    EXPECT_EQ(list.entries[1].name, "..\\");
    for (int i = 1; i <= 37; ++i) EXPECT_EQ(list.entries[i].name.back(), '\\') << i;
    EXPECT_EQ(list.entries[38].name, "F0");
    EXPECT_EQ(list.entries[39].name, "F1");
}

// Nine rows remain of the nine found names: "." is dropped and "*Human*" is added. The trailing
// backslash tells directories from files.
TEST_F(FileListTest, EverySortOptionPutsParentFirstAndDirectoriesBeforeFiles) {
    for (int16_t option = 0; option <= 4; ++option) {
        SCOPED_TRACE(option);
        ctx->settings.sort_option = option;
        k2::fill_file_list(*ctx, list, kDirs, kFiles);
        auto n = names();
        ASSERT_EQ(n.size(), 9u);
        EXPECT_EQ(n[0], "*Human*");
        EXPECT_EQ(n[1], "..\\");
        for (int i = 2; i <= 4; ++i) EXPECT_EQ(n[i].back(), '\\');
        for (int i = 5; i <= 8; ++i) EXPECT_NE(n[i].back(), '\\');
    }
}

TEST_F(FileListTest, SortOptionsOrderDirectoriesAndFiles) {
    struct Case {
        int16_t option;
        std::vector<std::string> expected;
    };
    // Option 0 keeps the search order apart from moving "..\" up, 1 puts the newest first, 2 the
    // oldest first and 3 sorts by name. With option 1 ZOO comes before APPLE, because their dates
    // are equal and its time is later.
    const Case cases[] = {
        {0, {"*Human*", "..\\", "ZED\\", "ALPHA\\", "MID\\", "B_ALPHA", "A_ZETA", "APPLE", "ZOO"}},
        {1, {"*Human*", "..\\", "ZED\\", "MID\\", "ALPHA\\", "B_ALPHA", "ZOO", "APPLE", "A_ZETA"}},
        {2, {"*Human*", "..\\", "ALPHA\\", "MID\\", "ZED\\", "A_ZETA", "APPLE", "ZOO", "B_ALPHA"}},
        {3, {"*Human*", "..\\", "ALPHA\\", "MID\\", "ZED\\", "A_ZETA", "APPLE", "B_ALPHA", "ZOO"}},
        // The part after the first non-alphanumeric character decides: alpha < apple < zeta < zoo.
        {4, {"*Human*", "..\\", "ALPHA\\", "MID\\", "ZED\\", "B_ALPHA", "APPLE", "A_ZETA", "ZOO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ctx->settings.sort_option = c.option;
        // Fills the same list again for each option; comparing all the names also shows that no
        // entries of the round before remain.
        k2::fill_file_list(*ctx, list, kDirs, kFiles);
        EXPECT_EQ(names(), c.expected);
    }
}

TEST_F(FileListTest, NamesAreComparedWithoutRegardToCase) {
    ctx->settings.sort_option = 3;
    // A plain byte comparison would put both capitalised names before "beta". The names lose their
    // extension but keep their case.
    k2::fill_file_list(*ctx, list, {}, {file("beta.kdl"), file("ALPHA.KDL"), file("Gamma.kdl")});
    EXPECT_EQ(names(), (std::vector<std::string>{"*Human*", "ALPHA", "beta", "Gamma"}));
}

TEST_F(FileListTest, UnlistableNamesAreSkippedWithoutUsingARow) {
    const std::string sjis_dir = "\x83\x51\x81\x5B\x83\x80";  // three double-byte characters
    // NOEXT is a plain file among the results of the directory search and must not be listed as a
    // directory. No ".." was found, so there is no parent row either.
    k2::fill_file_list(*ctx, list, {dir("."), file("NOEXT"), dir(sjis_dir), dir("OK")},
                       {file(sjis_dir + ".KDL"), file("ACE.KDL")});
    EXPECT_EQ(names(), (std::vector<std::string>{"*Human*", "OK\\", "ACE"}));
    EXPECT_EQ(list.entries[1].order, 1);
    // The order counts rows actually listed, so ACE is 2 despite the skipped names. Files get
    // twice the capacity on top, which places them after every directory.
    EXPECT_EQ(list.entries[2].order, 2 + 2 * list.capacity);
}

TEST_F(FileListTest, AnEmptyOrUnreadableDirectoryListsHumanAlone) {
    k2::fill_file_list(*ctx, list, {}, {});
    EXPECT_EQ(names(), std::vector<std::string>{"*Human*"});
    EXPECT_EQ(list.entries[0].date, k2::kNoDate);
}

TEST_F(FileListTest, BadSortOptionIsFatal) {
    // The valid options are 0 to 4, so 5 is the first value that must be refused.
    ctx->settings.sort_option = 5;
    // Capturing has to start before the call, because the message is written before the exception
    // arrives here.
    testing::internal::CaptureStderr();
    EXPECT_THROW(k2::fill_file_list(*ctx, list, kDirs, kFiles), k2::ProgramExit);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("sort_option"), std::string::npos) << err;
    EXPECT_NE(err.find("(func_for_sort)"), std::string::npos) << err;
}

TEST_F(FileListTest, BuiltinListIsHumanAndThirtyOpponentsUnsorted) {
    // Sorting by name would put the hard opponents before the normal ones; the expected order of
    // easy, normal, hard shows that the option has no effect here.
    ctx->settings.sort_option = 3;
    k2::list_builtins(list);
    ASSERT_EQ(list.entries.size(), 31u);
    EXPECT_EQ(list.entries[0].name, "*Human*");
    EXPECT_EQ(list.entries[1].name, "easy_1");
    EXPECT_EQ(list.entries[10].name, "easy_a");
    EXPECT_EQ(list.entries[13].name, "normal_3");
    EXPECT_EQ(list.entries[30].name, "hard_a");
    for (const auto& e : list.entries) EXPECT_EQ(e.date, k2::kNoDate);
}

// The result is an index into the list, here in search order: APPLE is the third file after five
// leading rows, hence 7. If nothing matches, the fallback is returned, limited to the last index,
// so 20 becomes 8.
TEST_F(FileListTest, FindEntryByNameFoldsCaseAndNeverFindsHuman) {
    k2::fill_file_list(*ctx, list, kDirs, kFiles);  // 9 entries, last index 8
    struct Case {
        int16_t fallback;
        const char* name;
        int16_t expected;
    };
    const Case cases[] = {
        {0, "apple", 7}, {0, "mid\\", 4}, {0, "..\\", 1},
        {0, "*Human*", 0},  // not found: the fallback
        {5, "nobody", 5},
        {20, "nobody", 8},  // clamped to the last entry
    };
    for (const Case& c : cases) EXPECT_EQ(k2::find_entry_by_name(*ctx, c.fallback, c.name), c.expected) << c.name;
}

}  // namespace
