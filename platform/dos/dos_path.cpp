/*
 * Takes DOS paths apart, puts them together again, and handles short texts used beside them.
 * Parsing first makes an absolute directory text, adding the drive's current directory when the
 * path has no leading backslash, then cleans it and splits it at the last backslash. Building
 * joins the parts loosely and relies on the same cleaning. The remaining routines work on bare
 * text, without the drive map.
 */
#include "platform/dos/dos_path.hpp"

#include "platform/dos/dos_chars.hpp"
#include "platform/dos/host_files.hpp"

namespace k2 {

namespace {

bool is_blank(char c) { return static_cast<uint8_t>(c) >= 1 && static_cast<uint8_t>(c) <= 32; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lead_byte(char c) { return sjis_lead_byte(static_cast<uint8_t>(c)); }

// Built by concatenation: GCC 12 reports a false overlap in std::string::replace at -O3.
std::string spliced(const std::string& s, std::size_t from, std::size_t to, std::string_view with) {
    std::string out = s.substr(0, from);
    out += with;
    out += std::string_view(s).substr(to);
    return out;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // Each search starts again at the front, so a match formed by a replacement is found too:
    // three backslashes become two, then one. The new text must not contain the old, or this would
    // never end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from))
        s = spliced(s, at, at + from.size(), to);
}

// Every "\..\" together with the directory name before it becomes one backslash; at the root
// it only becomes a backslash.
void resolve_parents(std::string& s) {
    for (std::size_t at = s.find("\\..\\"); at != std::string::npos; at = s.find("\\..\\")) {
        // In "\A\B\..\C" the match is at 4 and the backslash before it at 2, which gives "\A\C".
        // With no earlier backslash, as in "A:\..\", the text ahead of the match stays.
        const std::size_t before = at == 0 ? std::string::npos : s.rfind('\\', at - 1);
        s = spliced(s, before == std::string::npos ? at : before, at + 4, "\\");
    }
}

void normalise(std::string& s) {
    // Doubled backslashes and "\.\" go first, because resolve_parents would take the empty name or
    // the "." for a directory: "\A\\..\C" would give "\A\C" instead of "\C".
    replace_all(s, "\\\\", "\\");
    replace_all(s, "\\.\\", "\\");
    resolve_parents(s);
    replace_all(s, "\\\\", "\\");
}

int drive_index(char letter) { return ascii_upper(letter) - 'A'; }

}  // namespace

PathRecord parse_path(const HostFiles& files, std::string_view path) {
    PathRecord record;
    std::string_view rest = path;
    const std::size_t colon = path.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        record.drive = ascii_upper(path[colon - 1]);
        rest = path.substr(colon + 1);
    } else {
        record.drive = static_cast<char>('A' + current_drive(files));
        // A colon in front has no letter before it, so it is dropped and the current drive is
        // used.
        if (colon == 0) rest = path.substr(1);
    }
    std::string working = "\\";
    // With WORK current on B, "b:sub\file.txt" becomes "\WORK\sub\file.txt"; an empty rest names
    // the current directory itself.
    if (rest.empty() || rest.front() != '\\') {
        working += current_directory(files, drive_index(record.drive));
        working += '\\';
    }
    working += rest;
    normalise(working);

    const std::size_t last = working.rfind('\\');
    record.dir = working.substr(0, last) + "\\";
    // Lengths are judged before the cuts below, which would hide them.
    record.cut = record.dir.size() > kPathDirBytes || working.size() - last - 1 > kPathPartBytes;
    if (record.dir.size() > kPathDirBytes) record.dir.resize(kPathDirBytes);
    std::string part = working.substr(last + 1);
    if (part.size() > kPathPartBytes) part.resize(kPathPartBytes);
    // The last dot divides, so "a.b.txt" gives the name "a.b".
    const std::size_t dot = part.rfind('.');
    if (dot == std::string::npos) {
        record.name = part;
        record.ext.clear();
    } else {
        record.name = part.substr(0, dot);
        record.ext = part.substr(dot + 1, kPathExtBytes);
    }
    return record;
}

std::string build_path(const HostFiles& files, const PathRecord& record) {
    std::string path;
    path += record.drive;
    path += ":\\";
    if (record.dir.empty() || record.dir.front() != '\\') {
        path += current_directory(files, drive_index(record.drive));
        path += '\\';
    }
    path += record.dir;
    path += '\\';
    path += record.name;
    path += '.';
    path += record.ext;
    normalise(path);
    return path;
}

void display_case(int16_t letter_case, std::string& name) {
    const int16_t mode = letter_case;
    bool trail = false;   // this byte is the second half of a Shift-JIS character
    for (std::size_t i = 0; i < name.size(); ++i) {
        char& c = name[i];
        if (trail) {
            trail = false;
            continue;
        }
        if (is_lead_byte(c)) {
            trail = true;
            continue;
        }
        switch (mode) {
            case 0: c = ascii_upper(c); break;                                   // capital
            case 1: c = ascii_lower(c); break;                                   // small
            case 2: {                                                      // both_1
                const char before = i == 0 ? ' ' : name[i - 1];
                // both_1 turns "MY_FILE2A.K2" into "My_File2a.K2"; both_2 gives "My_file2a.k2".
                c = i > 0 && (ascii_letter(before) || is_digit(before)) ? ascii_lower(c) : ascii_upper(c);
                break;
            }
            case 3: c = i == 0 ? ascii_upper(c) : ascii_lower(c); break;               // both_2
            default: break;
        }
    }
}

std::string copy_trimmed(std::string_view src, std::size_t n) {
    std::size_t start = 0;
    while (start < src.size() && is_blank(src[start])) ++start;
    // n counts from the first byte kept, and blanks are trimmed after the cut: " AB  C" with n = 3
    // gives "AB".
    std::string out(src.substr(start, n));
    while (!out.empty() && static_cast<uint8_t>(out.back()) <= 32) out.pop_back();
    return out;
}

void append_ordinal(int n, std::string& dst) {
    // The remainder of a negative n is not positive; adding 10 brings the digit back to 0..9. 22
    // has the tens digit 2 and gets "nd", while 12 and 111 have 1 and get "th".
    const int last = (n % 10 + 10) % 10;
    const int tens = (n / 10 % 10 + 10) % 10;
    const char* suffix = "th";
    if (tens != 1) {
        if (last == 1) suffix = "st";
        else if (last == 2) suffix = "nd";
        else if (last == 3) suffix = "rd";
    }
    dst += suffix;
    dst += " round";
}

std::string_view skip_blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

std::string_view find_blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_blank(text[i])) return text.substr(i);
    return {};
}

bool starts_with(std::string_view prefix, std::string_view text) {
    const std::string_view rest = skip_blanks(text);
    if (rest.empty() || rest.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (ascii_lower(rest[i]) != ascii_lower(prefix[i])) return false;
    return true;
}

uint32_t hex_value(std::string_view text) {
    uint32_t value = 0;
    for (const char c : text) {
        int digit;
        if (is_digit(c)) digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        // Each digit moves the value up four bits: "1Fh" gives 1, then 31, and stops at the h.
        // Past eight significant digits the upper ones drop out.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

}  // namespace k2
