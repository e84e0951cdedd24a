// The statement loop, the selection and the assignment forms.
#include "kordal/grammar.hpp"
#include "kordal/interpreter.hpp"
#include "kordal/output.hpp"
#include "kordal/run_access.hpp"
#include "kordal/run_observer.hpp"
#include "kordal/text_walk.hpp"
#include "kordal/variables.hpp"

namespace k2 {
namespace {

void assign(Context& ctx, int16_t& variable) {
    const AssignRow* row = assign_form(peek(ctx), peek(ctx, 1));
    if (row == nullptr) kordal_error(ctx, KordalMessage::assignment_expected);
    ctx.programs.run.position += row->second == 0 ? 1 : 2;
    int16_t& running = internal_variable(ctx);
    if (row->reads_term) running = eval_term(ctx);
    variable = assigned_value(row->form, variable, running);
}

// Moves from the "{" at the position to the byte after its block.
void skip_block(Context& ctx) {
    InterpreterState& run = ctx.programs.run;
    run.position += static_cast<uint32_t>(jump_distance({run.text, run.size}, run.position));
}

// "[" {block} "]": runs block n for a running value n (block 0 for n < 0, none past the last).
BlockEnd selection(Context& ctx) {
    InterpreterState& run = ctx.programs.run;
    const int16_t n = internal_variable(ctx);
    ++run.position;
    if (peek(ctx) != '{') kordal_error(ctx, KordalMessage::brace_expected);
    for (int skipped = 0; skipped < n && peek(ctx) != ']'; ++skipped) {
        if (peek(ctx) != '{') kordal_error(ctx, KordalMessage::brace_or_bracket_expected);
        skip_block(ctx);
    }
    if (peek(ctx) == '{') {
        // The loader's limit on nested braces keeps blocks within the internal variables; a text
        // whose string literals hide braces from the loader is stopped here instead.
        if (run.nest_level >= kMaxNestLevel) kordal_error(ctx, KordalMessage::nest_too_deep);
        run.position += kBraceWidth;
        ++run.nest_level;
        const BlockEnd end = exec_block(ctx);
        --run.nest_level;
        if (end == BlockEnd::at) return BlockEnd::at;
        while (peek(ctx) != ']') {
            if (peek(ctx) != '{') kordal_error(ctx, KordalMessage::brace_or_bracket_expected);
            skip_block(ctx);
        }
    } else if (peek(ctx) != ']') {
        kordal_error(ctx, KordalMessage::brace_or_bracket_expected);
    }
    ++run.position;
    return BlockEnd::closed;
}

}  // namespace

BlockEnd exec_block(Context& ctx) {
    InterpreterState& run = ctx.programs.run;
    for (;;) {
        const uint8_t b = peek(ctx);
        if (run.observer != nullptr && b != '}') run.observer->before_statement(ctx);
        if (b == '(') {
            const int16_t value = eval_term(ctx);
            internal_variable(ctx) = value;
        } else if (b == '[') {
            if (selection(ctx) == BlockEnd::at) return BlockEnd::at;
        } else if (b == '}') {
            ++run.position;
            return BlockEnd::closed;
        } else if (b == 0) {
            kordal_error(ctx, KordalMessage::end_without_at);
        } else if (b == '@') {
            return BlockEnd::at;
        } else if (b == ':') {
            dump_variables(ctx);
        } else if (is_user_letter(b)) {
            assign(ctx, user_variable(ctx));
        } else if (is_token(b)) {
            run.position += kTokenWidth;
            assign(ctx, ctx.programs.system[b - kFirstToken]);
        } else if (b == '?') {
            ++run.position;
            output_statement(ctx, HostStream::output);
        } else if (b == 'f' && peek(ctx, 1) == '?') {
            run.position += 2;
            output_statement(ctx, HostStream::error);
        } else {
            kordal_error(ctx, KordalMessage::not_statement);
        }
    }
}

}  // namespace k2
