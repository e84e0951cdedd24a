/*
 * Turns a failure at the current run position into a printed report and ends the process.
 * kordal_error records the message and tells the observer first. A campaign or nameless program
 * then gets print_context and a fault, while a program from a file has its source read again.
 * run.position counts bytes of the compacted text, so locate replays the compaction to turn it
 * into a line. The caller must therefore have set run.position, run.current_player and
 * run.nest_level.
 */
#include "kordal/errors.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "kordal/messages.hpp"
#include "kordal/program_file.hpp"
#include "kordal/run_observer.hpp"
#include "kordal/source_reader.hpp"
#include "kordal/text_walk.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/language.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

struct Location {
    bool found = false;
    int32_t line = 0;
};

// Reads the source again as compact_text does, counting lines, until the write position reaches
// the error position. A position at the end of the compacted bytes (where a run that met no "@"
// stops) lies on the line of the last significant byte.
Location locate(std::span<const uint8_t> source, size_t error_position) {
    SourceReader reader(source);
    size_t w = 0;
    uint8_t previous = 0;
    int32_t last_line = 1;
    for (int b = reader.next(); b >= 0; b = reader.next()) {
        const auto byte = static_cast<uint8_t>(b);
        last_line = reader.line();
        if (w == error_position) return {true, last_line};
        // With a block brace at 5, positions 5, 6 and 7 all give its line, and the next
        // significant byte stands at 8. This must match the spacing compact_text leaves.
        if (is_block_brace(byte, previous)) {
            // The jump slot belongs to its brace.
            if (error_position > w && error_position <= w + kSlotWidth) return {true, last_line};
            w += kSlotWidth;
        }
        ++w;
        previous = byte;
    }
    if (w == error_position) return {true, last_line};
    return {};
}

// The pattern must take exactly one long; a result over 63 characters is cut.
std::string format(const char* pattern, long value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

}  // namespace

void print_context(Context& ctx) {
    const InterpreterState& run = ctx.programs.run;
    const std::vector<uint8_t>& text = ctx.programs.slot[run.current_player].text;
    // The position is unsigned, hence the test before subtracting: position 4 gives the window 0
    // to 13.
    const size_t from = run.position >= 10 ? run.position - 10 : 0;
    const size_t to = std::min<size_t>(static_cast<size_t>(run.position) + 9, text.size() == 0 ? 0 : text.size() - 1);
    // Walk from the start so that every block brace, and so every jump slot, is known.
    std::string out = "\n";
    size_t i = 0;
    uint8_t previous = 0;
    while (i < text.size() && i <= to) {
        const uint8_t b = text[i];
        if (i >= from) out += static_cast<char>(b);
        // Slot bytes hold a binary distance, not text, but still count as positions: a window of
        // 20 with one whole slot inside prints 18 characters.
        if (is_block_brace(b, previous)) {
            i += kBraceWidth;
        } else {
            ++i;
        }
        previous = b;
    }
    out += "\n";
    host_write(HostStream::output, out);
}

void kordal_error(Context& ctx, KordalMessage message) {
    InterpreterState& run = ctx.programs.run;
    run.last_error = message;
    if (run.observer != nullptr) run.observer->on_error(ctx, message);
    const ProgramSlot& slot = ctx.programs.slot[run.current_player];
    const bool english = english_edition();
    const std::string text = utf8_to_sjis(english ? message_text_english(message) : message_text(message));

    if (ctx.settings.play_mode == PlayMode::campaign || !slot.file_name) {
        print_context(ctx);
        host_write(HostStream::output, "\n" + text + "\n");
        // Must not return: the code below dereferences file_name, which may be empty here.
        internal_fault("kordal_error");
    }

    const std::string& file = *slot.file_name;
    const auto source = read_program_file(ctx, file);
    if (!source) {
        fatal_file_error({fatal_text(FatalText::kordal_error_open), text, fatal_text(FatalText::kordal_error_close), "<",
                          file, fatal_text(FatalText::not_found)},
                         host_path_for_message(ctx.files, file));
    }

    const Location where = locate(*source, run.position);
    auto word = [english](ReportWord w) { return utf8_to_sjis(report_word(w, english)); };
    std::string report;
    if (where.found) {
        report = "\nError " + file + format(" %ld", where.line) + " : " + text + "\n";
    } else {
        report = "\nError " + file + " ?? : " + text + "\n" + word(ReportWord::unlocated) + "\n";
    }
    // The running value of the group where the error arose. For a load error both numbers are 0,
    // since install_program clears them first.
    report += word(ReportWord::internal_variable) + format(" = %ld\n", slot.internal[run.nest_level]);
    report += word(ReportWord::nest) + format("   = %ld\n", run.nest_level);
    host_write(HostStream::error, report);
    orderly_exit(1);
}

}  // namespace k2
