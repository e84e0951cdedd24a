#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kordal/kordal_fixture.hpp"

namespace {

using kordal_test::collected;
using kordal_test::KordalTest;
using k2::KordalMessage;

TEST_F(KordalTest, SelectionRunsTheBlockTheRunningValueNames) {
    struct Case {
        const char* group;
        // Compared with x0 after the run.
        int16_t mx;   // 77: no block ran
    };
    // Block numbers count from 0, and a negative value such as -4 also takes the first block. With
    // two blocks, 2 and 32767 match neither.
    const std::vector<Case> cases = {{"(0)", 5}, {"(1)", 6}, {"(-4)", 5}, {"(2)", 77}, {"(32767)", 77}};
    for (const Case& c : cases) {
        run(std::string("x0=77 ") + c.group + "[{x0=5}{x0=6}]@");
        EXPECT_EQ(x(0), c.mx) << c.group;
    }
}

TEST_F(KordalTest, ComparisonsSelectTheFirstBlockWhenTrue) {
    run("(3<4)[{?\"yes\"}]@");
    // False is 1 and there is no second block, so nothing is printed and the collected output is
    // still that of the first run.
    run("(4<3)[{?\"no\"}]@");
    EXPECT_EQ(collected().out, "yes");
}

TEST_F(KordalTest, AtInsideABlockEndsTheRunAndTheRestIsNeverRead) {
    // The words after the last "@" load without complaint and would fail as statements, so the run
    // passing proves they are not reached.
    run("(0)[{x0=1@}{x0=2}]x0=3@ this is no program");
    EXPECT_EQ(x(0), 1);
    // 1 picks the second block and the inner (0) its only block, setting x1. Control then returns
    // to the outer block for x2 and to the top level for x3.
    run("(1)[{x0=1}{(0)[{x1=4}]x2=5}]x3=6@");
    EXPECT_EQ(x(1), 4);
    EXPECT_EQ(x(2), 5);
    EXPECT_EQ(x(3), 6);
}

TEST_F(KordalTest, ABlockSeesItsOwnLevelsRunningValue) {
    // The block at level 1 keeps its running value from the group inside it; level 0 is untouched.
    run("(0)[{(7)x1<}]x0<@");
    EXPECT_EQ(x(1), 7);
    EXPECT_EQ(x(0), 0);
}

TEST_F(KordalTest, ClosingBraceAtTheTopEndsTheRun) {
    run("x0=1}x0=2@");
    EXPECT_EQ(x(0), 1);
}

TEST_F(KordalTest, AssignmentForms) {
    struct Case {
        const char* source;
        int16_t x3;
        int16_t running;  // level 0 afterwards
    };
    // After "x3+=5" the running value is the right-hand operand 5, not the sum 15. "x3+<" adds the
    // running value, 7+7=14, and the double quote works in thousandths: 3000*1500/1000=4500.
    const std::vector<Case> cases = {
        {"x3=7@", 7, 7},
        {"x3=7 x3+<@", 14, 7},
        {"x3=10 x3+=5@", 15, 5},
        {"x3=10 x3-=4@", 6, 4},
        {"(5)x3<@", 5, 5},
        {"x3=9 (5)x3-<@", 5, 5},   // "-<" copies, it does not subtract
        {"x3=3000 (1500)x3\"<@", 4500, 1500},
        {"x3=32767 x3+=1@", -32768, 1},
    };
    for (const Case& c : cases) {
        run(c.source);
        EXPECT_EQ(x(3), c.x3) << c.source;
        EXPECT_EQ(ctx().programs.slot[1].internal[0], c.running) << c.source;
    }
}

TEST_F(KordalTest, SystemVariablesCanBeAssigned) {
    // Unlike the user variables, these are read from one array in the context and not from a
    // player's slot.
    run("mx=5 (mx+1)vx<@");
    EXPECT_EQ(sys(k2::sv_mx), 5);
    EXPECT_EQ(sys(k2::sv_vx), 6);
}

TEST_F(KordalTest, StatementErrors) {
    struct Case {
        std::string source;
        KordalMessage message;
        uint32_t position;
    };
    const std::vector<Case> cases = {
        {"mx=1+2@", KordalMessage::not_statement, 4},        // at the "+"
        {"5@", KordalMessage::not_statement, 0},
        {"pi=1@", KordalMessage::not_statement, 0},          // a constant cannot be assigned
        {"{}@", KordalMessage::not_statement, 0},
        {"x0=1", KordalMessage::end_without_at, 4},
        {"(0)[x0=1]@", KordalMessage::brace_expected, 4},
        {"(1)[{}x]@", KordalMessage::brace_or_bracket_expected, 8},
        {"(0)[{}x]@", KordalMessage::brace_or_bracket_expected, 8},
        {"x0(5)@", KordalMessage::assignment_expected, 2},
        {"mx>1@", KordalMessage::assignment_expected, 2},
        {"??20@", KordalMessage::bad_marker_index, 4},
        {"?" "?-1@", KordalMessage::bad_marker_index, 4},
        {"?@100@", KordalMessage::marker_comma_missing, 5},
        {"?\"\\x4g\"@", KordalMessage::bad_hex_escape, 4},
    };
    for (const Case& c : cases) {
        const auto e = failure_of(c.source);
        EXPECT_EQ(e.code, 1) << c.source;
        EXPECT_EQ(e.message, c.message) << c.source;
        EXPECT_EQ(e.position, c.position) << c.source;
    }
}

TEST_F(KordalTest, OutputStatementsAndEscapes) {
    struct Case {
        std::string source;
        std::string out;
        std::string err;
    };
    // The game type decides the row that "\f" moves the cursor to: 3 for type 1, and 4 for type 0
    // at the end of the test.
    ctx().settings.game_type = 1;
    // A number is right-aligned in seven columns and followed by a space, and a leading "f" sends
    // the output to the error stream. In the 0x95 case the backslash is the second half of a
    // character, so the "n" after it is printed as a letter and no line feed appears.
    const std::vector<Case> cases = {
        {"?\"a\\sb\\n\"@", "a b\n", ""},
        {"mx=42 ?mx ?-7@", "     42      -7 ", ""},
        {"f?\"oops\"@", "", "oops"},
        {"f?12@", "", "     12 "},
        {"?\"\\\\\\r\\t\\N\\S\"@", "\\\r\t\n ", ""},
        {"?\"\\x41\\x7a\\x0D\"@", "Az\r", ""},
        {"?\"\\\"q\\\"\"@", "\"q\"", ""},          // an escaped quote prints a quote for the run
        {"?\"\\f\"@", "\x1b[3;1H", ""},
        {"?\"{}\"@", "{}", ""},                     // a brace in a literal prints without its slot
        {"?\"\x95\\n\"@", "\x95\\n", ""},          // 0x95 0x5C is one double-byte character
        {"?\"A\"?\"B\"@", "AB", ""},
    };
    for (const Case& c : cases) {
        // The buffer is static and the fixture clears it only once per test.
        collected() = {};
        run(c.source);
        EXPECT_EQ(collected().out, c.out) << c.source;
        EXPECT_EQ(collected().err, c.err) << c.source;
    }
    ctx().settings.game_type = 0;
    collected() = {};
    run("?\"\\f\"@");
    EXPECT_EQ(collected().out, "\x1b[4;1H");
}

// The run prints one backslash, carries out x0=1 and then opens a literal whose only further quote
// is escaped, so the text ends inside it.
TEST_F(KordalTest, LiteralThatRunsIntoTheEndForTheRunIsAnError) {
    // For the loader the quote after "\\" is escaped and the literal closes later; the run
    // reads "\\" as one backslash, so it sees the literal end early and the next quote open one.
    const auto e = failure_of("?\"\\\\\"x0=1?\"\\\"");
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.message, KordalMessage::unmatched_quote);
}

// What a literal printed before its error comes out before the error's report, on one stream.
TEST_F(KordalTest, OutputBeforeAnErrorInALiteralComesBeforeTheReport) {
    for (const char* source : {"f?\"ab\\x4g\"@", "x0=1 f?\"ab\\x\"@"}) {  // bad escapes after two bytes
        ctx().programs.output = [](k2::Context&, k2::HostStream stream, std::string_view bytes) {
            k2::host_write(stream, bytes);
        };
        const auto e = failure_of(source);
        EXPECT_EQ(e.code, 1) << source;
        const auto printed = e.stderr_text.find("ab"), report = e.stderr_text.find("Error ");
        ASSERT_NE(printed, std::string::npos) << e.stderr_text;
        ASSERT_NE(report, std::string::npos) << e.stderr_text;
        EXPECT_LT(printed, report) << e.stderr_text;
        // Once before the report (the report's file name is a scratch path, which may hold "ab").
        EXPECT_EQ(e.stderr_text.substr(0, report).find("ab", printed + 1), std::string::npos) << "printed twice: " << e.stderr_text;
    }
}

TEST_F(KordalTest, DumpPrintsEveryVariableAndEndsWithCodeOne) {
    // The dump ends the process, so the call goes through ending_of; the text itself arrives
    // through the collected output.
    const auto e = ending_of([&] { run("x0=-5 w19=12345 mx=3 (0)[{(9):}]@"); });
    EXPECT_EQ(e.code, 1);
    const std::string& out = collected().out;
    // The leading line feed ties the match to the start of a line, and the runs of blanks are part
    // of the expected layout.
    EXPECT_NE(out.find("\nx00 =     -5    y00 =      0    z00 =      0    w00=     0"), std::string::npos) << out;
    EXPECT_NE(out.find("\nx19 =      0    y19 =      0    z19 =      0    w19= 12345\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nmx =      3    my =      0    vx =      0    vy =      0    \nex = "), std::string::npos) << out;
    EXPECT_NE(out.find("kn =      0    vs =      0    \n"), std::string::npos) << out;
    // The running value and the nest level are those of the block the ":" stands in.
    EXPECT_NE(out.find("\x93\xe0\x95\x94\x95\xcf\x90\x94 = 9\n\x83\x6c\x83\x58\x83\x67   = 1\n"), std::string::npos) << out;
}

}  // namespace

#include "kordal/output.hpp"
#include "platform/machine/graphics.hpp"

namespace {

using kordal_test::KordalTest;

// The colours of the 6 x 7 pixels round (px - 1, py - 1) on a page, row by row.
std::string pixels(const k2::Context& ctx, int page, int px, int py) {
    std::string s;
    for (int y = py - 1; y <= py + 5; ++y) {
        // The colour number indexes the digits, so colour 14 reads as 'e'.
        for (int x = px - 1; x <= px + 4; ++x) s += static_cast<char>("0123456789abcdef"[k2::pixel_at(ctx.machine, page, x, y)]);
        s += '\n';
    }
    return s;
}

// The marker itself is 4 by 5 pixels. The ring of 0 around it catches a box drawn one pixel too
// large or in the wrong place.
std::string box_of(char c) {
    const std::string edge = "000000\n", row = std::string("0") + c + c + c + c + "0\n";
    return edge + row + row + row + row + row + edge;
}

TEST_F(KordalTest, MarkersFillTheBoxOnBothPagesInTheSidesColour) {
    struct Case {
        std::string source;
        int player;
        int px, py;   // the box's top-left pixel
        char colour;
    };
    const std::vector<Case> cases = {
        {"?@100,50@", 1, 343, 242, 'e'},
        {"?@100,50@", 0, 293, 242, 'c'},     // the right player's x is mirrored back
        {"?@100,50,2@", 1, 343, 242, '2'},
        {"?@100,50,18@", 1, 343, 242, '2'},  // only the low four bits of a colour count
        {"x0=-400 y0=-200 ??0 @", 1, 218, 180, 'e'},
        {"f?@0,0@", 1, 318, 230, 'e'},
    };
    for (const Case& c : cases) {
        k2::set_draw_page(ctx().machine, 1);
        // Clearing goes through the drawing page, so each page has to be selected in turn. The
        // loop leaves page 1 selected, which is what the check after the run expects to find.
        for (int page = 0; page < 2; ++page) {
            k2::set_draw_page(ctx().machine, page);
            k2::clear_page(ctx().machine, 0);
        }
        run(c.source, c.player);
        for (int page = 0; page < 2; ++page) EXPECT_EQ(pixels(ctx(), page, c.px, c.py), box_of(c.colour)) << c.source << " page " << page;
        EXPECT_EQ(ctx().machine.draw_page, 1) << "the drawing page is kept";
        EXPECT_TRUE(kordal_test::collected().out.empty());
    }
}

TEST(MarkerBox, CornersAreClampedToTheScreen) {
    // Both corners are clamped separately, so a box far outside shrinks to a single pixel at the
    // edge.
    const k2::MarkerBox far = k2::marker_box(1, 32767, -32768, -1);
    EXPECT_EQ(far.x1, 638);
    EXPECT_EQ(far.x2, 638);
    EXPECT_EQ(far.y1, 1);
    EXPECT_EQ(far.y2, 1);
    // If the negation wrapped in 16 bits, x would stay -32768 and the box would land at the left
    // edge. The y is 230+600/4=380, inside the screen and so not clamped.
    const k2::MarkerBox mirrored = k2::marker_box(0, -32768, 600, 3);
    EXPECT_EQ(mirrored.x1, 638);   // -(-32768) does not wrap
    EXPECT_EQ(mirrored.y1, 380);
    EXPECT_EQ(mirrored.colour, 3);
}

}  // namespace
