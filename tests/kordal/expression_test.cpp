/*
 * Checks how terms are evaluated by running one-line programs that store a result in a variable
 * and reading that variable back. Failing terms go through failure_of, which captures the exit
 * code and message instead. Further tests pin down the nesting limits, the flat layout behind
 * subscripts and the use of the match's random generator. The Trig tests need no program: they
 * build the tables directly and sweep the angle functions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arith/random.hpp"
#include "kordal/trig.hpp"
#include "tests/kordal/kordal_fixture.hpp"

namespace {

using kordal_test::KordalTest;
using k2::KordalMessage;

struct ValueCase {
    std::string term;
    int16_t value;
};

// KordalTest supplies the context and run(), WithParamInterface the case; TestWithParam would
// bring in a second testing::Test base.
class Expression : public KordalTest, public testing::WithParamInterface<ValueCase> {};

// The program stores the term in x0; the running value of level 0 gets it too.
TEST_P(Expression, Evaluates) {
    // The "@" ends the program, so a term in the table must not carry its own.
    run("x0=" + GetParam().term + "@");
    EXPECT_EQ(x(0), GetParam().value) << GetParam().term;
}

// Some results traced: (1+2*3) is 3, then 3*3=9. 200*200=40000, and 40000-65536=-25536. (-7%%3)
// starts from the remainder -1 and adds 3, giving 2. The double quote gives 2000*1500/1000=3000
// and the backslash 3*1000/2=1500; (-30000\-1) reaches 30000000, whose low 16 bits read as -15488.
// The backquote turns 3142 into 3142-6283=-3141 but leaves -3142 alone. Negating -32768 gives
// -32768 again, because 32768 does not fit.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Expression,
    testing::Values(
        // Strictly left to right, no precedence.
        ValueCase{"(1+2*3)", 9}, ValueCase{"(2*3+1)", 7}, ValueCase{"(10-2-3)", 5}, ValueCase{"(5)", 5},
        ValueCase{"(7/2)", 3}, ValueCase{"(-7/2)", -3}, ValueCase{"((1+2)*(3+4))", 21},
        // Remainders: "%" takes the dividend's sign, "%%" is always 0..|R|-1.
        ValueCase{"(7%3)", 1}, ValueCase{"(-7%3)", -1}, ValueCase{"(-7%%3)", 2}, ValueCase{"(7%%-3)", 1},
        ValueCase{"(20000%%30000)", 20000}, ValueCase{"(-1%%-32768)", 32767},
        // 16-bit words: sums and literals wrap, the odd quotients do not end the run.
        ValueCase{"(32767+1)", -32768}, ValueCase{"65536", 0}, ValueCase{"65535", -1}, ValueCase{"40000", -25536},
        ValueCase{"(200*200)", -25536}, ValueCase{"(-32768/-1)", -32768}, ValueCase{"(-32768%-1)", 0},
        ValueCase{"(-32768%%-1)", 0}, ValueCase{"-(-32768)", -32768}, ValueCase{"$-32768", -32768},
        ValueCase{"(12)", 12},
        // Thousandths: the double quote multiplies, the backslash divides, with 32-bit products.
        ValueCase{"(2000\"1500)", 3000}, ValueCase{"(3\\2)", 1500}, ValueCase{"(-30000\\-1)", -15488},
        // Comparisons and truth values: 0 is true.
        ValueCase{"(3==3)", 0}, ValueCase{"(3==4)", 1}, ValueCase{"(2<3)", 0}, ValueCase{"(3<3)", 1},
        ValueCase{"(3<=3)", 0}, ValueCase{"(4>=5)", 1}, ValueCase{"(4!=5)", 0}, ValueCase{"(5>4)", 0},
        ValueCase{"(0&1)", 1}, ValueCase{"(0&0)", 0}, ValueCase{"(0|1)", 0}, ValueCase{"(1|1)", 1},
        ValueCase{"(1^1)", 0}, ValueCase{"(0^1)", 1}, ValueCase{"(-3^0)", -1},
        // Angles and directions of vectors.
        ValueCase{"(1000#0)", 0}, ValueCase{"(-5#0)", 3141}, ValueCase{"(0#7)", 1571}, ValueCase{"(0#-7)", -1571},
        ValueCase{"(1000#1000)", 789}, ValueCase{"(3#-4)", -931}, ValueCase{"(20000#20000)", 789},
        ValueCase{"(-1000#1000)", 2353}, ValueCase{"(-1000#-1)", -3141},
        ValueCase{"(10@0)", 1}, ValueCase{"(10@4)", 8}, ValueCase{"(-3@-100)", 3}, ValueCase{"(0@0)", 0},
        ValueCase{"(1@0)", 2}, ValueCase{"(-100@10)", 5}, ValueCase{"(-100@100)", 6},
        // Distances through the physics' approximation.
        ValueCase{"(3,4)", 4}, ValueCase{"(300,400)", 492}, ValueCase{"(0,0)", 0},
        // Unary operators.
        ValueCase{"+5", 5}, ValueCase{"-5", -5}, ValueCase{"--5", 5}, ValueCase{"~15", 3}, ValueCase{"~16", 4},
        ValueCase{"~32767", 181}, ValueCase{"!0", 1}, ValueCase{"!1", 0}, ValueCase{"$-9", 9}, ValueCase{".-9", -1},
        ValueCase{".0", 0}, ValueCase{".7", 1}, ValueCase{"s0", 0}, ValueCase{"s1571", 999}, ValueCase{"c0", 999},
        ValueCase{"c3141", -999}, ValueCase{"s-100", -98}, ValueCase{"s4712", -999}, ValueCase{"c1571", 0},
        ValueCase{"'90", 1570}, ValueCase{"'180", 3141}, ValueCase{"'1900", -32375},
        ValueCase{"`3142", -3141}, ValueCase{"`-3142", -3142}, ValueCase{"`6283", 0}, ValueCase{"`100", 100},
        // Variables and constants as terms.
        ValueCase{"pi", 3141}, ValueCase{"bd", 128}, ValueCase{"hw", 1200}, ValueCase{"(vw+gs+mv)", 1560},
        ValueCase{"(ms+mr)", 210}, ValueCase{"ri", 1}, ValueCase{"x0", 0}));

// The zero divisor must end the run with code 1 and its own message, not with a hardware trap from
// the C++ division.
TEST_F(KordalTest, DivisionByZeroIsAnErrorForEveryDividingOperator) {
    for (const char* op : {"/", "%", "%%", "\\"}) {
        const auto e = failure_of(std::string("x0=(1") + op + "0)@");
        EXPECT_EQ(e.code, 1) << op;
        EXPECT_EQ(e.message, KordalMessage::divide_by_zero) << op;
    }
}

TEST_F(KordalTest, ExpressionErrors) {
    struct Case {
        std::string source;
        KordalMessage message;
    };
    // The limits sit one step past what other tests accept: x20 is a legal subscript and x21 is
    // not, 39 nested groups evaluate and 40 do not. In the last case each "x" waits for the term
    // after it as its subscript, so the letters nest just as the minus signs do.
    const std::vector<Case> cases = {
        {"x0=~-1@", KordalMessage::negative_root},
        {"x0=(1=2)@", KordalMessage::not_binary_operator},
        {"x0=(1!2)@", KordalMessage::not_binary_operator},
        {"x0=(1+2", KordalMessage::end_in_group},
        {"x0=]@", KordalMessage::not_unary_operator},
        {"x0=a@", KordalMessage::not_unary_operator},
        {"x0=x21@", KordalMessage::bad_subscript},
        {"x0=x-1@", KordalMessage::bad_subscript},
        {"x0=" + std::string(40, '(') + "1" + std::string(40, ')') + "@", KordalMessage::nest_too_deep},
        // Chains of terms inside terms are bounded too, so that reading them cannot exhaust the stack.
        {"x0=" + std::string(20000, '-') + "1@", KordalMessage::nest_too_deep},
        {"x0=" + std::string(20000, 'x') + "0@", KordalMessage::nest_too_deep},
    };
    // One context serves the whole list; ending_of resets last_error first, so a message cannot
    // carry over from the previous case.
    for (const Case& c : cases) {
        const auto e = failure_of(c.source);
        EXPECT_EQ(e.code, 1) << c.source;
        EXPECT_EQ(e.message, c.message) << c.source;
    }
}

TEST_F(KordalTest, ThirtyNineGroupsDeepAndLongUnaryChainsStillEvaluate) {
    run("x0=" + std::string(39, '(') + "7" + std::string(39, ')') + "@");
    EXPECT_EQ(x(0), 7);
    // 300 is even, so the signs cancel and 7 comes back unchanged.
    run("x0=" + std::string(300, '-') + "7@");
    EXPECT_EQ(x(0), 7);
}

// The user variables lie in one flat array, twenty words to a letter, and x(i) reads it by plain
// index. In "yx3=4" the subscript is the value of x3, which is 9 by then, so the write lands at
// 20+9=29. The assignment to x3 must therefore come first.
TEST_F(KordalTest, SubscriptsReachTheNextArrayAtTwenty) {
    run("x20=5 y20=6 z20=7 w20=8 x(1+2)=9 yx3=4 @");
    EXPECT_EQ(x(20), 5);  // y0
    EXPECT_EQ(x(40), 6);  // z0
    EXPECT_EQ(x(60), 7);  // w0
    EXPECT_EQ(x(80), 8);  // the spare word after w19
    EXPECT_EQ(x(3), 9);
    EXPECT_EQ(x(29), 4);  // y9: the subscript was x3
}

TEST_F(KordalTest, RandomDrawsFromTheMatchGeneratorBeforeItsOperand) {
    k2::seed_random(ctx().random, 42);
    // The copy has to be taken before the run, which advances the context's own state.
    k2::RandomState expected = ctx().random;
    run("x0=_1000 x1=_(x0+1) x2=_0 @");
    // The declarators are evaluated left to right, so r0 matches the first "_" of the program. A
    // draw of 16384 would give 16384*1000/32768=500 in x0. The third draw is multiplied by zero,
    // yet it is still made, because the final state is compared as well.
    const int r0 = k2::next_random(expected), r1 = k2::next_random(expected), r2 = k2::next_random(expected);
    EXPECT_EQ(x(0), r0 * 1000 / 32768);
    EXPECT_EQ(x(1), r1 * (x(0) + 1) / 32768);
    EXPECT_EQ(x(2), 0);
    (void)r2;
    EXPECT_EQ(ctx().random.state, expected.state);
}

TEST(Trig, TablesAreBuiltToTheirKnownValues) {
    k2::TrigTables t;
    k2::build_trig_tables(t);
    EXPECT_EQ(t.sin_base, (std::array<int16_t, 11>{0, 157, 310, 456, 590, 710, 812, 893, 953, 988, 999}));
    EXPECT_EQ(t.sin_slope, (std::array<int16_t, 10>{49, 48, 46, 43, 38, 33, 27, 20, 12, 4}));
    EXPECT_EQ(t.atan_base, (std::array<int16_t, 8>{0, 156, 306, 442, 563, 668, 758, 835}));
    EXPECT_EQ(t.atan_slope, (std::array<int16_t, 7>{49, 47, 43, 38, 33, 28, 24}));
}

TEST(Trig, EveryAngleStaysInRangeAndSineAndCosineAgree) {
    k2::TrigTables t;
    k2::build_trig_tables(t);
    // The counter is an int because an int16_t could never exceed 32767 and the loop would not
    // end.
    for (int a = -32768; a <= 32767; ++a) {
        // 998001 below is 999 squared, the largest sine or cosine these functions may return.
        const int16_t s = k2::sin_milli(t, static_cast<int16_t>(a)), c = k2::cos_milli(t, static_cast<int16_t>(a));
        ASSERT_LE(std::abs(s), 999) << a;
        ASSERT_LE(std::abs(c), 999) << a;
        // sin^2 + cos^2 near 1 (the tables interpolate, truncating).
        ASSERT_NEAR(s * s + c * c, 998001, 25000) << a;
    }
    // The strides cut four billion pairs to about half a million. Neither one lands on 0, so
    // vectors along the axes are covered only by the "#" cases of the Expression table.
    for (int x = -32768; x <= 32767; x += 97) {
        for (int y = -32768; y <= 32767; y += 89) {
            const int16_t angle = k2::angle_milli(t, static_cast<int16_t>(x), static_cast<int16_t>(y));
            ASSERT_LE(std::abs(angle), 3141) << x << "," << y;
        }
    }
}

}  // namespace
