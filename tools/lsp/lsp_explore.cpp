// The exploration the server runs after a pause in typing: the lab's check, whose findings of
// the loader are left out (the server reports those at once, from the loader itself).
#include "tools/check/program_check.hpp"
#include "tools/lsp/lsp_server.hpp"

#include <algorithm>

namespace k2::lsp {
namespace {

// The start of each source line in the game's bytes, line 1 first.
std::vector<uint32_t> line_starts(std::span<const uint8_t> source) {
    std::vector<uint32_t> starts{0};
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n') starts.push_back(static_cast<uint32_t>(i + 1));
    }
    return starts;
}

// The check's findings of the program, but for the loader's, placed in the game's bytes.
std::vector<Finding> explore_program(std::span<const uint8_t> source, const check::CheckOptions& options) {
    const check::CheckReport report = check::check_program(source, "program.kdl", options);
    const std::vector<uint32_t> starts = line_starts(source);
    std::vector<Finding> out;
    for (const check::Finding& f : report.findings) {
        if (f.kind == check::FindingKind::load_error || f.kind == check::FindingKind::too_heavy || f.line <= 0) continue;
        Finding finding;
        const auto line = static_cast<size_t>(f.line - 1);
        const uint32_t start = line < starts.size() ? starts[line] : static_cast<uint32_t>(source.size());
        finding.source_offset = start + static_cast<uint32_t>(std::max(f.column - 1, 0));
        finding.error = f.severity == check::Severity::error;
        finding.message = f.message ? f.text : f.english;
        if (f.message) finding.english = f.english;
        if (!f.state.empty()) finding.english += (finding.english.empty() ? "" : "\n") + std::string("reached with ") + f.state;
        out.push_back(std::move(finding));
    }
    return out;
}

}  // namespace

Explorer check_explorer(bool against_builtins) {
    check::CheckOptions options;
    // The opponents come from the data file, found as the game finds it, once.
    if (against_builtins) options.opponents = check::spread_of_builtins();
    return [options](std::span<const uint8_t> source) { return explore_program(source, options); };
}

}  // namespace k2::lsp
