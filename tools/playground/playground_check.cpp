/*
 * Answers the editor's two requests: the names the language offers, and the findings on a
 * program's text. check_operation reads the request's fields, runs the lab's check on the bytes of
 * the text and passes each finding's place through editor_span, because the check counts bytes and
 * the editor UTF-16 units. The spread of built-in opponents is made by the first check that
 * explores and kept in the service's state for later ones. Fields that break a rule end the
 * request with a RequestError.
 */
#include "tools/playground/playground_check.hpp"

#include <algorithm>
#include <filesystem>

#include "datafile/builtin_names.hpp"
#include "kordal/variable_info.hpp"
#include "tools/check/program_check.hpp"
#include "tools/common/tool_files.hpp"
#include "tools/playground/playground_sides.hpp"

namespace k2::playground {
namespace {

// How each severity of the check is named to the editor (its lint levels).
constexpr std::array<const char*, 3> kSeverityNames = {
    "error",     // Severity::error
    "warning",   // Severity::warning
    "info",      // Severity::note
};
// check_operation picks the name by the severity's number, so the table needs an entry for each
// number up to note. This checks the count only; the order of the entries has to follow the enum
// by hand.
static_assert(static_cast<size_t>(check::Severity::note) + 1 == kSeverityNames.size());

// How each role of a name is named to the editor.
const char* role_name(VariableRole role) {
    switch (role) {
        case VariableRole::loaded: return "system variable";
        case VariableRole::control: return "control";
        case VariableRole::constant: return "constant";
    }
    return "system variable";
}

// Only ASCII letters count, so editor_span takes a kana as a single sign and not as part of a
// word.
bool word_byte(unsigned char b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_'; }

// UTF-16 code units of the UTF-8 bytes `bytes` (a damaged byte counts as one).
int utf16_units(std::string_view bytes) {
    int units = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // The lead byte has already counted for the whole character.
        if ((b & 0xC0) == 0x80) continue;   // a continuation byte
        units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

EditorSpan editor_span(std::string_view text, int line, int column) {
    size_t start = 0;
    for (int l = 1; l < line && start <= text.size(); ++l) {
        const size_t end = text.find('\n', start);
        // A line past the last gets the default span, columns 1 to 2.
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
    std::string_view row = text.substr(std::min(start, text.size()));
    row = row.substr(0, row.find('\n'));
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    // The column is held between the row's first byte and the place after its last: in a row of 5
    // bytes, column 0 gives 0 and column 99 gives 5.
    const size_t at = std::min(static_cast<size_t>(std::max(column, 1) - 1), row.size());
    size_t end = at;
    while (end < row.size() && word_byte(static_cast<unsigned char>(row[end]))) ++end;
    if (end == at && end < row.size()) {
        ++end;   // one sign, with its continuation bytes
        while (end < row.size() && (static_cast<unsigned char>(row[end]) & 0xC0) == 0x80) ++end;
    }
    EditorSpan span;
    // In a row of a three-byte kana, a space and "x", byte column 5 is the "x": the two characters
    // before it make column 3, and the end is 4.
    span.column = 1 + utf16_units(row.substr(0, at));
    // At the row's end no character follows and end equals at; the maximum still gives the span a
    // width of one.
    span.end_column = std::max(span.column + 1, 1 + utf16_units(row.substr(0, end)));
    return span;
}

Reply info_operation(ServiceState& state, const Request&) {
    Reply reply;
    json builtins = json::array();
    for (int k = 0; k < kBuiltinOpponents; ++k) builtins.push_back(builtin_name(k));
    json variables = json::array();
    for (const VariableInfo& v : kVariableInfo) {
        // For a constant the range field holds its value, hence the other label.
        const std::string doc = std::string(v.meaning) + ". Unit: " + std::string(v.unit) + ". " +
                                (v.role == VariableRole::constant ? "Value: " : "Range: ") + std::string(v.range) + ". " +
                                std::string(role_sentence(v.role));
        variables.push_back({{"name", v.name},
                             {"kind", role_name(v.role)},
                             {"meaning", v.meaning},
                             {"unit", v.unit},
                             {"range", v.range},
                             {"doc", doc}});
    }
    reply.body = {{"names", {{"builtins", builtins}, {"examples", example_names(state.setup.examples_dir)}}},
                  {"variables", variables},
                  {"budget", check::kHeaviestWeight}};
    return reply;
}

Reply check_operation(ServiceState& state, const Request& request) {
    const std::string name = string_field(request.body, "name");
    const std::string text = string_field(request.body, "text");
    // The size is checked before the text is copied and the check runs.
    if (text.size() > tools::kProgramFileLimit)
        throw RequestError("The program is larger than " + std::to_string(tools::kProgramFileLimit / 1024) + " KiB.");
    check::CheckOptions options;
    options.seed = static_cast<uint32_t>(number_field(request.body, "seed", 0, 0xFFFFFFFF, 1));
    const auto explore = request.body.find("explore");
    // A missing field means true. Another type is refused here, since get<bool> would throw the
    // JSON library's own exception instead.
    if (explore != request.body.end() && !explore->is_boolean()) throw RequestError("The request's explore should be true or false.");
    if (explore == request.body.end() || explore->get<bool>()) {
        // A check without exploration does not come here, so it does not wait for the spread to be
        // made.
        if (!state.check_opponents) state.check_opponents = check::spread_of_builtins();
        options.opponents = *state.check_opponents;
    } else {
        options.random_states = 0;   // what the text shows without running it
    }
    // The check takes raw bytes, so its columns count the UTF-8 bytes of this same text, which is
    // what editor_span expects.
    const std::vector<uint8_t> source(text.begin(), text.end());
    const check::CheckReport report = check::check_program(source, program_file_name(name), options);
    json diagnostics = json::array();
    const bool explored = options.random_states > 0;
    for (const check::Finding& f : report.findings) {
        // A block no state entered says something only of an exploration.
        if (!explored && f.kind == check::FindingKind::never_entered) continue;
        // A finding with line or column 0 is shown at 1. The line sent below is raised in the same
        // way, so that it matches the row the span was measured in.
        const EditorSpan span = editor_span(text, std::max(f.line, 1), std::max(f.column, 1));
        diagnostics.push_back({{"line", std::max(f.line, 1)},
                               {"column", span.column},
                               {"end_column", span.end_column},
                               {"severity", kSeverityNames[static_cast<size_t>(f.severity)]},
                               {"kind", check::kind_name(f.kind)},
                               {"message", f.text},
                               {"english", f.english},
                               {"state", f.state}});
    }
    Reply reply;
    reply.body = {{"diagnostics", diagnostics},
                  {"weight", {{"used", report.weight}, {"budget", check::kHeaviestWeight}}},
                  {"loaded", report.loaded}};
    return reply;
}

}  // namespace k2::playground
