/*
 * Carries out a program's output: literals, values, field markers and a variable dump. An output
 * statement reads the loaded text at the run's position, moves that position past what it used,
 * and picks its form from the first byte. Literal and value bytes gather in a small buffer that
 * empties itself at the end of the statement; the dump builds its own string. Both kinds of text
 * leave through one routine that chooses the destination, while markers are drawn straight onto
 * the graphics pages.
 */
#include "kordal/output.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "kordal/interpreter.hpp"
#include "kordal/messages.hpp"
#include "kordal/names.hpp"
#include "kordal/run_access.hpp"
#include "kordal/text_walk.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/language.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"

namespace k2 {
namespace {

// A program's text goes where the PC-9801 showed its standard streams, the console, and to the
// host's own stream; a collector set in ctx takes it instead. Streams bound to the console
// (open_platform binds them) show there by themselves.
void write_program_output(Context& ctx, HostStream stream, std::string_view bytes) {
    // Kept output is an extra copy, filed under the current player; the bytes still go on to the
    // destinations below.
    if (RunOutput* kept = ctx.programs.kept_output; kept != nullptr) {
        const size_t side = ctx.programs.run.current_player;
        (stream == HostStream::error ? kept->errors[side] : kept->printed[side]) += bytes;
    }
    if (ctx.programs.output != nullptr) {
        ctx.programs.output(ctx, stream, bytes);
        return;
    }
    // With the stream bound to the console, the host write already shows there, so writing here
    // too would print everything twice.
    if (!console_echo_bound(ctx.machine)) console_write(ctx.machine, bytes);
    host_write(stream, bytes);
}

// Collects the bytes of one statement in a fixed buffer and hands them on in pieces, so an
// output statement allocates nothing of its own.
class OutputBuffer {
public:
    OutputBuffer(Context& ctx, HostStream stream) : ctx_(ctx), stream_(stream) {}
    // Sends what is left, so a statement needs no flush of its own. Copying is deleted because two
    // copies would each send the same bytes.
    ~OutputBuffer() { flush(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void put(uint8_t b) {
        if (size_ == sizeof data_) flush();
        data_[size_++] = static_cast<char>(b);
    }
    void put(const char* text, int length) {
        for (int i = 0; i < length; ++i) put(static_cast<uint8_t>(text[i]));
    }
    void flush() {
        if (size_ == 0) return;
        const std::string_view bytes(data_, size_);
        // Emptied before the bytes are handed on, so a flush that comes during the write does not
        // send them again; the view keeps the old length.
        size_ = 0;
        write_program_output(ctx_, stream_, bytes);
    }

private:
    Context& ctx_;
    HostStream stream_;
    char data_[256];
    size_t size_ = 0;
};

// Ends the run with an error in the middle of a literal: what the literal printed so far goes out
// first, so that it comes before the error's report.
[[noreturn]] void fail_in_literal(Context& ctx, OutputBuffer& out, KordalMessage message) {
    out.flush();
    kordal_error(ctx, message);
}

// Gives -1 for anything but a hex digit, including the zero that ends the text, so a cut-off "\x"
// counts as a bad escape.
int hex_digit(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// Literals keep their case when the text is loaded, so escape letters are folded here: "\N" works
// like "\n".
constexpr uint8_t to_lower(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b; }

// Prints the string literal whose opening quote is at the position.
void string_output(Context& ctx, OutputBuffer& out) {
    InterpreterState& run = ctx.programs.run;
    const uint32_t open = run.position;
    ++run.position;
    uint8_t previous = '"';
    for (;;) {
        const uint8_t b = peek(ctx);
        if (b == 0) {
            // The loader and the run read a backslash before a quote differently; a literal that
            // runs into the end of the text for the run is reported at its opening quote.
            run.position = open;
            fail_in_literal(ctx, out, KordalMessage::unmatched_quote);
        }
        if (b == '"') {
            ++run.position;
            return;
        }
        // The two slot bytes after the brace are a jump target and can hold any value, even that
        // of a quote or zero, so they must be stepped over and not read as text.
        if (is_block_brace(b, previous)) {
            out.put(b);  // the brace, without its jump slot
            run.position += kBraceWidth;
            previous = b;
            continue;
        }
        // A backslash after a byte above 0x80 is printed as it stands, since 0x5C can be the
        // second half of a Shift-JIS character, as in 0x95 0x5C.
        if (b != '\\' || previous > 0x80) {
            out.put(b);
            ++run.position;
            previous = b;
            continue;
        }
        const uint8_t escaped = peek(ctx, 1);
        if (escaped == 0) {
            run.position = open;
            fail_in_literal(ctx, out, KordalMessage::unmatched_quote);
        }
        run.position += 2;
        // Remembering the escaped byte keeps double-byte characters whole: in "\" 0x95 0x5C the
        // lead byte is printed by the default case, and 0x5C then counts as its second half.
        previous = escaped;
        switch (to_lower(escaped)) {
            case '\\': out.put('\\'); break;
            case 'f': {
                char sequence[16];
                // The ANSI sequence moves the cursor to column 1 of row 3 or 4; game type 1 gives
                // ESC[3;1H.
                const int row = ctx.settings.game_type == 1 ? 3 : 4;
                const int length = std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, 1);
                out.put(sequence, length);
                break;
            }
            case 'n': out.put('\n'); break;
            case 'r': out.put('\r'); break;
            case 's': out.put(' '); break;
            case 't': out.put('\t'); break;
            case 'x': {
                const int high = hex_digit(peek(ctx)), low = hex_digit(peek(ctx, 1));
                if (high < 0 || low < 0) fail_in_literal(ctx, out, KordalMessage::bad_hex_escape);
                // Holds the second digit as written, not the byte it produced, so in "\x95\n" the
                // second backslash still starts an escape. It must be read before the position
                // moves.
                previous = peek(ctx, 1);
                run.position += 2;
                out.put(static_cast<uint8_t>(high * 16 + low));
                break;
            }
            // An unlisted escape prints its byte unchanged, which is how \" puts a quote in a
            // literal without closing it.
            default: out.put(escaped); break;
        }
    }
}

}  // namespace

void output_statement(Context& ctx, HostStream stream) {
    InterpreterState& run = ctx.programs.run;
    const uint8_t b = peek(ctx);
    if (b == '"') {
        OutputBuffer out(ctx, stream);
        string_output(ctx, out);
        return;
    }
    if (b == '?') {
        ++run.position;
        const int16_t i = eval_term(ctx);
        // Checked before indexing: i picks the pair user[i] and user[20 + i], so 3 marks the point
        // (x03, y03) of the dump.
        if (i < 0 || i > 19) kordal_error(ctx, KordalMessage::bad_marker_index);
        const ProgramSlot& slot = current_slot(ctx);
        mark_point(ctx, slot.user[static_cast<size_t>(i)], slot.user[static_cast<size_t>(20 + i)], -1);
        return;
    }
    if (b == '@') {
        ++run.position;
        const int16_t x = eval_term(ctx);
        if (peek(ctx) != ',') kordal_error(ctx, KordalMessage::marker_comma_missing);
        ++run.position;
        const int16_t y = eval_term(ctx);
        // Without a third expression the colour stays -1, which selects the player's own; a
        // negative value from the program does the same.
        int16_t colour = -1;
        if (peek(ctx) == ',') {
            ++run.position;
            colour = eval_term(ctx);
        }
        mark_point(ctx, x, y, colour);
        return;
    }
    const int16_t value = eval_term(ctx);
    char text[16];
    // Every 16-bit value fits in seven columns, so the output is always eight bytes: 5 becomes six
    // spaces, the digit and a space.
    const int length = std::snprintf(text, sizeof text, "%7d ", value);
    OutputBuffer out(ctx, stream);
    out.put(text, length);
}

// Four field units make one pixel, around (318, 230), and x is mirrored for player 0. For x 1200,
// y 0 that player's box runs from (18, 230) to (22, 234); player 1's starts at column 618.
// Widening to int before negating keeps -32768 from overflowing. A point far outside collapses
// onto the frame's edge.
MarkerBox marker_box(int player, int16_t x16, int16_t y16, int16_t colour) {
    const int x = player == 0 ? -int{x16} : int{x16};
    const int px = x / 4 + 318, py = y16 / 4 + 230;
    MarkerBox box{std::clamp(px, 1, 638), std::clamp(py, 1, 398), std::clamp(px + 4, 1, 638), std::clamp(py + 4, 1, 398), 0};
    // A negative colour means 12 for player 0 and 14 for player 1; others keep their low four
    // bits, so 17 draws as 1.
    box.colour = colour < 0 ? (player == 0 ? 12 : 14) : (colour & 15);
    return box;
}

void mark_point(Context& ctx, int16_t x, int16_t y, int16_t colour) {
    // The record holds the program's own coordinates and colour, before mirroring, scaling or the
    // default colour; drawing goes on regardless.
    if (ctx.programs.kept_output != nullptr) [[unlikely]]
        ctx.programs.kept_output->marks[ctx.programs.run.current_player].push_back({x, y, colour});
    const MarkerBox box = marker_box(ctx.programs.run.current_player, x, y, colour);
    // The marker goes onto both pages, so it is there whichever is shown; the page in use is then
    // restored for later drawing.
    const int draw_page = ctx.machine.draw_page;
    for (int page = 0; page < 2; ++page) {
        set_draw_page(ctx.machine, page);
        fill_rect(ctx.machine, box.x1, box.y1, box.x2, box.y2, box.colour);
    }
    set_draw_page(ctx.machine, draw_page);
}

// Builds the whole dump as one string and writes it in a single call before exiting with code 1.
// The 80 user variables form 20 rows of x, y, z and w, the system variables rows of four.
void dump_variables(Context& ctx) {
    const InterpreterState& run = ctx.programs.run;
    const ProgramSlot& slot = current_slot(ctx);
    std::string out;
    char line[128];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(line, sizeof line, "\nx%02d = %6d    y%02d = %6d    z%02d = %6d    w%02d=%6d", i, slot.user[static_cast<size_t>(i)], i,
                      slot.user[static_cast<size_t>(20 + i)], i, slot.user[static_cast<size_t>(40 + i)], i,
                      slot.user[static_cast<size_t>(60 + i)]);
        out += line;
    }
    out += "\n";
    for (size_t k = 0; k < kSystemVariableNames.size(); ++k) {
        if (k % 4 == 0) out += "\n";
        // Copied into a string because %s needs a terminating zero, which a string_view does not
        // promise.
        std::snprintf(line, sizeof line, "%s = %6d    ", std::string(kSystemVariableNames[k]).c_str(), ctx.programs.system[k]);
        out += line;
    }
    // Only the internal variable of the current nest level is shown. The value is formatted before
    // its label is added, so line must not be reused until it is appended below.
    std::snprintf(line, sizeof line, " = %d\n", slot.internal[run.nest_level]);
    out += '\n';
    const bool english = english_edition();
    out += utf8_to_sjis(report_word(ReportWord::internal_variable, english));
    out += line;
    std::snprintf(line, sizeof line, "   = %d\n", run.nest_level);
    out += utf8_to_sjis(report_word(ReportWord::nest, english));
    out += line;
    write_program_output(ctx, HostStream::output, out);
    orderly_exit(1);
}

}  // namespace k2
