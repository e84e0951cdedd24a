#include "platform/dos/host_files.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

#include "platform/dos/dos_chars.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/install_layout.hpp"
#include "platform/host/program_path.hpp"

namespace k2 {
namespace {

char upper(char c) { return ascii_upper(c); }
char lower(char c) { return ascii_lower(c); }

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}


// Characters allowed in a DOS 8.3 name besides letters and digits.
constexpr std::string_view kDosSpecials = "!#$%&'()-@^_`{}~";
// Characters a long name's alias replaces by "_".
constexpr std::string_view kAliasReplaced = "+,;=[]";
// An alias: up to 2 DOS characters of the base, "~", a tail of 5 base-36 digits worked out from
// the whole host name, and up to 3 DOS characters of the extension ("MY~4F3ZQ.KDL"). A name's
// own tail begins with 0-9 or A-R; a name moved aside by a collision gets a tail that begins with
// S-Z, so it never takes the alias another name has by itself.
constexpr size_t kAliasBaseChars = 2;
constexpr size_t kAliasTailDigits = 5;
constexpr std::string_view kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint64_t kOwnLeads = 28;   // leading tail digits 0-R
constexpr uint64_t kMovedLeads = 8;  // leading tail digits S-Z
constexpr uint64_t kTailRest = 36ull * 36 * 36 * 36;  // the four digits after the leading one
static_assert(kOwnLeads + kMovedLeads == kBase36.size());

// FNV-1a (64 bits) over the bytes of a host name, then `salt`.
uint64_t alias_hash(std::string_view name, uint64_t salt = 0) {
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](unsigned char c) {
        h ^= c;
        h *= 1099511628211ull;
    };
    for (char c : name) add(static_cast<unsigned char>(c));
    for (; salt != 0; salt >>= 8) add(static_cast<unsigned char>(salt & 0xFF));
    return h;
}

bool dos_char(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kDosSpecials.find(c) != std::string_view::npos;
}

// Splits a path into components at "\" and "/"; in DOS text the byte after a lead byte is skipped.
std::vector<std::string> split_components(std::string_view path, bool sjis) {
    std::vector<std::string> parts;
    std::string current;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (sjis && sjis_lead_byte(static_cast<uint8_t>(c)) && i + 1 < path.size()) {
            current += c;
            current += path[++i];
        } else if (c == '\\' || c == '/') {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// Resolves "." and ".." in place; ".." at the root stays at the root.
void resolve_dots(std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (auto& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(std::move(part));
    }
    parts = std::move(out);
}

std::string join_host(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool is_directory(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The alias of `host` with the tail value `tail` (below 36^5).
std::string alias_with_tail(std::string_view host, uint64_t tail) {
    while (!host.empty() && host.front() == '.') host.remove_prefix(1);
    size_t dot = host.rfind('.');
    std::string_view base_part = dot == std::string_view::npos ? host : host.substr(0, dot);
    std::string_view ext_part = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
    auto clean = [](std::string_view part, size_t limit) {
        std::string out;
        for (char c : part) {
            if (out.size() == limit) break;
            if (dos_char(c)) out += upper(c);
            else if (kAliasReplaced.find(c) != std::string_view::npos) out += '_';
        }
        return out;
    };
    std::string base = clean(base_part, kAliasBaseChars);
    std::string ext = clean(ext_part, 3);
    if (base.empty()) base = "_";
    std::string digits(kAliasTailDigits, '0');
    for (size_t w = kAliasTailDigits; w-- > 0; tail /= 36) digits[w] = kBase36[tail % 36];
    return base + "~" + digits + (ext.empty() ? "" : "." + ext);
}

// The alias a host name has by itself.
std::string own_alias(std::string_view host) { return alias_with_tail(host, alias_hash(host) % (kOwnLeads * kTailRest)); }

// The alias of a name moved aside by a collision, at the `attempt`-th try (from 1): the first
// eight tries take the leading digits S to Z over the same four digits, later ones another hash.
std::string moved_alias(std::string_view host, uint64_t attempt) {
    uint64_t lead = kOwnLeads + (attempt - 1) % kMovedLeads;
    return alias_with_tail(host, lead * kTailRest + alias_hash(host, (attempt - 1) / kMovedLeads) % kTailRest);
}

// The DOS name a host name has by itself: an 8.3 name in upper case, any other its own alias.
std::string natural_dos_name(std::string_view host) { return is_dos_name(host) ? upper(host) : own_alias(host); }

bool entry_exists(const std::string& dir, const std::string& name) {
    struct stat st {};
    return ::lstat(join_host(dir, name).c_str(), &st) == 0;
}

// The longest DOS name: 8 characters, a dot and 3 more.
constexpr size_t kLongestDosName = 12;

// A directory's key in the listing cache: its host path without a trailing "/".
std::string listing_key(std::string dir) {
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// The long name of a current directory that `dir` holds, or null.
const KeptName* kept_name_in(const HostFiles& files, const std::string& dir) {
    const std::string key = listing_key(dir);
    for (const KeptName& k : files.kept_names)
        if (k.dir == key) return &k;
    return nullptr;
}

// A directory's DOS names as its list gives them, a current directory's long name kept.
std::vector<HostName> list_names_keeping(const HostFiles& files, const std::string& dir) {
    const KeptName* kept = kept_name_in(files, dir);
    return list_host_names(dir, kept != nullptr ? std::string_view(kept->host) : std::string_view());
}

// The DOS names of a directory's entries, read once and kept until forget_listings.
const std::vector<HostName>& cached_names(const HostFiles& files, std::string dir) {
    dir = listing_key(std::move(dir));
    auto found = files.listings.dirs.find(dir);
    if (found != files.listings.dirs.end()) return found->second;
    ++files.listings.reads;
    return files.listings.dirs.emplace(dir, list_names_keeping(files, dir)).first->second;
}

bool listing_kept(const HostFiles& files, const std::string& dir) { return files.listings.dirs.count(listing_key(dir)) != 0; }

// Bytes of a directory's size per entry, about (ext4 36, tmpfs 20), and what a stat costs
// against reading one entry: a directory whose size exceeds a name's spellings times this is
// cheaper to ask for each spelling than to read.
constexpr long long kDirectoryBytesPerSpelling = 64;

bool fewer_spellings_than_entries(const std::string& dir, std::string_view name) {
    const auto letters = std::count_if(name.begin(), name.end(), ascii_letter);
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && (1LL << letters) * kDirectoryBytesPerSpelling < static_cast<long long>(st.st_size);
}

// The first spelling of the ASCII name `name` in some mix of case that exists in `dir`, trying
// them in byte order (at each letter the capital comes first, earlier letters weigh more). In a
// directory that tells case apart this is first_case_twin's answer; one that ignores case has
// the upper-case spelling too, which the callers try before.
std::optional<std::string> first_spelling_that_exists(const std::string& dir, std::string_view name) {
    std::vector<size_t> letters;
    for (size_t i = 0; i < name.size(); ++i)
        if (ascii_letter(name[i])) letters.push_back(i);
    std::string spelling(name);
    for (uint32_t mask = 0; mask < (1u << letters.size()); ++mask) {
        for (size_t j = 0; j < letters.size(); ++j) {
            char& c = spelling[letters[j]];
            c = (mask >> (letters.size() - 1 - j) & 1) ? lower(c) : upper(c);
        }
        if (entry_exists(dir, spelling)) return spelling;
    }
    return std::nullopt;
}

// The first entry of `dir` in byte order that is `name` in any case, or absent (an unreadable
// directory holds none). The directory's names are read once and kept until its list would be
// dropped. For an 8.3 name without "~", whose upper-case and lower-case spellings do not
// exist, that entry is the one the directory's list names so: no alias lacks "~", and of the
// entries spelled in mixed case the first keeps the name. Reading the names costs far less
// than the aliases of a large directory; in a much larger one each spelling is tried instead.
std::optional<std::string> first_case_twin(const HostFiles& files, const std::string& dir, std::string_view name) {
    const std::string key = listing_key(dir);
    auto scanned = files.listings.scans.find(key);
    if (scanned == files.listings.scans.end()) {
        const std::string spelled = key + "/" + upper(name);
        if (const auto tried = files.listings.spellings.find(spelled); tried != files.listings.spellings.end()) return tried->second;
        if (fewer_spellings_than_entries(dir, name))
            return files.listings.spellings.emplace(spelled, first_spelling_that_exists(dir, name)).first->second;
        ++files.listings.reads;
        std::string hosts;
        if (DIR* listing = ::opendir(dir.c_str())) {
            while (dirent* entry = ::readdir(listing)) {
                const std::string_view host = entry->d_name;
                if (host.size() > kLongestDosName) continue;
                hosts += host;
                hosts += '\0';
            }
            ::closedir(listing);
        }
        scanned = files.listings.scans.emplace(key, std::move(hosts)).first;
    }
    std::optional<std::string_view> first;
    const std::string_view hosts = scanned->second;
    for (size_t at = 0, end = 0; at < hosts.size(); at = end + 1) {
        end = hosts.find('\0', at);
        const std::string_view host = hosts.substr(at, end - at);
        if (same_name(host, name) && (!first || host < *first)) first = host;
    }
    if (!first) return std::nullopt;
    return std::string(*first);
}

// The host entry of `dir` that `component` names, or absent. A DOS name names the one entry
// listed under it: the upper-case or the lower-case spelling of an 8.3 name when it exists (those
// always keep their name), otherwise whatever the directory's list gives that name. Host-style
// text names its exact spelling first; a long name also matches a host name in another case.
// The directory is listed only when the cheap tests fail.
std::optional<std::string> find_component(const HostFiles& files, const std::string& dir, const std::string& component,
                                          bool host_style) {
    const bool dos_name = is_dos_name(component);
    if ((host_style || !dos_name) && entry_exists(dir, component)) return component;
    if (const KeptName* kept = kept_name_in(files, dir); kept != nullptr && dos_name && same_name(kept->dos, component))
        return kept->host;
    if (dos_name) {
        for (const std::string& spelling : {upper(component), lower(component)})
            if (entry_exists(dir, spelling)) return spelling;
        if (component.find('~') == std::string::npos && !listing_kept(files, dir)) return first_case_twin(files, dir, component);
    }
    const auto& names = cached_names(files, dir);
    if (dos_name) {
        for (const auto& n : names)
            if (same_name(n.dos, component)) return n.host;
        return std::nullopt;
    }
    for (const auto& n : names)
        if (same_name(n.host, component)) return n.host;
    return std::nullopt;
}

// The DOS name of the existing entry `host` of `dir`: an upper-case 8.3 name is its own, a
// lower-case one too unless its upper-case twin exists; a mixed-case one without "~" too when
// no upper-case or lower-case twin exists and it is the first of its twins (first_case_twin);
// any other takes the directory's list.
std::string dos_name_of(const HostFiles& files, const std::string& dir, const std::string& host) {
    if (const KeptName* kept = kept_name_in(files, dir); kept != nullptr && kept->host == host) return kept->dos;
    if (is_dos_name(host)) {
        std::string up = upper(host);
        const std::string low = lower(host);
        if (host == up || (host == low && !entry_exists(dir, up))) return up;
        if (host != low && up.find('~') == std::string::npos && !listing_kept(files, dir) && !entry_exists(dir, up) &&
            !entry_exists(dir, low) && first_case_twin(files, dir, host) == host)
            return up;
    }
    for (const auto& n : cached_names(files, dir))
        if (n.host == host) return n.dos;
    return natural_dos_name(host);
}

// A DOS component with Shift-JIS bytes, spelled for the host (UTF-8).
std::string host_spelling(const std::string& component, bool sjis) {
    bool ascii = std::all_of(component.begin(), component.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || !sjis) return component;
    return sjis_to_utf8(component);
}

struct Resolved {
    std::string host;
    bool at_root = false;  // the path is a drive's root (the host root for host-style text)
};

// Walks `parts` from `root` down through the host components `start` (exact host names):
// "." stays, ".." climbs (never above the root), every other component is matched against the
// directory it names an entry of, or kept as written once one does not exist.
Resolved walk(const HostFiles& files, const std::string& root, std::vector<std::string> start,
              const std::vector<std::string>& parts, bool sjis) {
    std::vector<std::string>& stack = start;
    std::vector<bool> exists(stack.size(), true);
    auto here = [&] {
        std::string dir = root;
        for (const auto& part : stack) dir = join_host(dir, part);
        return dir;
    };
    for (const auto& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!stack.empty()) {
                stack.pop_back();
                exists.pop_back();
            }
            continue;
        }
        bool parent_exists = exists.empty() || exists.back();
        std::string dir = here();
        std::optional<std::string> found;
        if (parent_exists) found = find_component(files, dir, part, !sjis);
        if (found) {
            stack.push_back(*found);
            exists.push_back(true);
            continue;
        }
        // A Shift-JIS component names the host entry spelled in UTF-8, if there is one.
        std::string spelled = host_spelling(part, sjis);
        stack.push_back(spelled);
        exists.push_back(parent_exists && spelled != part && entry_exists(dir, spelled));
    }
    return Resolved{here(), stack.empty()};
}

std::optional<Resolved> resolve(const HostFiles& files, std::string_view path) {
    if (is_host_style(path)) {
        std::vector<std::string> start;
        if (path.front() != '/') start = split_components(files.host_cwd, false);
        return walk(files, "/", start, split_components(path, false), false);
    }
    int drive = files.current_drive;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        drive = upper(path[0]) - 'A';
        path.remove_prefix(2);
    }
    if (drive < 0 || drive >= kDriveCount || files.roots[drive].empty()) return std::nullopt;
    const std::string& root = files.roots[drive];
    auto parts = split_components(path, true);
    bool relative = path.empty() || (path.front() != '\\' && path.front() != '/');
    if (!relative) return walk(files, root, {}, parts, true);
    // From the current directory: its host path where known (its DOS spelling may hold aliases).
    const std::string& here = files.current_host_dirs[drive];
    if (!here.empty() && here.compare(0, root.size(), root) == 0)
        return walk(files, root, split_components(here.substr(root.size()), false), parts, true);
    auto all = split_components(files.current_dirs[drive], true);
    all.insert(all.end(), parts.begin(), parts.end());
    return walk(files, root, {}, all, true);
}

std::string normalise_host(std::string_view host_path) {
    auto parts = split_components(host_path, false);
    resolve_dots(parts);
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// Whether host path `path` lies at or below `root`; the remainder goes to `rest`.
bool under_root(const std::string& path, const std::string& root, std::string& rest) {
    if (root == "/") {
        rest = path.substr(1);
        return true;
    }
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() > root.size() && path[root.size()] != '/') return false;
    rest = path.size() > root.size() ? path.substr(root.size() + 1) : std::string();
    return true;
}

// The DOS spelling of the host components `parts` below `base`, joined by backslashes. An 8.3
// part may keep the spelling it was written in when it names the entry listed under that name.
// With `kept` (the current directories at start-up) a long part whose directory is not listed
// yet takes the alias it has by itself, unless an entry is spelled as that alias (in upper or
// lower case), and goes into `kept`: its directory is not listed for it.
std::string dos_components(const HostFiles& files, std::string base, const std::vector<std::string>& parts,
                           bool keep_dos_spelling, std::vector<KeptName>* kept = nullptr) {
    std::string out;
    bool exists = true;
    for (const auto& part : parts) {
        std::string spelled = part;
        if (part == "." || part == "..") {
            base = normalise_host(join_host(base, part));
        } else {
            std::optional<std::string> found;
            if (exists) found = find_component(files, base, part, true);
            if (found) {
                std::string dos;
                const std::string own = natural_dos_name(*found);
                if (kept != nullptr && !is_dos_name(*found) && !listing_kept(files, base) && !entry_exists(base, own) &&
                    !entry_exists(base, lower(own))) {
                    dos = own;
                    kept->push_back({listing_key(base), *found, own});
                } else {
                    dos = dos_name_of(files, base, *found);
                }
                if (!(keep_dos_spelling && same_name(dos, part))) spelled = dos;
                base = join_host(base, *found);
            } else {
                exists = false;
            }
        }
        if (!out.empty()) out += '\\';
        out += spelled;
    }
    return out;
}

void add_drives(HostFiles& files, std::string_view drives) {
    while (!drives.empty()) {
        size_t comma = drives.find(',');
        std::string_view item = drives.substr(0, comma);
        drives = comma == std::string_view::npos ? std::string_view() : drives.substr(comma + 1);
        if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) continue;
        int drive = upper(item[0]) - 'A';
        if (drive == 0) continue;
        std::string root = normalise_host(item.substr(2));
        if (item[2] != '/' || !is_directory(root)) continue;
        files.roots[drive] = root;
    }
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool is_dos_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    return std::all_of(base.begin(), base.end(), dos_char) && std::all_of(ext.begin(), ext.end(), dos_char);
}

std::vector<HostName> list_host_names(const std::string& host_dir, std::string_view keeper) {
    std::vector<std::string> hosts;
    if (DIR* dir = ::opendir(host_dir.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") hosts.push_back(std::move(name));
        }
        ::closedir(dir);
    }
    std::sort(hosts.begin(), hosts.end());
    return name_entries(hosts, keeper);
}

std::vector<HostName> name_entries(const std::vector<std::string>& hosts, std::string_view keeper) {
    // Every name first takes its natural DOS name; names that share one form a group.
    std::vector<HostName> names(hosts.size());
    std::map<std::string, std::vector<size_t>> groups;
    for (size_t i = 0; i < hosts.size(); ++i) {
        names[i] = {hosts[i], natural_dos_name(hosts[i])};
        groups[names[i].dos].push_back(i);
    }
    std::set<std::string> taken;
    for (const auto& group : groups) taken.insert(group.first);
    // In a group the name spelled exactly as the DOS name keeps it, else the lower-case
    // spelling, else the first in byte order; the others move aside, in that order.
    for (auto& group : groups) {
        std::vector<size_t>& members = group.second;
        if (members.size() < 2) continue;
        const std::string& dos = group.first;
        const std::string low = lower(dos);
        auto rank = [&](size_t i) {
            const std::string& host = names[i].host;
            return host == dos ? 0 : host == low ? 1 : !keeper.empty() && host == keeper ? 2 : 3;
        };
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
        for (size_t k = 1; k < members.size(); ++k) {
            HostName& moved = names[members[k]];
            uint64_t attempt = k;
            do moved.dos = moved_alias(moved.host, attempt++);
            while (!taken.insert(moved.dos).second);
        }
    }
    return names;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
    // Both sides as the 11 characters of a directory entry: 8 of base, 3 of extension.
    auto expand = [](std::string_view text, bool is_pattern) {
        std::string out(11, ' ');
        std::string_view base = text, ext;
        if (text != "." && text != "..") {
            size_t dot = is_pattern ? text.find('.') : text.rfind('.');
            if (dot != std::string_view::npos) {
                base = text.substr(0, dot);
                ext = text.substr(dot + 1);
            }
        }
        auto fill = [&](std::string_view part, size_t at, size_t width) {
            for (size_t i = 0; i < width && i < part.size(); ++i) {
                if (is_pattern && part[i] == '*') {
                    for (size_t j = i; j < width; ++j) out[at + j] = '?';
                    return;
                }
                out[at + i] = upper(part[i]);
            }
        };
        fill(base, 0, 8);
        fill(ext, 8, 3);
        return out;
    };
    std::string p = expand(pattern, true);
    std::string n = expand(name, false);
    for (size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

bool is_host_style(std::string_view text) {
    if (text.find('/') == std::string_view::npos) return false;
    if (text.find('\\') != std::string_view::npos) return false;
    return !(text.size() >= 2 && text[1] == ':');
}

std::optional<std::string> to_host_path(const HostFiles& files, std::string_view path) {
    auto resolved = resolve(files, path);
    if (!resolved) return std::nullopt;
    return resolved->host;
}

std::optional<std::string> host_to_dos(const HostFiles& files, std::string_view host_path) {
    std::string path = normalise_host(host_path);
    int best = -1;
    std::string best_rest;
    for (int d = 0; d < kDriveCount; ++d) {
        std::string rest;
        if (files.roots[d].empty() || !under_root(path, files.roots[d], rest)) continue;
        if (best < 0 || files.roots[d].size() > files.roots[best].size()) {
            best = d;
            best_rest = rest;
        }
    }
    if (best < 0) return std::nullopt;
    std::string out = std::string(1, static_cast<char>('A' + best)) + ":\\";
    return out + dos_components(files, files.roots[best], split_components(best_rest, false), false);
}

std::string to_dos_path(const HostFiles& files, std::string_view path) {
    if (!is_host_style(path)) return std::string(path);
    bool directory = path.back() == '/';
    std::string out;
    if (path.front() == '/') {
        out = host_to_dos(files, path).value_or(std::string(path));
        if (directory && out.back() != '\\') out += '\\';
        return out;
    }
    out = dos_components(files, files.host_cwd, split_components(path, false), true);
    if (directory) out += '\\';
    return out;
}

bool host_entry_exists(const HostFiles& files, std::string_view path) {
    auto host = to_host_path(files, path);
    struct stat st {};
    return host && ::stat(host->c_str(), &st) == 0;
}

std::string to_dos_argument(const HostFiles& files, std::string_view text, std::string_view default_extension) {
    const bool host_style = is_host_style(text);
    const bool bare = !host_style && !text.empty() && text.find_first_of("\\:") == std::string_view::npos;
    if (!host_style && (!bare || is_dos_name(text))) return std::string(text);
    std::string host_text = host_style ? std::string(text) : "./" + std::string(text);
    auto exists = [&](const std::string& written) { return host_entry_exists(files, written); };
    if (!exists(host_text)) {
        if (!default_extension.empty() && host_text.back() != '/' && exists(host_text + std::string(default_extension)))
            host_text += default_extension;
        else if (bare)
            return std::string(text);  // names nothing on the host: DOS text, checked as such
    }
    std::string out = to_dos_path(files, host_text);
    if (bare && out.rfind(".\\", 0) == 0) out.erase(0, 2);
    return out;
}

std::FILE* open_dos_file(const HostFiles& files, std::string_view path, const char* mode) {
    auto host = to_host_path(files, path);
    if (!host || is_directory(*host)) return nullptr;
    std::FILE* file = std::fopen(host->c_str(), mode);
    // Writing may have made a new entry: the directory's list is read again when next needed.
    if (file != nullptr && std::string_view(mode).find_first_of("wa+") != std::string_view::npos)
        forget_listing(files, host->substr(0, host->rfind('/') + 1));
    return file;
}

HostFiles make_host_files(std::string_view drives, std::string_view host_cwd, std::string_view program_path) {
    HostFiles files;
    files.roots[0] = "/";
    add_drives(files, drives);
    files.host_cwd = normalise_host(host_cwd.empty() ? std::string_view("/") : host_cwd);
    for (int d = 0; d < kDriveCount; ++d) {
        std::string rest;
        if (files.roots[d].empty() || !under_root(files.host_cwd, files.roots[d], rest)) continue;
        std::vector<KeptName> kept;
        files.current_dirs[d] = dos_components(files, files.roots[d], split_components(rest, false), false, &kept);
        for (KeptName& k : kept)
            if (kept_name_in(files, k.dir) == nullptr) files.kept_names.push_back(std::move(k));
        files.current_host_dirs[d] = files.host_cwd;
    }
    std::string program = normalise_host(program_path);
    files.program_dir = program.substr(0, program.rfind('/') + 1);
    return files;
}

HostFiles host_files_from_process() {
    const char* drives = std::getenv("KORVEL2_DRIVES");
    std::string cwd = "/";
    if (char* here = ::getcwd(nullptr, 0)) {
        cwd = here;
        std::free(here);
    }
    std::string exe = program_path();
    if (exe.empty()) exe = cwd + "/korvel2";
    return make_host_files(drives != nullptr ? drives : "", cwd, exe);
}

std::string program_dir_dos(const HostFiles& files) {
    std::string dos = host_to_dos(files, files.program_dir).value_or("A:\\");
    if (dos.back() != '\\') dos += '\\';
    return dos;
}

std::string program_dir_file(const HostFiles& files, std::string_view name) {
    if (entry_exists(files.program_dir, std::string(name))) return files.program_dir + std::string(name);
    // An 8.3 name without "~" can only name a twin in other case (aliases hold "~"): the first
    // in byte order, as the list would give it, found by a scan of the names (KORVEL2.cfg
    // beside the program in /usr/bin).
    if (is_dos_name(name) && name.find('~') == std::string_view::npos && !listing_kept(files, files.program_dir)) {
        const std::optional<std::string> twin = first_case_twin(files, files.program_dir, name);
        return files.program_dir + (twin ? *twin : std::string(name));
    }
    for (const auto& n : cached_names(files, files.program_dir))
        if (same_name(n.host, name) || same_name(n.dos, name)) return files.program_dir + n.host;
    return files.program_dir + std::string(name);
}

bool runs_installed(const HostFiles& files) {
    struct stat st {};
    if (::stat(program_dir_file(files, "KORVEL2.dat").c_str(), &st) == 0) return false;
    const std::optional<std::string> installed = shipped_dir(files.program_dir, "KORVEL2.dat");
    return installed.has_value() && *installed != files.program_dir;
}

std::string shipped_files_dir(const HostFiles& files) {
    return runs_installed(files) ? normalise_host(files.program_dir + std::string(kInstalledDataDir)) + "/"
                                 : files.program_dir;
}

void forget_listing(const HostFiles& files, std::string_view host_dir) {
    const std::string dir = normalise_host(host_dir);
    files.listings.dirs.erase(dir);
    files.listings.scans.erase(dir);
    // The spellings tried in it (and, harmlessly, in the directories below it).
    auto& spellings = files.listings.spellings;
    spellings.erase(spellings.lower_bound(dir + "/"), spellings.lower_bound(dir + "0"));
}

void forget_listings(const HostFiles& files) {
    files.listings.dirs.clear();
    files.listings.scans.clear();
    files.listings.spellings.clear();
}

bool drive_mapped(const HostFiles& files, int drive) {
    return drive >= 0 && drive < kDriveCount && !files.roots[drive].empty();
}

bool drive_root_accessible(const HostFiles& files, int drive) {
    if (!drive_mapped(files, drive)) return false;
    DIR* dir = ::opendir(files.roots[drive].c_str());
    if (dir == nullptr) return false;
    ::closedir(dir);
    return true;
}

int current_drive(const HostFiles& files) { return files.current_drive; }

bool select_drive(HostFiles& files, int drive) {
    if (!drive_mapped(files, drive)) return false;
    files.current_drive = drive;
    return true;
}

std::string current_directory(const HostFiles& files, int drive) {
    if (!drive_mapped(files, drive)) return std::string();
    return files.current_dirs[drive];
}

DosStamp dos_stamp(std::time_t when) {
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr || local.tm_year < 80) return {(1 << 5) | 1, 0};
    if (local.tm_year > 207) return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31), (23 << 11) | (59 << 5) | 29};
    int date = ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
    int time = (local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2);
    return {static_cast<uint16_t>(date), static_cast<uint16_t>(time)};
}

std::vector<DirEntry> find_files(const HostFiles& files, std::string_view pattern, uint8_t attributes) {
    return find_files(files, pattern, attributes, SIZE_MAX, nullptr);
}

std::vector<DirEntry> find_files(const HostFiles& files, std::string_view pattern, uint8_t attributes, size_t limit,
                                 const std::function<bool(const DirEntry&)>& keep) {
    // The directory part ends at the last separator (a drive prefix alone names its current directory).
    size_t cut = std::string_view::npos;
    bool sjis = !is_host_style(pattern);
    for (size_t i = 0; i < pattern.size(); ++i) {
        auto c = static_cast<unsigned char>(pattern[i]);
        if (sjis && sjis_lead_byte(c)) ++i;
        else if (c == '\\' || c == '/') cut = i;
    }
    std::string_view dir_text, mask = pattern;
    if (cut != std::string_view::npos) {
        dir_text = pattern.substr(0, cut + 1);
        mask = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        dir_text = pattern.substr(0, 2);
        mask = pattern.substr(2);
    }
    auto dir = resolve(files, dir_text);
    std::vector<DirEntry> found;
    if (limit == 0 || !dir || !is_directory(dir->host)) return found;

    // Adds the entry when it is wanted; false once the list is full.
    auto add = [&](std::string name, const std::string& host, bool dot_entry) {
        if (!dos_wildcard_match(mask, name)) return true;
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0) return true;
        uint8_t attr = 0;
        if (S_ISDIR(st.st_mode)) attr |= attr_directory;
        else if (S_ISREG(st.st_mode)) attr |= attr_archive;
        else attr |= attr_system;
        if (!dot_entry && host[host.rfind('/') + 1] == '.') attr |= attr_hidden;
        if ((st.st_mode & S_IWUSR) == 0) attr |= attr_read_only;
        if ((attr & (attr_hidden | attr_system | attr_directory) & ~attributes) != 0) return true;
        DosStamp stamp = dos_stamp(st.st_mtime);
        auto size = static_cast<uint64_t>(st.st_size);
        DirEntry entry{std::move(name), attr, stamp.date, stamp.time,
                       static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu)), host};
        if (keep && !keep(entry)) return true;
        found.push_back(std::move(entry));
        return found.size() < limit;
    };
    if (!dir->at_root && (attributes & attr_directory) != 0) {
        if (!add(".", dir->host, true) || !add("..", normalise_host(dir->host + "/.."), true)) return found;
    }
    if (is_dos_name(mask)) {
        // One name without wildcards: looked up by that name, the directory listed only if need be.
        if (auto host = find_component(files, dir->host, std::string(mask), false))
            add(dos_name_of(files, dir->host, *host), join_host(dir->host, *host), false);
        return found;
    }
    // A list to show is read afresh, and kept for the lookups that follow.
    ++files.listings.reads;
    const auto& names = files.listings.dirs[dir->host] = list_names_keeping(files, dir->host);
    for (const auto& n : names)
        if (!add(n.dos, join_host(dir->host, n.host), false)) break;
    return found;
}

std::string host_path_for_message(const HostFiles& files, std::string_view path) {
    return to_host_path(files, path).value_or("");
}

}  // namespace k2
