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
#include "match/random.hpp"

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

// The first row starting with each byte, -1 for none.
constexpr std::array<int8_t, 256> make_binary_index() {
    std::array<int8_t, 256> index{};
    index.fill(-1);
    for (size_t i = kBinaryOperators.size(); i-- > 0;) {
        index[static_cast<uint8_t>(kBinaryOperators[i].first)] = static_cast<int8_t>(i);
    }
    return index;
}
constexpr std::array<int8_t, 256> kBinaryIndex = make_binary_index();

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

int16_t apply_binary(Context& ctx, BinaryOp op, int16_t l, int16_t r) {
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

}  // namespace

int16_t& user_variable(Context& ctx) {
    const int base = (peek(ctx) == 'x' ? 0 : peek(ctx) == 'y' ? 1 : peek(ctx) == 'z' ? 2 : 3) * 20;
    ++ctx.programs.run.position;
    const int16_t subscript = eval_term(ctx);
    if (subscript < 0 || subscript > 20) kordal_error(ctx, KordalMessage::bad_subscript);
    return current_slot(ctx).user[static_cast<size_t>(base + subscript)];
}

int16_t eval_term(Context& ctx) {
    InterpreterState& run = ctx.programs.run;
    const uint8_t b = peek(ctx);
    if (b == '(') {
        if (run.nest_level >= kMaxNestLevel) kordal_error(ctx, KordalMessage::nest_too_deep);
        ++run.nest_level;
        ++run.position;
        const int16_t first = eval_term(ctx);
        internal_variable(ctx) = first;
        while (peek(ctx) != ')') operate2(ctx);
        ++run.position;
        const int16_t value = internal_variable(ctx);
        --run.nest_level;
        return value;
    }
    if (is_digit(b)) {
        uint32_t value = 0;
        for (uint8_t d = b; is_digit(d); d = peek(ctx)) {
            value = value * 10 + (d - '0');
            ++run.position;
        }
        return static_cast<int16_t>(static_cast<uint16_t>(value));
    }
    if (b == 0) {  // the end of the text reads as 0 and takes one byte
        ++run.position;
        return 0;
    }
    if (is_user_letter(b)) return user_variable(ctx);
    if (is_token(b)) {
        run.position += 2;
        return ctx.programs.system[b - kFirstToken];
    }
    if (is_constant_letter(b)) {
        run.position += 2;
        return ctx.programs.constants[b - 'A'];
    }
    return operate1(ctx);
}

void operate2(Context& ctx) {
    const uint8_t b = peek(ctx);
    int index = kBinaryIndex[b];
    if (index >= 0) {
        const uint8_t next = peek(ctx, 1);
        // Rows with the same first character need not stand together ("<=" and "<").
        for (; index < static_cast<int>(kBinaryOperators.size()); ++index) {
            const BinaryRow& row = kBinaryOperators[static_cast<size_t>(index)];
            if (static_cast<uint8_t>(row.first) != b) continue;
            if (row.second == 0 || static_cast<uint8_t>(row.second) == next) {
                ctx.programs.run.position += row.second == 0 ? 1 : 2;
                const int16_t right = eval_term(ctx);
                int16_t& running = internal_variable(ctx);
                running = apply_binary(ctx, row.op, running, right);
                return;
            }
        }
    }
    kordal_error(ctx, b == 0 ? KordalMessage::end_in_group : KordalMessage::not_binary_operator);
}

int16_t operate1(Context& ctx) {
    const int index = kUnaryIndex[peek(ctx)];
    if (index < 0) kordal_error(ctx, KordalMessage::not_unary_operator);
    ++ctx.programs.run.position;
    const auto op = static_cast<UnaryOp>(index);
    // The random draw comes before the operand is read.
    const int32_t drawn = op == UnaryOp::random ? next_random(ctx.random) : 0;
    const int16_t v = eval_term(ctx);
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
