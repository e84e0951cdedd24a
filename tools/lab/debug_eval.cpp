/*
 * Reads an expression typed at the prompt with the interpreter's own term reader, so it follows
 * the language's rules and needs no second parser. compile_expression turns the text into loaded
 * bytes; evaluate points the match's interpreter state at those bytes and runs the reader over
 * them. Both evaluating functions work on the live context, so each first copies what a term can
 * change, to be put back on return or throw, and swaps in an observer that turns an error into an
 * exception caught here.
 */
#include "tools/lab/debug_eval.hpp"

#include "kordal/interpreter.hpp"
#include "kordal/loader.hpp"
#include "kordal/messages.hpp"
#include "kordal/run_observer.hpp"
#include "shell/context.hpp"

namespace k2::lab {
namespace {

// An error inside the expression, thrown out of the term reader.
struct ExpressionFault {
    KordalMessage message;
};

// Stands in for the session's observer while an expression is read: no statement runs, and an
// error ends only the expression.
class ExpressionTrap : public RunObserver {
public:
    void before_statement(Context&) override {}
    void after_run(Context&) override {}
    void on_error(Context&, KordalMessage message) override { throw ExpressionFault{message}; }
};

// Everything reading a term can change, put back when it goes.
class Saved {
public:
    // The copied run state includes the observer, text and position, so putting it back also
    // undoes the redirections made for the expression. Internal variables are kept for this side
    // only, and user variables not at all.
    Saved(Context& ctx, int side)
        : ctx_(ctx), run_(ctx.programs.run), system_(ctx.programs.system), constants_(ctx.programs.constants),
          random_(ctx.random), side_(side), internal_(ctx.programs.slot[static_cast<size_t>(side)].internal) {}
    ~Saved() {
        ctx_.programs.run = run_;
        ctx_.programs.system = system_;
        ctx_.programs.constants = constants_;
        ctx_.random = random_;
        ctx_.programs.slot[static_cast<size_t>(side_)].internal = internal_;
    }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;

private:
    Context& ctx_;
    InterpreterState run_;
    std::array<int16_t, kSystemVariables> system_;
    std::array<int16_t, kConstants> constants_;
    RandomState random_;
    int side_;
    std::array<int16_t, kInternalVariables> internal_;
};

}  // namespace

std::optional<Expression> compile_expression(const std::string& text, std::string& error) {
    if (text.find_first_not_of(" \t") == std::string::npos) {
        error = "an expression is needed";
        return std::nullopt;
    }
    // Parentheses pass: "1)+(2" becomes "(1)+(2)" and is turned down later by evaluate, which
    // finds bytes left after the first group.
    if (text.find_first_of("{}[]@:;\n") != std::string::npos) {
        error = "an expression holds no braces, brackets, \"@\", \":\" or \";\"";
        return std::nullopt;
    }
    const std::string group = "(" + text + ")";
    const std::span<const uint8_t> source(reinterpret_cast<const uint8_t*>(group.data()), group.size());
    const int16_t measured = measure_program(source);
    if (measured < 0) {
        error = "the expression is too long";
        return std::nullopt;
    }
    Expression e{text, compact_text(source, measured)};
    tokenize_names(e.loaded);
    return e;
}

Value evaluate(Context& ctx, int side, const Expression& e, bool live, const Frame& frame) {
    Saved saved(ctx, side);
    InterpreterState& run = ctx.programs.run;
    ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(side)];
    // Both sides share one system table and one set of constants, so outside its run a side's
    // values have to come from its own frame.
    if (!live) {
        ctx.programs.system = frame.system;
        ctx.programs.constants = frame.constants;
        run.nest_level = 0;
    }
    ExpressionTrap trap;
    run.current_player = static_cast<uint8_t>(side);
    run.text = e.loaded.data();
    run.size = static_cast<uint32_t>(e.loaded.size());
    run.position = 0;
    run.term_depth = 0;
    run.internal = slot.internal.data();
    // User variables come from the slot even when a frame is used, so they are the current ones.
    run.user = slot.user.data();
    run.observer = &trap;
    Value v;
    try {
        v.value = eval_term(ctx);
        v.ok = true;
        // The group must be the whole expression: what is left is the loader's zero padding.
        for (uint32_t i = run.position; i < run.size; ++i) {
            if (e.loaded[i] != 0) {
                v.ok = false;
                v.error = "not one expression: it goes on after its end";
                break;
            }
        }
    } catch (const ExpressionFault& fault) {
        v.error = message_text_both(fault.message);
    }
    return v;
}

// Text, nest level and variable pointers stay those of the running program and only position and
// observer are switched, so `side` must be the one whose run is in progress.
std::optional<int16_t> evaluate_program_term(Context& ctx, int side, uint32_t position) {
    Saved saved(ctx, side);
    InterpreterState& run = ctx.programs.run;
    ExpressionTrap trap;
    run.position = position;
    run.observer = &trap;
    try {
        return eval_term(ctx);
    } catch (const ExpressionFault&) {
        return std::nullopt;
    }
}

}  // namespace k2::lab
