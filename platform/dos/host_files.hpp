// The DOS file system as the game sees it, over the host's. The game keeps DOS paths (a drive
// letter, backslashes, 8.3 names); this layer maps them onto host paths:
//  - drive A: is the host root "/", its current directory the host's current directory at start;
//    more drives come from KORVEL2_DRIVES ("B=/mnt/usb,H=/home/me");
//  - names match without regard to ASCII case, and each DOS name opens the one entry listed under
//    it; a host name that is no DOS 8.3 name is listed under an alias of its own (MY~B7UEN.KDL);
//  - a named path is found by trying its names; an 8.3 name in mixed case by a scan of the
//    directory's names; a directory is listed with its aliases only when that fails (an alias, a
//    name with "~", a name in mixed case whose twin in other case takes its DOS name), and its
//    list is kept (ListingCache);
//  - host-style text (bots/ace.kdl, /home/me/ace.kdl) is accepted wherever a DOS path is;
//  - the program's directory is the executable's own (/proc/self/exe).
// Host paths are UTF-8 bytes; DOS names are ASCII (a DOS component with Shift-JIS bytes is turned
// into UTF-8 when it names a host file that does not exist yet).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k2 {

inline constexpr int kDriveCount = 26;  // A to Z

// DOS file attribute bits, as a directory search reports them.
enum : uint8_t {
    attr_read_only = 0x01,  // the owner may not write it
    attr_hidden = 0x02,     // a host name that begins with "."
    attr_system = 0x04,     // neither a regular file nor a directory (device, socket, pipe)
    attr_directory = 0x10,
    attr_archive = 0x20,    // every regular file
};

// One entry of a host directory with its DOS name (the upper-case name, or its 8.3 alias).
struct HostName {
    std::string host;  // the host's spelling
    std::string dos;   // upper case 8.3
};

// The directories listed so far, by host path, with their entries' DOS names. A directory is
// read only when a name cannot be found by a cheaper test, and kept for the life of the process;
// what the program itself changes is dropped (forget_listing), and a list shown to the user is
// always read afresh (find_files).
struct ListingCache {
    std::map<std::string, std::vector<HostName>> dirs;
    // The host names of directories scanned for a name in any case (no DOS names worked out),
    // by directory: every name of an 8.3 name's length, each followed by a NUL.
    std::map<std::string, std::string> scans;
    // In a directory too large to read, what each spelling tried for a name found: by the
    // directory's path, "/" and the name in upper case.
    std::map<std::string, std::optional<std::string>> spellings;
    long reads = 0;  // directories read from the host so far (lists and scans)
};

// A long name on the way to a current directory, named at start-up by the alias it has by itself
// when no entry of its directory is spelled as that alias: found and named without its
// directory's list, and kept by it when that list is made (name_entries' `keeper`).
struct KeptName {
    std::string dir;    // the host directory that holds it, as listing_key gives it
    std::string host;   // its host spelling
    std::string dos;    // its own alias
};

// The drive map and every drive's current directory.
struct HostFiles {
    std::array<std::string, kDriveCount> roots{};              // host directory of each drive ("" = no drive)
    std::array<std::string, kDriveCount> current_dirs{};       // DOS directory below the root: "" or "HOME\ME"
    std::array<std::string, kDriveCount> current_host_dirs{};  // the same as a host path
    int current_drive = 0;                                     // 0 = A
    std::string host_cwd = "/";                                // the host's current directory at start
    std::string program_dir;                                   // the executable's host directory, ends in "/"
    std::vector<KeptName> kept_names;                          // the long names of the current directories
    mutable ListingCache listings;                             // a cache of what was read, not state
};

// Builds the map: A: = "/" with current directory `host_cwd`, then the drives of `drives`
// ("B=/mnt/usb,H=/home/me"; malformed items and roots that are not directories are skipped; A:
// cannot be remapped). A drive whose root holds `host_cwd` gets the matching current directory.
HostFiles make_host_files(std::string_view drives, std::string_view host_cwd, std::string_view program_path);

// The map of this process: KORVEL2_DRIVES, the current directory, /proc/self/exe.
HostFiles host_files_from_process();

// --- names -------------------------------------------------------------------------------------

// Whether `name` is a DOS 8.3 name: a base of 1-8 and an extension of 0-3 characters from the
// DOS set, at most one ".", ASCII only. Case does not matter.
bool is_dos_name(std::string_view name);

// Every entry of a host directory ("." and ".." left out), in byte order of the host names, with
// its DOS name (read from the host every time; name_entries gives the names).
std::vector<HostName> list_host_names(const std::string& host_dir, std::string_view keeper = {});

// The DOS names of the entries `hosts` of one directory (in byte order). Each name first takes
// the name it has by itself: an 8.3 name in upper case; any other its alias, the first 2 DOS
// characters of its base, "~", 5 base-36 digits of a hash of the whole host name (the first of
// them 0-9 or A-R) and the first 3 DOS characters of its extension. When several entries take
// the same name, the one spelled exactly so keeps it, else the one spelled in lower case, else
// the first in byte order; each of the others, in that order, moves to an alias whose tail
// begins with S to Z, so the names of a collision depend on the colliding names alone. A `keeper`
// (a current directory's long name, KeptName) keeps its alias before every other spelling but
// the exact and the lower-case one, which its own naming has ruled out.
std::vector<HostName> name_entries(const std::vector<std::string>& hosts, std::string_view keeper = {});

// Compares two names without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b);

// DOS wildcard match of an 8.3 `name` against `pattern` ("*" fills the rest of the base or the
// extension, "?" matches one character or the end): "*." matches names without an extension.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// --- paths -------------------------------------------------------------------------------------

// Whether `text` is written host-style: it holds "/" and neither "\" nor a drive letter.
bool is_host_style(std::string_view text);

// The host path a DOS or host-style path names. Relative paths start at the drive's current
// directory (host-style ones at the host's current directory); "." and ".." are resolved; each
// existing component is matched by name or alias, the rest kept as written. Absent when the
// drive letter has no drive.
std::optional<std::string> to_host_path(const HostFiles& files, std::string_view path);

// A command-line or configuration path in DOS form: host-style text gets backslashes, an
// absolute host path the drive whose root holds it, and every existing long name its alias.
// DOS text comes back unchanged.
std::string to_dos_path(const HostFiles& files, std::string_view path);

// A path a user gave (command line, configuration file, match table) in DOS form. Host-style
// text, and a bare name that is no 8.3 name but names an existing host entry of the host's
// current directory (verylongname.kdl), go through to_dos_path; when such text names nothing but
// the text with `default_extension` appended does (".kdl"), that is taken. Any other text is DOS
// text and comes back unchanged.
std::string to_dos_argument(const HostFiles& files, std::string_view text, std::string_view default_extension);

// The host path a DOS or host-style path names, for a message that shows it beside the DOS path:
// empty when it lies on no drive.
std::string host_path_for_message(const HostFiles& files, std::string_view path);

// The DOS path of a host path ("A:\HOME\ME\K2"), or absent when it lies on no drive.
std::optional<std::string> host_to_dos(const HostFiles& files, std::string_view host_path);

// Whether a DOS or host-style path names an existing file or directory (found by its names; no
// directory is listed when they exist as written).
bool host_entry_exists(const HostFiles& files, std::string_view path);

// Opens a DOS or host-style path with the fopen mode; null when it cannot be opened or names a
// directory.
std::FILE* open_dos_file(const HostFiles& files, std::string_view path, const char* mode);

// --- the program's directory -------------------------------------------------------------------

// The program's directory in DOS form, ending in a backslash ("A:\HOME\ME\K2\").
std::string program_dir_dos(const HostFiles& files);

// The host path of `name` in the program's directory, matched without regard to case; when no
// entry matches, the directory followed by `name` as written (a file to create).
std::string program_dir_file(const HostFiles& files, std::string_view name);

// Whether the program runs from an installed layout: no KORVEL2.dat beside it (in any case), but
// one in the installed data directory beside it (install_layout.hpp).
bool runs_installed(const HostFiles& files);

// The host directory of the files the program ships with (KORVEL2.dat), ending in "/": the
// program's directory, or in an installed layout the installed data directory.
std::string shipped_files_dir(const HostFiles& files);

// --- the listing cache -------------------------------------------------------------------------

// Drops the kept list of one host directory (after the program made or removed an entry in it).
void forget_listing(const HostFiles& files, std::string_view host_dir);
// Drops every kept list (after a child program, which may have changed anything).
void forget_listings(const HostFiles& files);

// --- drives ------------------------------------------------------------------------------------

bool drive_mapped(const HostFiles& files, int drive);           // drive 0 = A
bool drive_root_accessible(const HostFiles& files, int drive);  // its root can be listed
int current_drive(const HostFiles& files);
// Makes a mapped drive current; false (and nothing changes) for a drive without a root.
bool select_drive(HostFiles& files, int drive);
// The drive's current directory as DOS text below the root, without leading backslash ("" = root).
std::string current_directory(const HostFiles& files, int drive);

// --- directory search --------------------------------------------------------------------------

struct DirEntry {
    std::string name;       // the DOS 8.3 name ("." and ".." for those entries)
    uint8_t attributes = 0;
    uint16_t date = 0;      // DOS date word: (year - 1980) << 9 | month << 5 | day
    uint16_t time = 0;      // DOS time word: hour << 11 | minute << 5 | second / 2
    uint32_t size = 0;      // bytes, saturated at 0xFFFFFFFF
    std::string host_path;
};

// The entries of the directory of `pattern` (a DOS path whose last component holds wildcards)
// whose names match it, in the directory's own order: "." and ".." first below the root. Hidden,
// system and directory entries are included only when `attributes` asks for them; ordinary
// files always are. An unreadable directory gives no entries.
std::vector<DirEntry> find_files(const HostFiles& files, std::string_view pattern, uint8_t attributes);

// The same for a list with room for `limit` entries: the entries that `keep` refuses (after the
// attributes and the mask) are left out, and the search stops at the `limit`-th it keeps. Only
// the entries whose names match are looked at (stat), so a short list of a large directory
// costs the entries it keeps, not the directory's size.
std::vector<DirEntry> find_files(const HostFiles& files, std::string_view pattern, uint8_t attributes, size_t limit,
                                 const std::function<bool(const DirEntry&)>& keep);

// DOS date and time words of a host time in local time (clamped to 1980-01-01 .. 2107-12-31).
struct DosStamp {
    uint16_t date = 0;
    uint16_t time = 0;
};
DosStamp dos_stamp(std::time_t when);

}  // namespace k2
