// Terms, groups and the operators of the language. Every value is a 16-bit signed word;
// comparisons give 0 for true.
#include "kordal/grammar.hpp"
#include "kordal/interpreter.hpp"
#include "kordal/text_walk.hpp"
#include "arith/random.hpp"

namespace k2 {
namespace {

// Counts the operands of unary operators and the subscripts being read one inside the other.
// Such chains have no nest level of its own (groups do, and are bounded by it); this bound keeps
// the reading's depth, and so its stack, limited.
class TermDepth {
public:
    explicit TermDepth(Context& ctx) : run_(ctx.programs.run) {
        if (++run_.term_depth > kMaxTermDepth) kordal_error(ctx, KordalMessage::nest_too_deep);
    }
    ~TermDepth() { --run_.term_depth; }
    TermDepth(const TermDepth&) = delete;
    TermDepth& operator=(const TermDepth&) = delete;

private:
    InterpreterState& run_;
};

}  // namespace

int16_t& user_variable(Context& ctx) {
    InterpreterState& run = ctx.programs.run;
    const uint32_t at = run.position;   // the letter; the caller has seen it inside the text
    const int base = kUserBase[run.text[at]];
    const uint8_t first = at + 1 < run.size ? run.text[at + 1] : 0;
    const uint8_t second = at + 2 < run.size ? run.text[at + 2] : 0;
    int subscript;
    if (one_digit_subscript(first, second)) {
        // The common one-digit subscript, read as the number term it is.
        subscript = first - '0';
        run.position = at + 2;
    } else {
        run.position = at + 1;
        const TermDepth depth(ctx);
        subscript = eval_term(ctx);
    }
    if (subscript < 0 || subscript > kMaxSubscript) kordal_error(ctx, KordalMessage::bad_subscript);
    return run.user[base + subscript];
}

namespace {

int16_t eval_group(Context& ctx);

// One term. The flat kinds are read in place; a group or a unary operation is a call.
[[gnu::always_inline]] inline int16_t term(Context& ctx) {
    InterpreterState& run = ctx.programs.run;
    const uint8_t b = peek(ctx);
    switch (kTermKinds[b]) {
        case TermKind::group: return eval_group(ctx);
        case TermKind::number: {
            // Digits up to the first other byte; the value keeps its low 16 bits.
            uint32_t value = 0;
            uint32_t pos = run.position;
            while (pos < run.size && is_digit(run.text[pos])) value = value * 10 + (run.text[pos++] - '0');
            run.position = pos;
            return static_cast<int16_t>(static_cast<uint16_t>(value));
        }
        case TermKind::end:  // the end of the text reads as 0 and takes one byte
            ++run.position;
            return 0;
        case TermKind::user: return user_variable(ctx);
        case TermKind::system:
            run.position += kTokenWidth;
            return ctx.programs.system[b - kFirstToken];
        case TermKind::constant:
            run.position += kTokenWidth;
            return ctx.programs.constants[b - 'A'];
        case TermKind::unary: break;
    }
    return operate1(ctx);
}

// "(" term {binary-operator term} ")": the running value lives at the group's own nest level.
int16_t eval_group(Context& ctx) {
    InterpreterState& run = ctx.programs.run;
    if (run.nest_level >= kMaxNestLevel) kordal_error(ctx, KordalMessage::nest_too_deep);
    ++run.nest_level;
    ++run.position;
    const int16_t first = term(ctx);
    run.internal[run.nest_level] = first;
    while (peek(ctx) != ')') operate2(ctx);
    ++run.position;
    const int16_t value = run.internal[run.nest_level];
    --run.nest_level;
    return value;
}

}  // namespace

int16_t eval_term(Context& ctx) { return term(ctx); }

void operate2(Context& ctx) {
    InterpreterState& run = ctx.programs.run;
    const uint8_t b = peek(ctx);
    uint32_t length = 0;
    const int row = binary_row(b, peek(ctx, 1), length);
    if (row < 0) kordal_error(ctx, b == 0 ? KordalMessage::end_in_group : KordalMessage::not_binary_operator);
    run.position += length;
    const int16_t right = term(ctx);
    const BinaryRow& op = kBinaryOperators[static_cast<size_t>(row)];
    if (op.divides && right == 0) kordal_error(ctx, KordalMessage::divide_by_zero);
    int16_t& running = run.internal[run.nest_level];
    running = binary_value(ctx, op.op, running, right);
}

int16_t operate1(Context& ctx) {
    const int index = kUnaryIndex[peek(ctx)];
    if (index < 0) kordal_error(ctx, KordalMessage::not_unary_operator);
    ++ctx.programs.run.position;
    const auto op = static_cast<UnaryOp>(index);
    // The random draw comes before the operand is read.
    const int32_t drawn = op == UnaryOp::random ? next_random(ctx.random) : 0;
    int16_t v;
    {
        const TermDepth depth(ctx);
        v = eval_term(ctx);
    }
    if (op == UnaryOp::root && v < 0) kordal_error(ctx, KordalMessage::negative_root);
    return unary_value(ctx, op, v, drawn);
}

}  // namespace k2
