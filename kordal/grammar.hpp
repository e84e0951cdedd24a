// The tables of the language that both readers of a program share, the byte reader
// (expressions.cpp, statements.cpp) and the decoder (decoder.cpp): what a term starting with a
// byte is, the binary and unary operators, the assignment forms; and the operators' arithmetic,
// so that both readers compute every value with the same code.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kordal/names.hpp"
#include "kordal/run_access.hpp"
#include "kordal/trig.hpp"
#include "arith/distance.hpp"

namespace k2 {

enum class BinaryOp : uint8_t {
    add, subtract, multiply, divide, distance, angle, modulo, remainder, milli_multiply, milli_divide,
    equal, less_equal, greater_equal, not_equal, less, greater, larger, smaller, parity, direction,
};

struct BinaryRow {
    char first;
    char second;    // 0: a one-character operator
    BinaryOp op;
    bool divides;   // a right operand 0 is the division error
};

// Matched in this order; the first row whose characters match wins ("%%" before "%").
inline constexpr std::array<BinaryRow, 20> kBinaryOperators = {{
    {'+', 0, BinaryOp::add, false},              // L + R
    {'-', 0, BinaryOp::subtract, false},         // L - R
    {'*', 0, BinaryOp::multiply, false},         // L * R
    {'/', 0, BinaryOp::divide, true},            // L / R, truncated
    {',', 0, BinaryOp::distance, false},         // length of the vector (L, R)
    {'#', 0, BinaryOp::angle, false},            // angle of the vector (L, R), milliradians
    {'%', '%', BinaryOp::modulo, true},          // L mod |R|, 0..|R|-1
    {'%', 0, BinaryOp::remainder, true},         // remainder with the sign of L
    {'"', 0, BinaryOp::milli_multiply, false},   // L * R / 1000
    {'\\', 0, BinaryOp::milli_divide, true},     // L * 1000 / R
    {'=', '=', BinaryOp::equal, false},          // 0 if L == R
    {'<', '=', BinaryOp::less_equal, false},     // 0 if L <= R
    {'>', '=', BinaryOp::greater_equal, false},  // 0 if L >= R
    {'!', '=', BinaryOp::not_equal, false},      // 0 if L != R
    {'<', 0, BinaryOp::less, false},             // 0 if L < R
    {'>', 0, BinaryOp::greater, false},          // 0 if L > R
    {'&', 0, BinaryOp::larger, false},           // the larger (and of truth values)
    {'|', 0, BinaryOp::smaller, false},          // the smaller (or of truth values)
    {'^', 0, BinaryOp::parity, false},           // (L + R) % 2 (xor of truth values)
    {'@', 0, BinaryOp::direction, false},        // direction code of the vector (L, R)
}};

constexpr bool binary_rows_in_order() {
    for (size_t i = 0; i < kBinaryOperators.size(); ++i) {
        if (kBinaryOperators[i].op != static_cast<BinaryOp>(i)) return false;
    }
    return true;
}
static_assert(binary_rows_in_order());

// The first matching row of the table, by the operator's first and second byte; -1 for none.
constexpr int first_binary_match(uint8_t first, uint8_t second) {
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
inline constexpr std::array<BinaryChoice, 256> kBinaryChoices = make_binary_choices();

// The row of the binary operator whose bytes are `first` and `second`, -1 for none; its length
// in bytes goes to `length`.
constexpr int binary_row(uint8_t first, uint8_t second, uint32_t& length) {
    const BinaryChoice& choice = kBinaryChoices[first];
    if (choice.pair >= 0 && second == choice.second) {
        length = 2;
        return choice.pair;
    }
    length = 1;
    return choice.single;
}

// The choice table picks what the first match in table order picks, for every byte pair that
// can make a difference: the rows' own bytes, and a byte that starts or follows no operator.
constexpr bool choices_agree_with_the_table() {
    for (const BinaryRow& a : kBinaryOperators) {
        for (uint8_t first : {static_cast<uint8_t>(a.first), static_cast<uint8_t>('1')}) {
            for (const BinaryRow& b : kBinaryOperators) {
                for (uint8_t second : {static_cast<uint8_t>(b.second), static_cast<uint8_t>('1')}) {
                    uint32_t length = 0;
                    if (binary_row(first, second, length) != first_binary_match(first, second)) return false;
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

inline constexpr std::array<UnaryRow, 11> kUnaryOperators = {{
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
inline constexpr std::array<int8_t, 256> kUnaryIndex = make_unary_index();
static_assert(kUnaryIndex['`'] == 10, "unary rows out of order");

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
inline constexpr std::array<TermKind, 256> kTermKinds = make_term_kinds();

// The first word of each user-variable array by its letter.
constexpr std::array<uint8_t, 256> make_user_bases() {
    std::array<uint8_t, 256> base{};
    base['y'] = 20;
    base['z'] = 40;
    base['w'] = 60;
    return base;
}
inline constexpr std::array<uint8_t, 256> kUserBase = make_user_bases();
inline constexpr int kMaxSubscript = 20;   // x20 is y0; w20 the spare word after w19

// A user-variable reference whose subscript is one digit not followed by another is read in
// place, with no term of its own (so no term depth).
constexpr bool one_digit_subscript(uint8_t first, uint8_t second) { return is_digit(first) && !is_digit(second); }

enum class AssignForm : uint8_t { set, add, subtract, add_running, take_running, take_running_too, scale_running };

struct AssignRow {
    char first;
    char second;   // 0: one character
    bool reads_term;
    AssignForm form;
};

// Compared in this order after the variable; T is the term read, I the running value.
inline constexpr std::array<AssignRow, 7> kAssignForms = {{
    {'=', 0, true, AssignForm::set},                 // V = T, I = T
    {'+', '=', true, AssignForm::add},               // I = T, V = V + T
    {'-', '=', true, AssignForm::subtract},          // I = T, V = V - T
    {'+', '<', false, AssignForm::add_running},      // V = V + I
    {'<', 0, false, AssignForm::take_running},       // V = I
    {'-', '<', false, AssignForm::take_running_too}, // V = I (it does not subtract)
    {'"', '<', false, AssignForm::scale_running},    // V = V * I / 1000
}};

constexpr bool assign_rows_in_order() {
    for (size_t i = 0; i < kAssignForms.size(); ++i) {
        if (kAssignForms[i].form != static_cast<AssignForm>(i)) return false;
    }
    return true;
}
static_assert(assign_rows_in_order(), "a form's row is found by its value");

// The assignment form after a variable, by its two bytes; null for none.
constexpr const AssignRow* assign_form(uint8_t first, uint8_t second) {
    for (const AssignRow& row : kAssignForms) {
        if (static_cast<uint8_t>(row.first) != first) continue;
        if (row.second != 0 && static_cast<uint8_t>(row.second) != second) continue;
        return &row;
    }
    return nullptr;
}

// The new value of the variable V for a form, with the term T (for the forms that read one) or
// the running value I.
constexpr int16_t assigned_value(AssignForm form, int16_t v, int16_t t_or_i) {
    const int32_t V = v, X = t_or_i;
    switch (form) {
        case AssignForm::set: return t_or_i;
        case AssignForm::add: return wrap16(V + X);
        case AssignForm::subtract: return wrap16(V - X);
        case AssignForm::add_running: return wrap16(V + X);
        case AssignForm::take_running: return t_or_i;
        case AssignForm::take_running_too: return t_or_i;
        case AssignForm::scale_running: return wrap16(V * X / 1000);
    }
    return v;
}

inline int16_t isqrt(int v) {
    int r = static_cast<int>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<int16_t>(r);
}

// L op R. The caller has ruled out a right operand 0 for the rows that divide.
[[gnu::always_inline]] inline int16_t binary_value(const Context& ctx, BinaryOp op, int16_t l, int16_t r) {
    const int32_t L = l, R = r;
    switch (op) {
        case BinaryOp::add: return wrap16(L + R);
        case BinaryOp::subtract: return wrap16(L - R);
        case BinaryOp::multiply: return wrap16(L * R);
        case BinaryOp::divide: return wrap16(L / R);  // -32768 / -1 wraps back to -32768
        case BinaryOp::distance: return approx_distance(ctx.physics.distance, l, r);
        case BinaryOp::angle: return angle_milli(ctx.programs.trig, l, r);
        case BinaryOp::modulo: {
            const int32_t m = std::abs(R);
            const int32_t v = L % m;
            return wrap16(v < 0 ? v + m : v);
        }
        case BinaryOp::remainder: return wrap16(L % R);
        case BinaryOp::milli_multiply: return wrap16(L * R / 1000);
        case BinaryOp::milli_divide: return wrap16(L * 1000 / R);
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

// op V, with the number `drawn` (0..32767) that the random operator drew before V was read. The
// caller has ruled out a negative V for the root.
[[gnu::always_inline]] inline int16_t unary_value(const Context& ctx, UnaryOp op, int16_t v, int32_t drawn) {
    const int32_t V = v;
    switch (op) {
        case UnaryOp::plus: return v;
        case UnaryOp::minus: return wrap16(-V);
        case UnaryOp::root: return isqrt(V);
        case UnaryOp::negation: return wrap16(1 - V);
        case UnaryOp::absolute: return wrap16(V < 0 ? -V : V);
        case UnaryOp::sine: return sin_milli(ctx.programs.trig, v);
        case UnaryOp::cosine: return cos_milli(ctx.programs.trig, v);
        case UnaryOp::random: return wrap16(drawn * V / 32768);
        case UnaryOp::sign: return static_cast<int16_t>(V > 0 ? 1 : V < 0 ? -1 : 0);
        case UnaryOp::degrees: return wrap16(static_cast<int32_t>(std::trunc(V * 3.14159265359 * 1000.0 / 180.0)));
        case UnaryOp::wrap_angle: {
            // Each step keeps 16 bits.
            const int16_t shifted = wrap16(V + 3142);
            const int16_t positive = wrap16(shifted % 6283 + 6283);
            return wrap16(positive % 6283 - 3142);
        }
    }
    return 0;
}

}  // namespace k2
