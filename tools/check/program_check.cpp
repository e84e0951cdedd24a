/*
 * Turns one program's source into a sorted list of findings, stopping early when it weighs too
 * much or fails to load. A program that loads goes through two kinds of examination: explore()
 * runs it in many states and returns what the runs met, and two passes here read the decoded
 * operations and the loaded text without running anything. Positions throughout are offsets in the
 * loaded text, and Places turns them into line and column of the source just before a finding is
 * stored. The weight must be measured first, because it gives the size of the map that Places
 * builds.
 */
#include "tools/check/program_check.hpp"

#include <algorithm>
#include <bitset>
#include <memory>

#include "datafile/builtin_names.hpp"
#include "kordal/decoded.hpp"
#include "kordal/loader.hpp"
#include "kordal/messages.hpp"
#include "kordal/run_observer.hpp"
#include "kordal/source_map.hpp"
#include "kordal/source_reader.hpp"
#include "kordal/text_walk.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"
#include "tools/check/check_explore.hpp"
#include "ui/builtin_program.hpp"

namespace k2::check {
namespace {

// The built-ins played against: the middle and the top of each rank's ladder, by number (rank
// times 10 plus stage minus 1).
constexpr std::array<int, 4> kSpread = {
    4,    // easy_5
    14,   // normal_5
    24,   // hard_5
    29,   // hard_a
};

// A load error raised through kordal_error, stopped before its report.
struct LoadStop {
    KordalMessage message;
    uint32_t position;
};

class LoadWatcher : public RunObserver {
   public:
    void before_statement(Context&) override {}
    void after_run(Context&) override {}
    // Throwing from here unwinds the loader back to the catch in check_program. The position is
    // copied out of the run state because LoadStop is all that reaches the handler.
    void on_error(Context& ctx, KordalMessage message) override { throw LoadStop{message, ctx.programs.run.position}; }
};

// Line and column of positions of a loaded text in its source.
class Places {
   public:
    // Keeps a view of the source, not a copy, so the caller's bytes must outlive this object.
    Places(std::span<const uint8_t> source, size_t loaded_size)
        : source_(source), points_(map_source_points(source, loaded_size)) {}

    void place(Finding& f, uint32_t position) const {
        // A position past the mapped bytes (the zeros at the end) lies on the last line.
        size_t p = position;
        while (p > 0 && (p >= points_.size() || points_[p].line == 0)) --p;
        if (points_.empty() || points_[p].line == 0) {
            f.line = 1;
            f.column = 1;
            return;
        }
        f.line = points_[p].line;
        const size_t offset = points_[p].offset;
        // Columns count bytes from 1 after the last newline. In "a\nbc" the c has offset 3 and its
        // line starts at offset 2, giving column 2.
        size_t start = offset;
        while (start > 0 && source_[start - 1] != '\n') --start;
        f.column = static_cast<int32_t>(offset - start) + 1;
    }

   private:
    std::span<const uint8_t> source_;
    std::vector<SourcePoint> points_;
};

// Both a run error and an error that no run reached come through here, so either one counts as an
// error in has_errors.
Finding language_error(FindingKind kind, KordalMessage message) {
    Finding f;
    f.kind = kind;
    f.severity = Severity::error;
    f.message = message;
    f.text = std::string(message_text(message));
    f.english = std::string(message_text_english(message));
    return f;
}

Finding described(FindingKind kind, Severity severity, std::string english) {
    Finding f;
    f.kind = kind;
    // Copy into text first: the next line but one moves the string away.
    f.severity = severity;
    f.text = english;
    f.english = std::move(english);
    return f;
}

// Twenty variables share a letter: index 25 gives 25 / 20 = 1, the letter y, and 25 % 20 = 5, so
// y5.
std::string user_variable_name(int index) {
    static constexpr char kLetters[] = "xyzw";
    return kLetters[index / 20] + std::to_string(index % 20);
}

// Whether the operation reads a word of its own (`kind`, `arg`): the simple operands.
bool reads_operand(DecodedCode code) {
    // An operand shape takes a run of consecutive codes, one for each operator, so membership is a
    // range test from the shape's first code. Reordering the enum or adding an operator outside
    // its run would break this.
    const int c = static_cast<int>(code);
    const auto in = [c](DecodedCode shape, int count) {
        return c >= static_cast<int>(shape) && c < static_cast<int>(shape) + count;
    };
    return code == DecodedCode::load || code == DecodedCode::keep_operand || code == DecodedCode::operand ||
           in(DecodedCode::unary_operand, kUnaryOps) || in(DecodedCode::binary_operand, kBinaryOps) ||
           in(DecodedCode::binary_operand_last, kBinaryOps) || in(DecodedCode::pair, 4 * kBinaryOps);   // pair, pair_keep, pair_assign_user, pair_assign_system;
}

// The user variables a run reads before any statement before them assigns them: in the first
// run they read 0. Runs go through the text from the start with no way back, so the decoded
// operations' order is the order of a run. A read inside the statement that assigns the same
// variable (a counter: x0+=1, x0=(x0+1)) is the writer's intent and is not shown.
void reads_before_set(const DecodedProgram& program, const Places& places, std::vector<Finding>& out) {
    const std::vector<DecodedOp>& ops = program.ops;
    // One bit more than the variables, so an arg equal to kUserVariables is still a valid index;
    // the range check below comes before test(), which throws past the end.
    std::bitset<kUserVariables + 1> assigned, shown;
    bool computed = false;   // an assignment through a computed subscript came first: it may be any
    for (size_t i = 0; i < ops.size(); ++i) {
        const DecodedOp& op = ops[i];
        // Text order alone decides: an assignment inside a block that a run may skip also counts
        // as assigned from here on.
        if (op.code == DecodedCode::assign_user || op.code == DecodedCode::assign_user_operand) assigned.set(op.arg);
        if (op.code == DecodedCode::assign_target) computed = true;
        if (computed || !reads_operand(op.code) || static_cast<OperandKind>(op.kind) != OperandKind::user) continue;
        if (op.arg > kUserVariables || assigned.test(op.arg) || shown.test(op.arg)) continue;
        // The statement's own assignment: the next assignment after the read, before a new statement.
        bool own = false;
        // For x0=(x0+1) the read of index 0 is followed by an assignment to index 0, so it is the
        // statement's own. For y3=(x0+1) the next assignment is to index 23, so the read of x0 is
        // shown.
        for (size_t k = i + 1; k < ops.size(); ++k) {
            const DecodedCode c = ops[k].code;
            if (c == DecodedCode::assign_user || c == DecodedCode::assign_user_operand) {
                own = ops[k].arg == op.arg;
                break;
            }
            if (c == DecodedCode::assign_system || c == DecodedCode::assign_system_operand || c == DecodedCode::assign_target ||
                c == DecodedCode::select || c == DecodedCode::end || c == DecodedCode::keep)
                break;
        }
        if (own) continue;
        // Marked only once a note is certain, so a variable gets one note, at its first read that
        // is not a counter's.
        shown.set(op.arg);
        Finding f = described(FindingKind::read_before_set, Severity::note,
                              user_variable_name(op.arg) + " is read before any statement assigns it: the first run reads 0");
        places.place(f, op.position);
        out.push_back(std::move(f));
    }
}

// The blocks with statements that no run entered; a block inside one is not shown again.
void blocks_never_entered(std::span<const uint8_t> text, const std::vector<bool>& entered, const Places& places,
                          std::vector<Finding>& out) {
    // Positions below this lie in a block already shown. The walk still goes through them, but
    // their braces add no finding.
    size_t shown_until = 0;
    uint8_t previous = 0;
    for (size_t i = 0; i < text.size() && text[i] != 0;) {
        const uint8_t b = text[i];
        // A brace inside a printed string is text, so the whole literal is stepped over. Without a
        // closing quote nothing after it can be told apart, and the walk ends.
        if (b == '"' && previous == '?') {
            const size_t end = string_literal_end(text, i);
            if (end == kNoEnd) break;
            previous = '"';
            i = end + 1;
            continue;
        }
        if (is_block_brace(b, previous)) {
            // The block's first statement begins after the brace's full width. This is the
            // position the watcher marks when a run enters, so the two must agree.
            const size_t first = i + kBraceWidth;
            // An empty block has no statement for a run to begin, so it would look unentered in
            // any exploration and is left out.
            if (i >= shown_until && byte_at(text, first) != '}' && !(first < entered.size() && entered[first])) {
                Finding f = described(FindingKind::never_entered, Severity::note, "no state entered this block");
                places.place(f, static_cast<uint32_t>(i));
                out.push_back(std::move(f));
                shown_until = i + jump_distance(text, i);
            }
            previous = b;
            i = first;
            continue;
        }
        previous = b;
        ++i;
    }
}

}  // namespace

bool CheckReport::has_errors() const {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::error; });
}

const char* severity_name(Severity s) {
    switch (s) {
        case Severity::error: return "error";
        case Severity::warning: return "warning";
        case Severity::note: return "note";
    }
    return "?";
}

const char* kind_name(FindingKind k) {
    switch (k) {
        case FindingKind::load_error: return "load error";
        case FindingKind::too_heavy: return "too heavy";
        case FindingKind::run_error: return "run-time error";
        case FindingKind::unreached_error: return "error not reached";
        case FindingKind::bad_direction: return "direction out of range";
        case FindingKind::read_before_set: return "read before set";
        case FindingKind::never_entered: return "block never entered";
    }
    return "?";
}

// Gives the whole spread or nothing: if reading a built-in ends in ProgramExit, the sides gathered
// so far are dropped, and the caller gets an empty list.
std::vector<SideRecord> spread_of_builtins() {
    std::vector<SideRecord> sides;
    try {
        auto ctx = std::make_unique<Context>();
        ctx->files = host_files_from_process();
        for (int k : kSpread) {
            const std::vector<uint8_t> block = read_builtin_block(*ctx, k);
            SideRecord side;
            side.builtin = true;
            side.program_name = builtin_name(k);
            side.info.player_name = side.program_name;
            // The source is the part of the block before the first byte that ends_source accepts,
            // or the whole block if there is none.
            side.source.assign(block.begin(), std::find_if(block.begin(), block.end(), ends_source));
            sides.push_back(std::move(side));
        }
    } catch (const ProgramExit&) {
        sides.clear();
    }
    return sides;
}

// A refusal for weight or at load returns a report with that single finding and loaded not set
// here; the later passes need a text that loaded.
CheckReport check_program(std::span<const uint8_t> source, const std::string& file_name, const CheckOptions& options) {
    CheckReport report;
    report.weight = measure_program(source);
    if (report.weight < 0) {
        Finding f = described(FindingKind::too_heavy, Severity::error,
                              "the program weighs more than " + std::to_string(kHeaviestWeight) + ": the game cannot load it");
        f.line = 1;
        f.column = 1;
        report.findings.push_back(std::move(f));
        return report;
    }

    auto ctx = std::make_unique<Context>();
    LoadWatcher load_watcher;
    ctx->programs.run.observer = &load_watcher;
    // Built before the load, since a load error needs a place too. The cast is sound only because
    // a negative weight has already returned.
    const Places places(source, static_cast<size_t>(report.weight));
    try {
        load_program_source(*ctx, 1, source, false, file_name);
    } catch (const LoadStop& stop) {
        Finding f = language_error(FindingKind::load_error, stop.message);
        places.place(f, stop.position);
        report.findings.push_back(std::move(f));
        return report;
    }
    // Only the load is watched from here; explore() makes its own contexts and attaches its own
    // watchers.
    ctx->programs.run.observer = nullptr;
    report.loaded = true;
    const ProgramSlot& slot = ctx->programs.slot[1];

    const Exploration e = explore(source, file_name, options);
    report.states = e.runs;
    report.heaviest_run = e.heaviest_run;
    for (const Met& m : e.met) {
        Finding f;
        if (m.kind == FindingKind::run_error) {
            // The watcher stores a message with each run_error, so the optional holds a value
            // here. It is empty for a bad direction.
            f = language_error(m.kind, *m.message);
        } else {
            // The position of this finding is where the run stood when it finished, not the
            // statement that set di.
            f = described(m.kind, Severity::error, "the run leaves di outside 0 to 8: the physics stops the match");
        }
        // The seats are bits: 3 is both and becomes -1, 1 is the right side and becomes 0, 2 is
        // the left and becomes 1.
        f.seat = m.seats == 3 ? -1 : m.seats == 1 ? 0 : 1;
        f.state = m.state;
        f.reproduce = m.reproduce;
        places.place(f, m.position);
        report.findings.push_back(std::move(f));
    }
    // The errors the decoder settled at load: every run that gets there meets them.
    std::vector<std::pair<KordalMessage, uint32_t>> settled;
    for (const DecodedOp& op : slot.decoded.ops) {
        if (op.code != DecodedCode::fail) continue;
        const auto message = static_cast<KordalMessage>(op.sub);
        // Message and position must both match, so a different error met at the same place does
        // not hide this one.
        const bool met = std::any_of(e.met.begin(), e.met.end(),
                                     [&](const Met& m) { return m.message == message && m.position == op.position; });
        if (met || std::find(settled.begin(), settled.end(), std::pair{message, uint32_t{op.position}}) != settled.end())
            continue;
        settled.emplace_back(message, op.position);
        Finding f = language_error(FindingKind::unreached_error, message);
        places.place(f, op.position);
        report.findings.push_back(std::move(f));
    }
    // This pass follows the decoded operations, while the next needs only the loaded text and the
    // watcher's marks and so runs either way.
    if (slot.decoded.decoded()) reads_before_set(slot.decoded, places, report.findings);
    blocks_never_entered(slot.text, e.statements, places, report.findings);

    // Severity sorts by the order of its enum, then by place. Stability keeps findings that tie in
    // the order they were added: met in runs, unreached errors, early reads, unentered blocks.
    std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
        if (a.severity != b.severity) return a.severity < b.severity;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
    return report;
}

}  // namespace k2::check
