// The interpreter's record of each player's program: the loaded, tokenized text and the
// variables that live between runs, plus the state of the run in progress.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kordal/decoded.hpp"
#include "platform/host/host_text.hpp"
#include "state/program_frame.hpp"
#include "state/tape_state.hpp"

namespace k2 {

struct Context;
class RunObserver;

inline constexpr int kInternalVariables = 40;   // one per nest level
inline constexpr int kUserVariables = 80;       // x0-x19, y0-y19, z0-z19, w0-w19
inline constexpr int kMaxNestLevel = 39;        // the deepest nest level a run may reach
inline constexpr int kMaxTermDepth = 400;       // terms inside terms (unary chains, subscripts)

struct ProgramSlot {
    std::optional<std::string> file_name;     // absent for a built-in program
    std::vector<uint8_t> text;                // the loaded text; size == measured size
    DecodedProgram decoded;                   // the text decoded at load (kordal/decoded.hpp)
    std::vector<uint8_t> source;              // the bytes it was loaded from (a built-in's scrambled)
    bool builtin = false;                     // loaded from a built-in block
    std::array<int16_t, kInternalVariables> internal{};
    std::array<int16_t, kUserVariables + 1> user{};  // + the spare word that w20 reaches
    bool human = false;
};

// Interpolation tables of the sine and the arc tangent, in steps of 158 milliradians (of 0.158
// of the tangent for the arc tangent). Rebuilt at every load.
struct TrigTables {
    std::array<int16_t, 11> sin_base{};
    std::array<int16_t, 10> sin_slope{};
    std::array<int16_t, 8> atan_base{};
    std::array<int16_t, 7> atan_slope{};
};

// The controls a side had after the previous tick's stepping (what bk, re and di load from).
struct PreviousControls {
    int16_t direction = 0;    // world terms
    int16_t repulsion = 0;    // 0 or 1
    int16_t brake = 0;        // 0 or 1
};

// The language's error messages (texts in kordal/messages.hpp, same order).
enum class KordalMessage : uint8_t {
    unmatched_quote,
    unmatched_brace,
    nest_too_deep,
    divide_by_zero,
    negative_root,
    not_binary_operator,
    end_in_group,
    not_unary_operator,
    end_without_at,
    not_statement,
    brace_expected,
    brace_or_bracket_expected,
    assignment_expected,
    bad_marker_index,
    marker_comma_missing,
    bad_hex_escape,
    bad_subscript,
};

// Where a program's output statements write: the two standard streams, Shift-JIS bytes.
// Null means the process's own streams; tests and tools put a collector here.
using ProgramOutputSink = void (*)(Context& ctx, HostStream stream, std::string_view bytes);

// The state of the run in progress (one for the process: runs never overlap).
struct InterpreterState {
    uint32_t position = 0;          // index into the current player's text
    uint8_t current_player = 0;     // 0 right, 1 left
    uint8_t nest_level = 0;         // 0..kMaxNestLevel
    uint16_t term_depth = 0;        // terms being read, one inside the other
    const uint8_t* text = nullptr;  // the current player's text while a run lasts
    uint32_t size = 0;              // its size in bytes
    int16_t* internal = nullptr;    // the current player's internal variables while a run lasts
    int16_t* user = nullptr;        // and its user variables
    std::optional<KordalMessage> last_error;  // the message of the last kordal_error
    RunObserver* observer = nullptr; // a tool watching the runs (kordal/run_observer.hpp); not owned
};

// Which reader runs the programs: the decoded form where a program has one, or always the byte
// reader (the reference the decoded form is tested against).
enum class ProgramReader : uint8_t { decoded, bytes };

struct ProgramSlots {
    std::array<ProgramSlot, 2> slot{};             // [0] right, [1] left
    std::array<int16_t, kSystemVariables> system{};  // shared table, refilled before each run
    std::array<int16_t, kConstants> constants{};   // refilled (ms, mr) before each run
    std::array<PreviousControls, 2> previous_controls{};  // [0] right, [1] left
    TrigTables trig;
    InterpreterState run;
    ProgramOutputSink output = nullptr;
    // Where a recorded match keeps what the runs draw with ?@ and ?? and print (not owned; null:
    // nothing kept). Set by the tape while a match is recorded.
    RunOutput* kept_output = nullptr;
    ProgramReader reader = ProgramReader::decoded;
};

}  // namespace k2
