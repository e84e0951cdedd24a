/*
 * Turns one side of a match request into the string the lab's play takes. Built-ins and examples
 * are checked against known names and need no new file, while an editor's text is written under a
 * temporary folder owned by SideFiles. A path returned for such text holds only while that object
 * lives, so it must outlast the play that reads it.
 */
#include "tools/playground/playground_sides.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "datafile/builtin_names.hpp"
#include "tools/common/tool_files.hpp"
#include "ui/match_table.hpp"

namespace k2::playground {
namespace {

namespace fs = std::filesystem;

// Caps the bytes copied from the given name; a missing ".kdl" is added after the cut.
constexpr size_t kNameBytes = 64;

// A slash is not accepted, so the result stays a single path component. Each byte of a multi-byte
// character is judged alone and becomes its own "_".
bool name_byte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == '.';
}

}  // namespace

std::vector<std::string> example_names(const std::string& examples_dir) {
    std::vector<std::string> names;
    std::error_code e;
    // Errors go to `e` instead of being thrown: an unreadable folder gives an empty list.
    for (fs::directory_iterator it(examples_dir, e), end; !e && it != end; it.increment(e)) {
        const fs::path p = it->path();
        if (p.extension() == ".kdl" && it->is_regular_file(e)) names.push_back(p.filename().string());
    }
    // Directory order is unspecified; sorting keeps the list stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string program_file_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (out.size() == kNameBytes) break;
        out += name_byte(c) ? c : '_';
    }
    while (!out.empty() && out.front() == '.') out.erase(out.begin());
    if (out.empty()) out = "bot";
    // The size test guards the subtraction. "my bot" gives "my_bot.kdl"; ".kdl" loses its dot
    // above and ends as "kdl.kdl".
    if (out.size() < 4 || out.compare(out.size() - 4, 4, ".kdl") != 0) out += ".kdl";
    return out;
}

SideFiles::SideFiles() {
    std::string pattern = (fs::temp_directory_path() / "k2pgXXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs a writable string.
    if (::mkdtemp(pattern.data()) == nullptr) throw RequestError("The playground cannot write its programs (no room for files).");
    folder_ = pattern;
}

SideFiles::~SideFiles() {
    std::error_code e;
    // With an error code, a failed removal does not throw from the destructor.
    fs::remove_all(folder_, e);
}

std::string SideFiles::argument(const ServiceState& state, const json& side, const char* seat) {
    const std::string where = std::string("The ") + seat + " side";
    if (!side.is_object()) throw RequestError(where + " is missing: give {text, name}, {builtin} or {example}.");
    // When several fields are given, `builtin` wins over `example`, and `example` over `text`.
    if (side.contains("builtin")) {
        const json& name = side["builtin"];
        if (!name.is_string() || builtin_number(name.get<std::string>()) < 0)
            throw RequestError(where + " names no built-in opponent (easy_1 .. hard_a).");
        return "@:" + name.get<std::string>();
    }
    if (side.contains("example")) {
        const json& name = side["example"];
        const std::vector<std::string> examples = example_names(state.setup.examples_dir);
        // The listing holds bare file names, so a name such as "../a.kdl" matches nothing.
        if (!name.is_string() || std::find(examples.begin(), examples.end(), name.get<std::string>()) == examples.end())
            throw RequestError(where + " names no example program.");
        return (fs::path(state.setup.examples_dir) / name.get<std::string>()).string();
    }
    if (!side.contains("text") || !side["text"].is_string())
        throw RequestError(where + " has no program: give {text, name}, {builtin} or {example}.");
    const std::string& text = side["text"].get_ref<const std::string&>();
    if (text.size() > tools::kProgramFileLimit)
        throw RequestError(where + "'s program is larger than " + std::to_string(tools::kProgramFileLimit / 1024) + " KiB.");
    const std::string name = program_file_name(side.contains("name") && side["name"].is_string() ? side["name"].get<std::string>() : "");
    // Each program in a folder of its own, so that both sides may have the same name.
    const fs::path dir = fs::path(folder_) / std::to_string(++written_);
    std::error_code e;
    fs::create_directory(dir, e);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Tested after close, which flushes, so one check covers the folder, the opening and the
    // writing.
    if (e || !out) throw RequestError("The playground cannot write its programs (no room for files).");
    return (dir / name).string();
}

}  // namespace k2::playground
