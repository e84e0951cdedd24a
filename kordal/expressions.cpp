// Terms, groups and the operators of the language. Every value is a 16-bit signed word;
// comparisons give 0 for true.
#include <array>
#include <cmath>
#include <cstdlib>

#include "kordal/interpreter.hpp"
#include "kordal/names.hpp"
#include "kordal/run_access.hpp"
#include "kordal/trig.hpp"
#include "match/physics.hpp"
#include "arith/random.hpp"

namespace k2 {
namespace {

enum class BinaryOp : uint8_t {
    add, subtract, multiply, divide, distance, angle, modulo, remainder, milli_multiply, milli_divide,
    equal, less_equal, greater_equal, not_equal, less, greater, larger, smaller, parity, direction,
};

struct BinaryRow {
    char first;
    char second;   // 0: a one-character operator
    BinaryOp op;
};

// Matched in this order; the first row whose characters match wins ("%%" before "%").
constexpr std::array<BinaryRow, 20> kBinaryOperators = {{
    {'+', 0, BinaryOp::add},              // L + R
    {'-', 0, BinaryOp::subtract},         // L - R
    {'*', 0, BinaryOp::multiply},         // L * R
    {'/', 0, BinaryOp::divide},           // L / R, truncated
    {',', 0, BinaryOp::distance},         // length of the vector (L, R)
    {'#', 0, BinaryOp::angle},            // angle of the vector (L, R), milliradians
    {'%', '%', BinaryOp::modulo},         // L mod |R|, 0..|R|-1
    {'%', 0, BinaryOp::remainder},        // remainder with the sign of L
    {'"', 0, BinaryOp::milli_multiply},   // L * R / 1000
    {'\\', 0, BinaryOp::milli_divide},    // L * 1000 / R
    {'=', '=', BinaryOp::equal},          // 0 if L == R
    {'<', '=', BinaryOp::less_equal},     // 0 if L <= R
    {'>', '=', BinaryOp::greater_equal},  // 0 if L >= R
    {'!', '=', BinaryOp::not_equal},      // 0 if L != R
    {'<', 0, BinaryOp::less},             // 0 if L < R
    {'>', 0, BinaryOp::greater},          // 0 if L > R
    {'&', 0, BinaryOp::larger},           // the larger (and of truth values)
    {'|', 0, BinaryOp::smaller},          // the smaller (or of truth values)
    {'^', 0, BinaryOp::parity},           // (L + R) % 2 (xor of truth values)
    {'@', 0, BinaryOp::direction},        // direction code of the vector (L, R)
}};

constexpr bool rows_in_order() {
    for (size_t i = 0; i < kBinaryOperators.size(); ++i) {
        if (kBinaryOperators[i].op != static_cast<BinaryOp>(i)) return false;
    }
    return true;
}
static_assert(rows_in_order());

// The first matching row of the table, by the operator's first and second byte; -1 for none.
constexpr int first_match(uint8_t first, uint8_t second) {
    for (size_t i = 0; i < kBinaryOperators.size(); ++i) {
        const BinaryRow& row = kBinaryOperators[i];
        if (static_cast<uint8_t>(row.first) == first && (row.second == 0 || static_cast<uint8_t>(row.second) == second)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The table seen from each first byte: the two-byte row it may start and the one-byte row.
struct BinaryChoice {
    uint8_t second = 0;     // the second byte of the two-byte row (0: none)
    int8_t pair = -1;       // that row
    int8_t single = -1;     // the one-byte row
};

constexpr std::array<BinaryChoice, 256> make_binary_choices() {
    std::array<BinaryChoice, 256> choices{};
    for (size_t i = kBinaryOperators.size(); i-- > 0;) {
        const BinaryRow& row = kBinaryOperators[i];
        BinaryChoice& c = choices[static_cast<uint8_t>(row.first)];
        if (row.second != 0) {
            c.second = static_cast<uint8_t>(row.second);
            c.pair = static_cast<int8_t>(i);
        } else {
            c.single = static_cast<int8_t>(i);
        }
    }
    return choices;
}
constexpr std::array<BinaryChoice, 256> kBinaryChoices = make_binary_choices();

// The choice table picks what the first match in table order picks, for every byte pair that
// can make a difference: the rows' own bytes, and a byte that starts or follows no operator.
constexpr bool choices_agree_with_the_table() {
    for (const BinaryRow& a : kBinaryOperators) {
        for (uint8_t first : {static_cast<uint8_t>(a.first), static_cast<uint8_t>('1')}) {
            const BinaryChoice& c = kBinaryChoices[first];
            for (const BinaryRow& b : kBinaryOperators) {
                for (uint8_t second : {static_cast<uint8_t>(b.second), static_cast<uint8_t>('1')}) {
                    const int chosen = c.pair >= 0 && c.second == second ? c.pair : c.single;
                    if (chosen != first_match(first, second)) return false;
                }
            }
        }
    }
    return true;
}
static_assert(choices_agree_with_the_table());

enum class UnaryOp : uint8_t { plus, minus, root, negation, absolute, sine, cosine, random, sign, degrees, wrap_angle };

struct UnaryRow {
    char symbol;
    UnaryOp op;
};

constexpr std::array<UnaryRow, 11> kUnaryOperators = {{
    {'+', UnaryOp::plus},        // V
    {'-', UnaryOp::minus},       // -V
    {'~', UnaryOp::root},        // square root, truncated
    {'!', UnaryOp::negation},    // 1 - V
    {'$', UnaryOp::absolute},    // |V| (-32768 stays)
    {'s', UnaryOp::sine},        // sin_milli(V)
    {'c', UnaryOp::cosine},      // cos_milli(V)
    {'_', UnaryOp::random},      // r * V / 32768, r drawn before V is read
    {'.', UnaryOp::sign},        // -1, 0 or 1
    {'\'', UnaryOp::degrees},    // degrees to milliradians
    {'`', UnaryOp::wrap_angle},  // V wrapped into -3142..3140
}};

constexpr std::array<int8_t, 256> make_unary_index() {
    std::array<int8_t, 256> index{};
    index.fill(-1);
    for (size_t i = 0; i < kUnaryOperators.size(); ++i) {
        if (kUnaryOperators[i].op != static_cast<UnaryOp>(i)) return {};
        index[static_cast<uint8_t>(kUnaryOperators[i].symbol)] = static_cast<int8_t>(i);
    }
    return index;
}
constexpr std::array<int8_t, 256> kUnaryIndex = make_unary_index();
static_assert(kUnaryIndex['`'] == 10, "unary rows out of order");

int16_t isqrt(int v) {
    int r = static_cast<int>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<int16_t>(r);
}

[[gnu::always_inline]] inline int16_t apply_binary(Context& ctx, BinaryOp op, int16_t l, int16_t r) {
    const int32_t L = l, R = r;
    switch (op) {
        case BinaryOp::add: return wrap16(L + R);
        case BinaryOp::subtract: return wrap16(L - R);
        case BinaryOp::multiply: return wrap16(L * R);
        case BinaryOp::divide:
            if (R == 0) kordal_error(ctx, KordalMessage::divide_by_zero);
            return wrap16(L / R);  // -32768 / -1 wraps back to -32768
        case BinaryOp::distance: return approx_distance(ctx, l, r);
        case BinaryOp::angle: return angle_milli(ctx.programs.trig, l, r);
        case BinaryOp::modulo: {
            if (R == 0) kordal_error(ctx, KordalMessage::divide_by_zero);
            const int32_t m = std::abs(R);
            const int32_t v = L % m;
            return wrap16(v < 0 ? v + m : v);
        }
        case BinaryOp::remainder:
            if (R == 0) kordal_error(ctx, KordalMessage::divide_by_zero);
            return wrap16(L % R);
        case BinaryOp::milli_multiply: return wrap16(L * R / 1000);
        case BinaryOp::milli_divide:
            if (R == 0) kordal_error(ctx, KordalMessage::divide_by_zero);
            return wrap16(L * 1000 / R);
        case BinaryOp::equal: return L == R ? 0 : 1;
        case BinaryOp::less_equal: return L <= R ? 0 : 1;
        case BinaryOp::greater_equal: return L >= R ? 0 : 1;
        case BinaryOp::not_equal: return L != R ? 0 : 1;
        case BinaryOp::less: return L < R ? 0 : 1;
        case BinaryOp::greater: return L > R ? 0 : 1;
        case BinaryOp::larger: return L > R ? l : r;
        case BinaryOp::smaller: return L < R ? l : r;
        case BinaryOp::parity: return static_cast<int16_t>(wrap16(L + R) % 2);
        case BinaryOp::direction: return direction_of(l, r);
    }
    return 0;
}

// What a term starting with each byte is.
enum class TermKind : uint8_t { unary, group, number, end, user, system, constant };

constexpr std::array<TermKind, 256> make_term_kinds() {
    std::array<TermKind, 256> kinds{};
    kinds.fill(TermKind::unary);
    kinds['('] = TermKind::group;
    for (int d = '0'; d <= '9'; ++d) kinds[static_cast<size_t>(d)] = TermKind::number;
    kinds[0] = TermKind::end;
    for (char c : {'x', 'y', 'z', 'w'}) kinds[static_cast<uint8_t>(c)] = TermKind::user;
    for (int t = 0; t < kSystemVariables; ++t) kinds[kFirstToken + static_cast<size_t>(t)] = TermKind::system;
    for (size_t c = 0; c < kConstantNames.size(); ++c) kinds['A' + c] = TermKind::constant;
    return kinds;
}
constexpr std::array<TermKind, 256> kTermKinds = make_term_kinds();

// The first word of each user-variable array by its letter.
constexpr std::array<uint8_t, 256> make_user_bases() {
    std::array<uint8_t, 256> base{};
    base['y'] = 20;
    base['z'] = 40;
    base['w'] = 60;
    return base;
}
constexpr std::array<uint8_t, 256> kUserBase = make_user_bases();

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
    if (is_digit(first) && !is_digit(second)) {
        // The common one-digit subscript, read as the number term it is.
        subscript = first - '0';
        run.position = at + 2;
    } else {
        run.position = at + 1;
        const TermDepth depth(ctx);
        subscript = eval_term(ctx);
    }
    if (subscript < 0 || subscript > 20) kordal_error(ctx, KordalMessage::bad_subscript);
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
            run.position += 2;
            return ctx.programs.system[b - kFirstToken];
        case TermKind::constant:
            run.position += 2;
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
    const BinaryChoice& choice = kBinaryChoices[b];
    int row = choice.single;
    uint32_t length = 1;
    if (choice.pair >= 0 && peek(ctx, 1) == choice.second) {
        row = choice.pair;
        length = 2;
    }
    if (row < 0) kordal_error(ctx, b == 0 ? KordalMessage::end_in_group : KordalMessage::not_binary_operator);
    run.position += length;
    const int16_t right = term(ctx);
    int16_t& running = run.internal[run.nest_level];
    running = apply_binary(ctx, kBinaryOperators[static_cast<size_t>(row)].op, running, right);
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
    const int32_t V = v;
    switch (op) {
        case UnaryOp::plus: return v;
        case UnaryOp::minus: return wrap16(-V);
        case UnaryOp::root:
            if (V < 0) kordal_error(ctx, KordalMessage::negative_root);
            return isqrt(V);
        case UnaryOp::negation: return wrap16(1 - V);
        case UnaryOp::absolute: return wrap16(V < 0 ? -V : V);
        case UnaryOp::sine: return sin_milli(ctx.programs.trig, v);
        case UnaryOp::cosine: return cos_milli(ctx.programs.trig, v);
        case UnaryOp::random: return wrap16(drawn * V / 32768);
        case UnaryOp::sign: return static_cast<int16_t>(V > 0 ? 1 : V < 0 ? -1 : 0);
        case UnaryOp::degrees: return wrap16(static_cast<int32_t>(std::trunc(V * 3.14159265359 * 1000.0 / 180.0)));
        case UnaryOp::wrap_angle: {
            // Each step keeps 16 bits, as the original arithmetic does.
            const int16_t shifted = wrap16(V + 3142);
            const int16_t positive = wrap16(shifted % 6283 + 6283);
            return wrap16(positive % 6283 - 3142);
        }
    }
    return 0;
}

}  // namespace k2
