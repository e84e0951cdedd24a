/*
 * Works out which variables a program's text mentions and whether a run has written a given one.
 * The scans written here share a helper that skips string literals, so a letter inside quotes is
 * not taken for a variable. The write test reads no text: it relies on what a RunFrame recorded of
 * the run.
 */
#include "tools/lab/debug_values.hpp"

#include "kordal/names.hpp"

namespace k2::lab {
namespace {

// Calls `f(byte, index)` for each byte of a loaded text outside its string literals.
template <typename F>
void outside_strings(const std::vector<uint8_t>& text, F f) {
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A quote only flips the state and is never passed to `f`. After an unpaired quote the
        // rest of the text counts as string.
        if (text[i] == '"') in_string = !in_string;
        else if (!in_string) f(text[i], i);
    }
}

}  // namespace

std::vector<TracedVariable> used_variables(const std::vector<uint8_t>& text) {
    std::array<bool, kSystemVariables> system{};
    std::array<bool, kConstants> constants{};
    outside_strings(text, [&](uint8_t b, size_t) {
        if (is_token(b)) system[b - kFirstToken] = true;
        if (is_constant_letter(b)) constants[b - 'A'] = true;
    });
    std::vector<TracedVariable> out;
    for (size_t i = 0; i < system.size(); ++i)
        if (system[i]) out.push_back({std::string(kSystemVariableNames[i]), TracedVariable::Kind::system, static_cast<int>(i)});
    // Only user entries are taken from this list, since system variables and constants come from
    // the scan above.
    for (const TracedVariable& v : default_variables(text))
        if (v.kind == TracedVariable::Kind::user) out.push_back(v);
    for (size_t i = 0; i < constants.size(); ++i)
        if (constants[i]) out.push_back({std::string(kConstantNames[i]), TracedVariable::Kind::constant, static_cast<int>(i)});
    return out;
}

bool reads_system_variables(const std::vector<uint8_t>& text) {
    bool reads = false;
    outside_strings(text, [&](uint8_t b, size_t) { reads = reads || is_token(b); });
    return reads;
}

bool assigned_in_run(const RunFrame& run, const TracedVariable& v, const std::array<int16_t, kSystemVariables>& system,
                     const std::array<int16_t, kUserVariables + 1>& user) {
    const auto i = static_cast<size_t>(v.index);
    switch (v.kind) {
        // Without an exact run only a changed value shows: a user variable that began at 5 and was
        // set to 5 again counts as not written.
        case TracedVariable::Kind::system: return run.exact ? run.system_assigned[i] : system[i] != run.loaded[i];
        case TracedVariable::Kind::user: return run.exact ? run.user_assigned[i] : user[i] != run.user_at_start[i];
        case TracedVariable::Kind::constant: return false;
    }
    return false;
}

}  // namespace k2::lab
