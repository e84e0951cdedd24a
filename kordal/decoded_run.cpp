// A run of a decoded program: the operations one after the other, the term in a register.
#include <array>
#include <iterator>

#include "kordal/decoded.hpp"
#include "kordal/grammar.hpp"
#include "kordal/interpreter.hpp"
#include "kordal/output.hpp"
#include "arith/random.hpp"

namespace k2 {
namespace {

// Raises an error where the byte reader raises it: the position and nest level of the
// operation, the internal variables as they stand.
[[noreturn, gnu::cold]] void raise(Context& ctx, const DecodedOp& op, KordalMessage message) {
    InterpreterState& run = ctx.programs.run;
    run.position = op.position;
    run.nest_level = op.level;
    kordal_error(ctx, message);
}

// Hands the statement at the operation's position to the byte reader.
void place(Context& ctx, const DecodedOp& op) {
    InterpreterState& run = ctx.programs.run;
    run.position = op.position;
    run.nest_level = op.level;
    run.term_depth = 0;
}

// Whether an operator list names every operator of its enum once, in the enum's order.
template <typename Op, size_t N>
constexpr bool in_enum_order(const Op (&list)[N], int count) {
    for (size_t i = 0; i < N; ++i) {
        if (list[i] != static_cast<Op>(i)) return false;
    }
    return static_cast<int>(N) == count;
}

// The binary operators by name, in the order of BinaryOp: each shape of a binary operation has
// one handler per operator, so that the operator is known where its handler is compiled.
#define K2_BINARY_OPERATORS(X, shape)                                                                     \
    X(shape, add) X(shape, subtract) X(shape, multiply) X(shape, divide) X(shape, distance) X(shape, angle) \
    X(shape, modulo) X(shape, remainder) X(shape, milli_multiply) X(shape, milli_divide) X(shape, equal)    \
    X(shape, less_equal) X(shape, greater_equal) X(shape, not_equal) X(shape, less) X(shape, greater)       \
    X(shape, larger) X(shape, smaller) X(shape, parity) X(shape, direction)

#define K2_OPERATOR_NAME(shape, name) BinaryOp::name,
constexpr BinaryOp kOperatorsByName[] = {K2_BINARY_OPERATORS(K2_OPERATOR_NAME, )};
#undef K2_OPERATOR_NAME
static_assert(in_enum_order(kOperatorsByName, kBinaryOps), "K2_BINARY_OPERATORS lists every BinaryOp in its order");

// The unary operators by name, in the order of UnaryOp, likewise.
#define K2_UNARY_OPERATORS(X, shape)                                                                    \
    X(shape, plus) X(shape, minus) X(shape, root) X(shape, negation) X(shape, absolute) X(shape, sine) \
    X(shape, cosine) X(shape, random) X(shape, sign) X(shape, degrees) X(shape, wrap_angle)

#define K2_OPERATOR_NAME(shape, name) UnaryOp::name,
constexpr UnaryOp kUnaryOperatorsByName[] = {K2_UNARY_OPERATORS(K2_OPERATOR_NAME, )};
#undef K2_OPERATOR_NAME
static_assert(in_enum_order(kUnaryOperatorsByName, kUnaryOps), "K2_UNARY_OPERATORS lists every UnaryOp in its order");

// running = running Op right; a right operand 0 is an error for the operators that divide.
template <BinaryOp Op>
[[gnu::always_inline]] inline void apply(Context& ctx, const DecodedOp& op, int16_t& running, int16_t right) {
    if constexpr (kBinaryOperators[static_cast<size_t>(Op)].divides) {
        if (right == 0) raise(ctx, op, KordalMessage::divide_by_zero);
    }
    running = binary_value(ctx, Op, running, right);
}

}  // namespace

// Each operation goes on to the next through a jump of its own (labels as values, a GNU
// extension that GCC and Clang share): a jump's target then follows the operation before it,
// which the processor predicts far better than one shared jump for all (bench_native).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
void run_decoded(Context& ctx, const DecodedProgram& program) {
    // In the order of DecodedCode, from the same lists (kordal/decoded.hpp): the single codes'
    // labels, then each shape's label for every operator.
#define K2_LABEL(shape, name) &&shape##_##name,
#define K2_SINGLE_LABEL(name) &&name,
#define K2_UNARY_SHAPE_LABELS(shape) K2_UNARY_OPERATORS(K2_LABEL, shape)
#define K2_BINARY_SHAPE_LABELS(shape) K2_BINARY_OPERATORS(K2_LABEL, shape)
    static constexpr void* kHandlers[] = {
        K2_DECODED_SINGLE_CODES(K2_SINGLE_LABEL)
        K2_DECODED_UNARY_SHAPES(K2_UNARY_SHAPE_LABELS)
        K2_DECODED_BINARY_SHAPES(K2_BINARY_SHAPE_LABELS)
    };
#undef K2_BINARY_SHAPE_LABELS
#undef K2_UNARY_SHAPE_LABELS
#undef K2_SINGLE_LABEL
#undef K2_LABEL
    static_assert(std::size(kHandlers) == kDecodedCodes);

    InterpreterState& run = ctx.programs.run;
    int16_t* const internal = run.internal;
    int16_t* const user = run.user;
    int16_t* const system = ctx.programs.system.data();
    // The words of the operands by their OperandKind.
    const std::array<const int16_t*, kOperandKinds> words = {program.numbers.data(), system, ctx.programs.constants.data(), user};
    const DecodedOp* const ops = program.ops.data();
    const uint16_t* const targets = program.targets.data();
    int16_t term = 0;
    int target = 0;                                  // the word of an assign_target
    std::array<int16_t, kMaxTermDepth + 1> drawn;    // numbers drawn for the "_" being read
    int draws = 0;
    int16_t* variable = nullptr;                     // the word an assignment writes
    const DecodedOp* op = ops;
    goto* kHandlers[static_cast<size_t>(op->code)];

load:
    term = words[op->kind][op->arg];
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
user_at:
    if (term < 0 || term > kMaxSubscript) raise(ctx, *op, KordalMessage::bad_subscript);
    term = user[op->arg + term];
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
group_value:
    term = internal[op->level];
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
draw:
    drawn[static_cast<size_t>(draws++)] = next_random(ctx.random);
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
random:
    term = unary_value(ctx, UnaryOp::random, term, drawn[static_cast<size_t>(--draws)]);
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
keep:
    internal[op->level] = term;
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
keep_operand:
    internal[op->level] = words[op->kind][op->arg];
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
operand:   // only ever read by the operation before it
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
assign_user:
    variable = &user[op->arg];
    goto assign;
assign_system:
    variable = &system[op->arg];
    goto assign;
assign_target:
    variable = &user[target];
assign: {
    int16_t& running = internal[op->level];
    // "=" is by far the most frequent form: it goes by a branch the processor predicts, not by
    // the switch of the others.
    if (static_cast<AssignForm>(op->sub) == AssignForm::set) {
        running = term;
        *variable = term;
    } else {
        const AssignRow& row = kAssignForms[op->sub];
        if (row.reads_term) running = term;
        *variable = assigned_value(row.form, *variable, running);
    }
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
}
assign_user_operand:
    variable = &user[op->arg];
    goto assign_operand;
assign_system_operand:
    variable = &system[op->arg];
assign_operand: {
    // Only the forms that read a term have an operand.
    int16_t& running = internal[op->level];
    running = words[op[1].kind][op[1].arg];
    const auto form = static_cast<AssignForm>(op->sub);
    *variable = form == AssignForm::set ? running : assigned_value(form, *variable, running);
    op += 2;
    goto* kHandlers[static_cast<size_t>(op->code)];
}
target_at:
    if (term < 0 || term > kMaxSubscript) raise(ctx, *op, KordalMessage::bad_subscript);
    target = op->arg + term;
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
select: {
    // Block n runs for a running value n: block 0 for n < 0; past the last block the last entry
    // of the table (after the "]").
    int16_t& running = internal[op->level];
    if (op->sub != 0) running = term;
    const int n = running;
    const uint16_t* table = targets + op->arg;
    const int blocks = table[0];
    const int k = n < 0 ? 0 : n < blocks ? n : blocks;
    // Blocks 0 and 1 (a truth value's two ways) go by a conditional branch, each to a jump of
    // its own: the processor resolves which way as soon as n is known, where one shared jump
    // would wait for the table and the block's first operation (bench_native).
    if (k == 0) {
        op = ops + table[1];
        goto* kHandlers[static_cast<size_t>(op->code)];
    }
    if (k == 1) {
        op = ops + table[2];
        goto* kHandlers[static_cast<size_t>(op->code)];
    }
    op = ops + table[1 + k];
    goto* kHandlers[static_cast<size_t>(op->code)];
}
jump:
    op = ops + op->arg;
    goto* kHandlers[static_cast<size_t>(op->code)];
    // The unary shapes, one handler each per operator. The decoder writes `random` for "_" (its
    // draw comes first) and nothing for "+"; their handlers here do the same all the same.
#define K2_UNARY(name)                                                                        \
    if constexpr (UnaryOp::name == UnaryOp::root) {                                           \
        if (term < 0) raise(ctx, *op, KordalMessage::negative_root);                          \
    }                                                                                         \
    if constexpr (UnaryOp::name == UnaryOp::random) {                                         \
        term = unary_value(ctx, UnaryOp::random, term, drawn[static_cast<size_t>(--draws)]); \
    } else {                                                                                  \
        term = unary_value(ctx, UnaryOp::name, term, 0);                                      \
    }                                                                                         \
    ++op;                                                                                     \
    goto* kHandlers[static_cast<size_t>(op->code)]
#define K2_UNARY_SHAPES(unused, name)      \
    unary_##name: {                        \
        K2_UNARY(name);                    \
    }                                      \
    unary_operand_##name: {                \
        term = words[op->kind][op->arg];   \
        K2_UNARY(name);                    \
    }
    K2_UNARY_OPERATORS(K2_UNARY_SHAPES, )
#undef K2_UNARY_SHAPES
#undef K2_UNARY

    // The binary shapes, one handler each per operator.
#define K2_OPERAND(o) words[(o).kind][(o).arg]
#define K2_NEXT(n) \
    op += (n);     \
    goto* kHandlers[static_cast<size_t>(op->code)]
#define K2_PAIR(name)                                            \
    int16_t& running = internal[op->level];                      \
    running = K2_OPERAND(op[0]);                                 \
    apply<BinaryOp::name>(ctx, *op, running, K2_OPERAND(op[1])); \
    term = running
#define K2_SHAPES(unused, name)                                                  \
    binary_##name:                                                               \
    apply<BinaryOp::name>(ctx, *op, internal[op->level], term);                  \
    K2_NEXT(1);                                                                  \
    binary_operand_##name:                                                       \
    apply<BinaryOp::name>(ctx, *op, internal[op->level], K2_OPERAND(op[0]));     \
    K2_NEXT(1);                                                                  \
    binary_last_##name: {                                                        \
        int16_t& running = internal[op->level];                                  \
        apply<BinaryOp::name>(ctx, *op, running, term);                          \
        term = running;                                                          \
        K2_NEXT(1);                                                              \
    }                                                                            \
    binary_operand_last_##name: {                                                \
        int16_t& running = internal[op->level];                                  \
        apply<BinaryOp::name>(ctx, *op, running, K2_OPERAND(op[0]));             \
        term = running;                                                          \
        K2_NEXT(1);                                                              \
    }                                                                            \
    pair_##name: {                                                               \
        K2_PAIR(name);                                                           \
        K2_NEXT(2); /* and its operand */                                        \
    }                                                                            \
    pair_keep_##name: {                                                          \
        K2_PAIR(name);                                                           \
        internal[op->level - 1] = term;                                          \
        K2_NEXT(2);                                                              \
    }                                                                            \
    pair_assign_user_##name: {                                                   \
        K2_PAIR(name);                                                           \
        op += 2; /* to the assignment */                                         \
        variable = &user[op->arg];                                               \
        goto assign;                                                             \
    }                                                                            \
    pair_assign_system_##name: {                                                 \
        K2_PAIR(name);                                                           \
        op += 2;                                                                 \
        variable = &system[op->arg];                                             \
        goto assign;                                                             \
    }
    K2_BINARY_OPERATORS(K2_SHAPES, )
#undef K2_SHAPES
#undef K2_PAIR
#undef K2_NEXT
#undef K2_OPERAND
end:
    return;
fail:
    raise(ctx, *op, static_cast<KordalMessage>(op->sub));
dump:
    place(ctx, *op);
    dump_variables(ctx);
output:
    place(ctx, *op);
    output_statement(ctx, op->sub == 0 ? HostStream::output : HostStream::error);
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
}
#pragma GCC diagnostic pop
#undef K2_BINARY_OPERATORS
#undef K2_UNARY_OPERATORS

}  // namespace k2
