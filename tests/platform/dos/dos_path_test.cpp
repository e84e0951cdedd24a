// Path records, the display case of names, the small text routines and the drive services.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dos/dos_path.hpp"
#include "platform/dos/drives.hpp"
#include "platform/dos/host_files.hpp"
#include "shell/context.hpp"

namespace k2 {
// Lets a failed comparison show a record as, for example, A [\WORK\] [foo] [kdl]. It must stay in
// the namespace of PathRecord, because the test library finds it by the type of its argument.
void PrintTo(const PathRecord& r, std::ostream* os) {
    *os << r.drive << " [" << r.dir << "] [" << r.name << "] [" << r.ext << "]";
}
}  // namespace k2

namespace {

// A context whose drive A has the current directory WORK.
std::unique_ptr<k2::Context> context_in_work() {
    auto ctx = std::make_unique<k2::Context>();
    ctx->files = k2::make_host_files("", "/", "/usr/bin/korvel2");
    // Index 0 is drive A. The directory is kept without backslashes, and parse_path adds them to
    // give \WORK\.
    ctx->files.current_dirs[0] = "WORK";
    return ctx;
}

TEST(ParsePath, TakesPathsApartAgainstTheCurrentDrivesDirectory) {
    auto ctx = context_in_work();
    struct Case {
        const char* path;
        k2::PathRecord record;
    };
    const Case cases[] = {
        {"a:foo.kdl", {'A', "\\WORK\\", "foo", "kdl"}},
        {"C:\\GAMES\\K2\\KORVEL2.EXE", {'C', "\\GAMES\\K2\\", "KORVEL2", "EXE"}},
        {"C:\\GAMES\\.\\K2\\..\\K2\\KORVEL2.EXE", {'C', "\\GAMES\\K2\\", "KORVEL2", "EXE"}},
        {"\\BOTS\\ACE.KDL", {'A', "\\BOTS\\", "ACE", "KDL"}},
        {"sub\\ace", {'A', "\\WORK\\sub\\", "ace", ""}},          // no "." gives no extension
        {"..\\..\\top.txt", {'A', "\\", "top", "txt"}},           // ".." at the root stays there
        {"A:\\X\\\\Y\\a.b.cdef", {'A', "\\X\\Y\\", "a.b", "cde"}},  // last ".", three characters
        {"b:\\", {'B', "\\", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::parse_path(ctx->files, c.path), c.record) << c.path;
}

TEST(BuildPath, JoinsARecordAndResolvesItsDirectory) {
    auto ctx = context_in_work();
    struct Case {
        k2::PathRecord record;
        const char* path;
    };
    // The directory is resolved before the parts are joined, and the "." before the extension is
    // written even when both name and extension are empty, as the last case shows.
    const Case cases[] = {
        {{'A', "\\WORK\\", "foo", "kdl"}, "A:\\WORK\\foo.kdl"},
        {{'A', "\\WORK\\", "foo", ""}, "A:\\WORK\\foo."},                 // an empty extension ends in "."
        {{'A', "SUB\\", "foo", "kdl"}, "A:\\WORK\\SUB\\foo.kdl"},          // below the current directory
        {{'C', "\\GAMES\\.\\K2\\..\\K2\\", "", ""}, "C:\\GAMES\\K2\\."},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::build_path(ctx->files, c.record), c.path);
    // A path taken apart and joined again is the full path.
    EXPECT_EQ(k2::build_path(ctx->files, k2::parse_path(ctx->files, "a:foo.kdl")), "A:\\WORK\\foo.kdl");
}

TEST(AppendOrdinal, SuffixByTheLastDigitExceptInTheTeens) {
    // The last two digits decide first: 111 ends in 11 and takes "th", while 101 and 21 go by
    // their final 1 and take "st".
    const std::pair<int, const char*> cases[] = {
        {1, "st"}, {21, "st"}, {101, "st"}, {11, "th"}, {12, "th"}, {13, "th"}, {111, "th"},
        {22, "nd"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {10, "th"}, {112, "th"},
    };
    for (const auto& [n, suffix] : cases) {
        std::string text = std::to_string(n);
        // The suffix is added to text already there, together with the word " round", so 21
        // becomes "21st round".
        k2::append_ordinal(n, text);
        EXPECT_EQ(text, std::to_string(n) + suffix + " round");
    }
}

TEST(DisplayCase, EachModeOfUseCapialOrSmall) {
    k2::Context ctx;
    struct Case {
        int16_t mode;
        const char* name;
        const char* shown;
    };
    // In mode 2 a letter after "_" or "." is a capital again, but a digit does not start a new
    // word, so A1B becomes A1b. Mode 3 keeps one capital, at the start of the name.
    const Case cases[] = {
        {0, "foo_Bar.kdl", "FOO_BAR.KDL"},   // capital
        {1, "FOO_BAR.KDL", "foo_bar.kdl"},   // small
        {2, "FOO_BAR.KDL", "Foo_Bar.Kdl"},   // both_1
        {2, "A1B.C", "A1b.C"},
        {3, "FOO_BAR.KDL", "Foo_bar.kdl"},   // both_2
        {1, "\x83\x41Z.KDL", "\x83\x41z.kdl"},  // the second byte of a Shift-JIS character stays
    };
    for (const Case& c : cases) {
        ctx.settings.use_capial_or_small = c.mode;
        std::string name = c.name;
        k2::display_case(ctx.settings.use_capial_or_small, name);
        EXPECT_EQ(name, c.shown) << c.mode << " " << c.name;
    }
}

TEST(TextRoutines, BlanksAreTheBytesOneTo32Only) {
    EXPECT_EQ(k2::copy_trimmed("\t  name of it  \r\n", 20), "name of it");
    // Leading blanks do not count towards the limit: ten letters are kept after two blanks are
    // skipped.
    EXPECT_EQ(k2::copy_trimmed("  abcdefghijkl", 10), "abcdefghij");
    // The limit applies before the end is trimmed: five characters give "ab" and three blanks, and
    // the blanks then go.
    EXPECT_EQ(k2::copy_trimmed("  ab   cd", 5), "ab");
    EXPECT_EQ(k2::skip_blanks(" \t\x81\x40x"), "\x81\x40x");   // a lead byte is no blank
    EXPECT_EQ(k2::skip_blanks("  \n"), "");
    EXPECT_EQ(k2::find_blank("ab\tcd"), "\tcd");
    EXPECT_EQ(k2::find_blank("abcd"), "");
    // The word looked for comes first and the text second; blanks before the text are skipped and
    // case is ignored.
    EXPECT_TRUE(k2::starts_with("player", "  PLAYER = x"));
    EXPECT_FALSE(k2::starts_with("player", "  play"));
    EXPECT_FALSE(k2::starts_with("", "   "));                 // an empty rest is false
    // Reading stops at the first character that is no hex digit, here the g; with no digit at all
    // the value is 0.
    EXPECT_EQ(k2::hex_value("1aF9g"), 0x1AF9u);
    EXPECT_EQ(k2::hex_value("xyz"), 0u);
}

TEST(DriveScan, NegligibleDrivesCountAsAbsentAndTheCurrentDriveComesBack) {
    k2::Context ctx;
    // Drive A is present without being listed, so A, B and D exist and C is a gap.
    ctx.files = k2::make_host_files("B=/tmp,D=/", "/", "/usr/bin/korvel2");
    EXPECT_TRUE(k2::drive_ready(ctx.files, ctx.settings.negligible_drives, 'b'));
    EXPECT_FALSE(k2::drive_ready(ctx.files, ctx.settings.negligible_drives, 'C')) << "not mapped";
    EXPECT_FALSE(k2::drive_ready(ctx.files, ctx.settings.negligible_drives, '1'));
    EXPECT_EQ(k2::count_drives(ctx.files, ctx.settings.negligible_drives, 26), 3);
    // The result is one more than the number of letters tried. Finding three drives means trying A
    // to D, four letters, which gives 5; asking for nine runs out of letters after 26 and gives
    // 27.
    EXPECT_EQ(k2::drives_to_scan(ctx.files, 2), 3);    // A and B: two letters tried
    EXPECT_EQ(k2::drives_to_scan(ctx.files, 3), 5);    // C is tried and skipped
    EXPECT_EQ(k2::drives_to_scan(ctx.files, 9), 27);   // all 26 tried
    // Bit n stands for drive n counted from A as 0, so bit 1 hides B although it is mapped.
    // drive_selectable takes that same number, while drive_ready takes the letter.
    ctx.settings.negligible_drives = 1u << 1;     // b
    EXPECT_FALSE(k2::drive_ready(ctx.files, ctx.settings.negligible_drives, 'B'));
    EXPECT_FALSE(k2::drive_selectable(ctx.files, ctx.settings.negligible_drives, 1));
    EXPECT_EQ(k2::count_drives(ctx.files, ctx.settings.negligible_drives, 26), 2);
    // After all the probing, drive A is still the current one.
    EXPECT_EQ(k2::current_drive(ctx.files), 0);
}

}  // namespace
