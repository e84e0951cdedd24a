// A run of a decoded program: the operations one after the other, the term in a register.
#include <array>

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

[[gnu::always_inline]] inline void apply(Context& ctx, const DecodedOp& op, int16_t& running, int16_t right) {
    const BinaryRow& row = kBinaryOperators[op.sub];
    if (row.divides && right == 0) raise(ctx, op, KordalMessage::divide_by_zero);
    running = binary_value(ctx, row.op, running, right);
}

}  // namespace

void run_decoded(Context& ctx, const DecodedProgram& program) {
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

    const DecodedOp* op = ops;
    for (;;) {
        switch (op->code) {
            case DecodedCode::load: term = words[op->kind][op->arg]; break;
            case DecodedCode::user_at:
                if (term < 0 || term > kMaxSubscript) raise(ctx, *op, KordalMessage::bad_subscript);
                term = user[op->arg + term];
                break;
            case DecodedCode::group_value: term = internal[op->level]; break;
            case DecodedCode::unary: {
                const auto u = static_cast<UnaryOp>(op->sub);
                if (u == UnaryOp::root && term < 0) raise(ctx, *op, KordalMessage::negative_root);
                term = unary_value(ctx, u, term, 0);
                break;
            }
            case DecodedCode::draw: drawn[static_cast<size_t>(draws++)] = next_random(ctx.random); break;
            case DecodedCode::random: term = unary_value(ctx, UnaryOp::random, term, drawn[static_cast<size_t>(--draws)]); break;
            case DecodedCode::keep: internal[op->level] = term; break;
            case DecodedCode::binary: apply(ctx, *op, internal[op->level], term); break;
            case DecodedCode::binary_operand: apply(ctx, *op, internal[op->level], words[op->kind][op->arg]); break;
            case DecodedCode::pair: {
                int16_t& running = internal[op->level];
                running = words[op->kind][op->arg];
                apply(ctx, *op, running, words[op[1].kind][op[1].arg]);
                term = running;
                ++op;   // its operand
                break;
            }
            case DecodedCode::operand: break;
            case DecodedCode::assign_user:
            case DecodedCode::assign_system:
            case DecodedCode::assign_target: {
                int16_t& variable = op->code == DecodedCode::assign_user     ? user[op->arg]
                                    : op->code == DecodedCode::assign_system ? system[op->arg]
                                                                             : user[target];
                const AssignRow& row = kAssignForms[op->sub];
                int16_t& running = internal[op->level];
                if (row.reads_term) running = term;
                variable = assigned_value(row.form, variable, running);
                break;
            }
            case DecodedCode::target_at:
                if (term < 0 || term > kMaxSubscript) raise(ctx, *op, KordalMessage::bad_subscript);
                target = op->arg + term;
                break;
            case DecodedCode::select: {
                // Block n runs for a running value n: block 0 for n < 0; past the last block the
                // last entry of the table (after the "]").
                const int n = internal[op->level];
                const uint16_t* table = targets + op->arg;
                const int blocks = table[0];
                const int k = n < 0 ? 0 : n < blocks ? n : blocks;
                op = ops + table[1 + k];
                continue;
            }
            case DecodedCode::jump: op = ops + op->arg; continue;
            case DecodedCode::end: return;
            case DecodedCode::fail: raise(ctx, *op, static_cast<KordalMessage>(op->sub));
            case DecodedCode::dump:
                place(ctx, *op);
                dump_variables(ctx);
            case DecodedCode::output:
                place(ctx, *op);
                output_statement(ctx, op->sub == 0 ? HostStream::output : HostStream::error);
                break;
        }
        ++op;
    }
}

}  // namespace k2
