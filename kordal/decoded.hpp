// The decoded form of a program: the loaded text read once, at load time, into a flat array of
// operations that a run executes one after the other, with no byte read again.
//
// The decoder follows the byte reader's grammar (the tables of kordal/grammar.hpp) from the
// first byte at nest level 0 and writes down what a run would do, in the order it would do it:
// every word it would write (the internal variables included), every random draw, every error
// at the position and nest level where the byte reader raises it. What can only be known while
// running (a division by zero, a subscript out of range, which block a selection runs) is an
// operation that tests it then. A text whose blocks do not end where their jump slots say (a
// string literal read one way by the loader and another way by the run) is not decoded: its runs
// go through the byte reader. Output statements and ":" are handed to the byte reader at their
// position.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace k2 {

inline constexpr int kBinaryOps = 20;   // the binary operators (kBinaryOperators in kordal/grammar.hpp)
inline constexpr int kUnaryOps = 11;    // the unary operators (kUnaryOperators)

struct Context;

// Where a simple term's word lies: the program's own table of numbers, or the variables.
enum class OperandKind : uint8_t { number, system, constant, user };
inline constexpr int kOperandKinds = 4;

// What an operation does. "term" is the value of the term just read (a register of the run),
// "running" the internal variable of the operation's nest level, "operand" a simple term that
// the operation reads itself: its kind in `kind`, its word index in `arg`.
//
// The codes are written once, in the three lists below, from which both DecodedCode and the run's
// table of handler labels (kordal/decoded_run.cpp) are made, so their order cannot part. The
// single codes come first; then the shapes of an operator, one code per shape and operator: the
// shape's code is that of its first operator (unary: plus, binary: add), and the operator's code
// is the shape's plus the UnaryOp or BinaryOp (operator_code), so that a run goes straight to the
// operator's own handler. `sub` holds the operator too.
#define K2_DECODED_SINGLE_CODES(X)                                                                    \
    /* Terms: set term. */                                                                            \
    X(load)                   /* term = operand */                                                    \
    X(user_at)                /* term = user variable arg + term; a subscript outside 0..20 is an error */ \
    X(group_value)            /* term = running (a group's value at its ")") */                        \
    X(draw)                   /* draws a random number for the "_" whose operand follows */           \
    X(random)                 /* term = the last number drawn * term / 32768 */                       \
    /* Groups. */                                                                                     \
    X(keep)                   /* running = term (a group's first term, a group statement) */          \
    X(keep_operand)           /* running = operand (a group's simple first term) */                   \
    X(operand)                /* the second operand of a pair or an assignment; never run on its own */ \
    /* Statements. The assignment form is sub (an AssignForm); the forms that read a term have it. */ \
    X(assign_user)            /* user variable arg, with running */                                   \
    X(assign_system)          /* system variable arg, with running */                                 \
    X(assign_target)          /* the user variable that target names, with running */                 \
    X(assign_user_operand)    /* assign_user and assign_system with the term of the form an operand: */ \
    X(assign_system_operand)  /*   the next operation's (an `operand`) */                             \
    X(target_at)              /* target = user variable arg + term; a subscript outside 0..20 is an error */ \
    X(select)                 /* runs block running of the selection whose table starts at arg; with */ \
                              /*   sub 1 it first sets running = term (the group statement before it) */ \
    X(jump)                   /* goes on at operation arg */                                          \
    X(end)                    /* the run ends */                                                      \
    X(fail)                   /* raises the error sub */                                              \
    X(dump)                   /* the ":" statement */                                                 \
    X(output)                 /* an output statement, to the stream sub (0 output, 1 error) */

// The shapes of a unary operator (the root of a negative value is an error).
#define K2_DECODED_UNARY_SHAPES(X)                                                                    \
    X(unary)                  /* term = sub term */                                                   \
    X(unary_operand)          /* term = sub operand */

// The shapes of a binary operator (division by 0 is an error of the operation).
#define K2_DECODED_BINARY_SHAPES(X)                                                                   \
    X(binary)                 /* running = running sub term */                                        \
    X(binary_operand)         /* running = running sub operand */                                     \
    X(binary_last)            /* binary, then term = running: a group's last operator and its ")" */  \
    X(binary_operand_last)    /* binary_operand, likewise */                                          \
    X(pair)                   /* "(" operand sub operand2 ")": running = operand sub operand2, */     \
                              /*   term = running; operand2 is the next operation's (an `operand`) */ \
    X(pair_keep)              /* pair, then the running value one level up = term: a group's pair */  \
                              /*   as the first term of the group around it */                        \
    X(pair_assign_user)       /* pair, then the assignment the operation after its operand holds */   \
    X(pair_assign_system)     /* the same, of a system variable */

// Each shape is followed by a name for its last operator's code, `<shape>_last_operator`.
enum class DecodedCode : uint8_t {
#define K2_SINGLE_CODE(name) name,
#define K2_UNARY_SHAPE_CODES(shape) shape, shape##_last_operator = shape + kUnaryOps - 1,
#define K2_BINARY_SHAPE_CODES(shape) shape, shape##_last_operator = shape + kBinaryOps - 1,
    K2_DECODED_SINGLE_CODES(K2_SINGLE_CODE)
    K2_DECODED_UNARY_SHAPES(K2_UNARY_SHAPE_CODES)
    K2_DECODED_BINARY_SHAPES(K2_BINARY_SHAPE_CODES)
#undef K2_SINGLE_CODE
#undef K2_UNARY_SHAPE_CODES
#undef K2_BINARY_SHAPE_CODES
};
#define K2_COUNT_ONE(name) +1
inline constexpr int kSingleCodes = 0 K2_DECODED_SINGLE_CODES(K2_COUNT_ONE);
inline constexpr int kUnaryShapes = 0 K2_DECODED_UNARY_SHAPES(K2_COUNT_ONE);
inline constexpr int kBinaryShapes = 0 K2_DECODED_BINARY_SHAPES(K2_COUNT_ONE);
#undef K2_COUNT_ONE
inline constexpr int kDecodedCodes = kSingleCodes + kUnaryShapes * kUnaryOps + kBinaryShapes * kBinaryOps;
static_assert(kDecodedCodes <= 256);
static_assert(static_cast<int>(DecodedCode::pair_assign_system_last_operator) + 1 == kDecodedCodes);

// Whether a code is a shape that has one code per operator (before operator_code, the shape's
// own code; after it, any of its operators').
constexpr bool has_operator(DecodedCode code) { return static_cast<int>(code) >= kSingleCodes; }
// The code of a shape for one operator (sub, a BinaryOp or a UnaryOp).
constexpr DecodedCode operator_code(DecodedCode shape, uint8_t sub) { return static_cast<DecodedCode>(static_cast<int>(shape) + sub); }

// One operation, 8 bytes. `position` is the position in the loaded text where the byte reader
// stands when it does what the operation does: where an error of the operation is reported, and
// where a debugger shows it.
struct DecodedOp {
    DecodedCode code;
    uint8_t level;       // the nest level the operation works at
    uint8_t sub;         // BinaryOp, UnaryOp, AssignForm, KordalMessage or stream
    uint8_t kind = 0;    // the OperandKind of an operand
    uint16_t arg;        // a number (as its 16 bits), a word index, an operation index
    uint16_t position;
};
static_assert(sizeof(DecodedOp) == 8);

// Whether operation `i` of `ops` is ever dispatched to: false for an operand, which the operation
// before it reads, and for the assignment after a pair_assign_* shape's operand, which that shape
// carries out itself. A tool that puts another operation in a program's place (the debugger's
// probes) may only replace operations that are.
static_assert(DecodedCode::pair_assign_system == operator_code(DecodedCode::pair_assign_user, kBinaryOps),
              "the two pair_assign shapes are the last codes, so that every code from pair_assign_user on is one");
constexpr bool dispatched(std::span<const DecodedOp> ops, size_t i) {
    if (ops[i].code == DecodedCode::operand) return false;
    return i < 2 || ops[i - 2].code < DecodedCode::pair_assign_user;
}

// A selection's table in DecodedProgram::targets: the number of blocks m, the operation index
// where each block starts, and where a running value at or past m goes (after the "]", or an
// error). Every block but the last ends with a jump there; the last block runs into it.
struct DecodedProgram {
    std::vector<DecodedOp> ops;       // empty: the program is not decoded
    std::vector<uint16_t> targets;    // the selections' tables
    std::vector<int16_t> numbers;     // the words of the number operands

    bool decoded() const { return !ops.empty(); }
};

// Decodes a loaded, linked and tokenized text. The result is empty when the text cannot be
// decoded exactly (see above) or does not fit 16-bit operation indices.
DecodedProgram decode_program(std::span<const uint8_t> text);

// Runs a decoded program: the run of exec_block from the first byte, for the current player of
// ctx.programs.run, whose text, size and variables are in place.
void run_decoded(Context& ctx, const DecodedProgram& program);

}  // namespace k2
