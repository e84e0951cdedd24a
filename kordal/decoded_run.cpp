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

// The operators that divide by their right operand, one bit each.
constexpr uint32_t make_dividing() {
    uint32_t bits = 0;
    for (size_t i = 0; i < kBinaryOperators.size(); ++i) bits |= kBinaryOperators[i].divides ? 1u << i : 0;
    return bits;
}
constexpr uint32_t kDividing = make_dividing();

[[gnu::always_inline]] inline void apply(Context& ctx, const DecodedOp& op, int16_t& running, int16_t right) {
    if (right == 0 && (kDividing >> op.sub & 1) != 0) raise(ctx, op, KordalMessage::divide_by_zero);
    running = binary_value(ctx, static_cast<BinaryOp>(op.sub), running, right);
}

}  // namespace

// Each operation goes on to the next through a jump of its own (labels as values, a GNU
// extension that GCC and Clang share): a jump's target then follows the operation before it,
// which the processor predicts far better than one shared jump for all (bench_native).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
void run_decoded(Context& ctx, const DecodedProgram& program) {
    // In the order of DecodedCode.
    static constexpr void* kHandlers[] = {
        &&load, &&user_at, &&group_value, &&unary, &&draw, &&random,
        &&keep, &&binary, &&binary_operand, &&binary_last, &&binary_operand_last, &&pair,
        &&pair_keep, &&pair_assign_user, &&pair_assign_system, &&operand,
        &&assign_user, &&assign_system, &&assign_target, &&assign_user_operand, &&assign_system_operand, &&target_at,
        &&select, &&jump, &&end, &&fail, &&dump, &&output,
    };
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
unary: {
    const auto u = static_cast<UnaryOp>(op->sub);
    if (u == UnaryOp::root && term < 0) raise(ctx, *op, KordalMessage::negative_root);
    term = unary_value(ctx, u, term, 0);
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
}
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
binary:
    apply(ctx, *op, internal[op->level], term);
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
binary_operand:
    apply(ctx, *op, internal[op->level], words[op->kind][op->arg]);
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
binary_last:
    apply(ctx, *op, internal[op->level], term);
    term = internal[op->level];
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
binary_operand_last:
    apply(ctx, *op, internal[op->level], words[op->kind][op->arg]);
    term = internal[op->level];
    ++op;
    goto* kHandlers[static_cast<size_t>(op->code)];
pair: {
    int16_t& running = internal[op->level];
    running = words[op->kind][op->arg];
    apply(ctx, *op, running, words[op[1].kind][op[1].arg]);
    term = running;
    op += 2;   // and its operand
    goto* kHandlers[static_cast<size_t>(op->code)];
}
pair_keep: {
    int16_t& running = internal[op->level];
    running = words[op->kind][op->arg];
    apply(ctx, *op, running, words[op[1].kind][op[1].arg]);
    term = running;
    internal[op->level - 1] = term;
    op += 2;
    goto* kHandlers[static_cast<size_t>(op->code)];
}
pair_assign_user:
pair_assign_system: {
    int16_t& running = internal[op->level];
    running = words[op->kind][op->arg];
    apply(ctx, *op, running, words[op[1].kind][op[1].arg]);
    term = running;
    const bool to_user = op->code == DecodedCode::pair_assign_user;
    op += 2;   // to the assignment
    variable = to_user ? &user[op->arg] : &system[op->arg];
    goto assign;
}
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
    const AssignRow& row = kAssignForms[op->sub];
    int16_t& running = internal[op->level];
    if (row.reads_term) running = term;
    *variable = assigned_value(row.form, *variable, running);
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
    *variable = assigned_value(static_cast<AssignForm>(op->sub), *variable, running);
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
    if (op->sub != 0) internal[op->level] = term;
    const int n = internal[op->level];
    const uint16_t* table = targets + op->arg;
    const int blocks = table[0];
    const int k = n < 0 ? 0 : n < blocks ? n : blocks;
    op = ops + table[1 + k];
    goto* kHandlers[static_cast<size_t>(op->code)];
}
jump:
    op = ops + op->arg;
    goto* kHandlers[static_cast<size_t>(op->code)];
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

}  // namespace k2
