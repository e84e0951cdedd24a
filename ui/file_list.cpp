#include "ui/file_list.hpp"

#include <algorithm>

#include "arith/wrap16.hpp"
#include "datafile/builtin_names.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/console.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

constexpr size_t kNameBytes = 9;  // bytes of a found name kept in a list entry

bool has_lead_byte(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return is_sjis_lead(static_cast<uint8_t>(c)); });
}

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The part after a name's first character that is not an ASCII letter or digit; the whole name
// when there is none.
std::string_view after_first_separator(std::string_view name) {
    auto it = std::find_if(name.begin(), name.end(), [](char c) { return !is_ascii_alnum(c); });
    if (it == name.end()) return name;
    return name.substr(static_cast<size_t>(it - name.begin()) + 1);
}

FileEntry human_entry() { return FileEntry{std::string(kHumanEntry), kNoDate, 0, 0}; }

}  // namespace

int compare_names_folded(std::string_view a, std::string_view b) {
    auto fold = [](char c) {
        auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : static_cast<int>(u);
    };
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = fold(a[i]) - fold(b[i]);
        if (d != 0) return d;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int func_for_sort(Context& ctx, const FileEntry& a, const FileEntry& b) {
    // Date words differ as 16-bit values; the time decides on the same day.
    int d = wrap16(a.date - b.date);
    if (d == 0) d = wrap16(a.time - b.time);

    if (a.name.find("..") != std::string::npos) return -1;
    if (b.name.find("..") != std::string::npos) return 1;

    // Files carry orders above 2V, directories below V: directories always come first.
    const int v = ctx.settings.recognizable_dir;
    if (a.order > v + b.order) return 1;
    if (b.order > v + a.order) return -1;

    switch (ctx.settings.sort_option) {
        case 0: return a.order - b.order;  // off: the order of the directory search
        case 1: return -d;                 // new: newest first
        case 2: return d;                  // old: oldest first
        case 3: return compare_names_folded(a.name, b.name);  // alpabetical_1
        case 4: {                                             // alpabetical_2
            int r = compare_names_folded(after_first_separator(a.name), after_first_separator(b.name));
            return r != 0 ? r : compare_names_folded(a.name, b.name);
        }
        default:
            fatal_error({"sort_option ", fatal_text(FatalText::invalid_value_bare), "(func_for_sort)"});
    }
}

void list_builtins(FileList& list) {
    list.entries.clear();
    list.entries.push_back(human_entry());
    for (int k = 0; k < kBuiltinOpponents; ++k) list.entries.push_back(FileEntry{builtin_name(k), kNoDate, 0, 0});
}

void fill_file_list(Context& ctx, FileList& list, const std::vector<FoundName>& directories,
                    const std::vector<FoundName>& files, const std::vector<FoundName>& named) {
    const int v = list.capacity;
    list.entries.clear();
    list.entries.push_back(human_entry());
    int n = 1;

    // Subdirectories without an extension, "." left out, "..\" kept: at most V - 5 of them.
    for (const FoundName& found : directories) {
        if (n >= v - 4) break;
        if (!listed_as_directory(found)) continue;
        std::string name = found.name.substr(0, kNameBytes) + "\\";
        list.entries.push_back(FileEntry{name, found.date, found.time, static_cast<int16_t>(n)});
        ++n;
    }

    // Program files, listed by their base name: the searches fill at most V - 2 entries.
    auto add_file = [&](const FoundName& found) {
        std::string name = found.name.substr(0, kNameBytes);
        size_t dot = name.find('.');
        if (dot == std::string::npos) internal_fault("get_file_names");
        name.resize(dot);
        if (has_lead_byte(name)) return;
        list.entries.push_back(FileEntry{name, found.date, found.time, static_cast<int16_t>(n + 2 * v)});
        ++n;
    };
    for (const FoundName& found : files) {
        if (n >= v - 2) break;
        add_file(found);
    }
    for (const FoundName& found : named) {
        std::string base = found.name.substr(0, found.name.find('.'));
        bool listed = std::any_of(list.entries.begin(), list.entries.end(),
                                  [&](const FileEntry& e) { return compare_names_folded(e.name, base) == 0; });
        if (!listed) add_file(found);
    }

    // "*Human*" stays first; a stable sort keeps equal entries in the order found.
    std::stable_sort(list.entries.begin() + 1, list.entries.end(),
                     [&ctx](const FileEntry& a, const FileEntry& b) { return func_for_sort(ctx, a, b) < 0; });
}

bool listed_as_directory(const FoundName& found) {
    return found.is_directory && found.name != "." && !has_lead_byte(found.name);
}

bool listed_as_program(const FoundName& found) {
    const std::string name = found.name.substr(0, kNameBytes);
    return !has_lead_byte(name.substr(0, name.find('.')));
}

size_t directory_room(const FileList& list) { return list.capacity > 5 ? static_cast<size_t>(list.capacity - 5) : 0; }

size_t program_room(const FileList& list, size_t directories) {
    const long room = static_cast<long>(list.capacity) - 3 - static_cast<long>(directories);
    return room > 0 ? static_cast<size_t>(room) : 0;
}

int16_t find_entry_by_name(Context& ctx, int16_t fallback, std::string_view name) {
    const auto& entries = ctx.selection.file_list.entries;
    for (size_t i = 1; i < entries.size(); ++i)
        if (compare_names_folded(entries[i].name, name) == 0) return static_cast<int16_t>(i);
    int16_t last = static_cast<int16_t>(entries.size()) - 1;
    return std::min(fallback, last);
}

}  // namespace k2
