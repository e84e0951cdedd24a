/*
 * Turns source bytes into the linked, tokenized text and decoded program of a player's slot. All
 * load entry points end in install_program, which measures the source, compacts it into a buffer
 * of that size, links the braces, replaces the names and decodes the result. The steps work in
 * place and keep every byte's offset, because jump distances and error positions depend on it.
 * Failures in linking go through load_error to kordal_error, which ends the process.
 */
#include "kordal/loader.hpp"

#include <algorithm>
#include <string>

#include "datafile/scramble.hpp"
#include "kordal/decoded.hpp"
#include "kordal/errors.hpp"
#include "kordal/names.hpp"
#include "kordal/program_file.hpp"
#include "kordal/source_reader.hpp"
#include "kordal/text_walk.hpp"
#include "kordal/trig.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

constexpr uint8_t to_lower(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b; }

// The position is an offset in the compacted text, which kordal_error maps back to a source line.
// It also reads run.current_player, so that must be set before any step that can fail.
[[noreturn]] void load_error(Context& ctx, KordalMessage message, size_t position) {
    ctx.programs.run.position = static_cast<uint32_t>(position);
    kordal_error(ctx, message);
}

// Finds the "}" matching the block brace at `open` and writes the distance into its slot.
void link_one(Context& ctx, std::span<uint8_t> text, size_t open) {
    // Scanning starts behind the brace's own slot, with that brace counted as depth 1.
    size_t j = open + kBraceWidth;
    int depth = 1;
    uint8_t previous = '{';
    for (;;) {
        const uint8_t b = byte_at(text, j);
        // The text ended first, so the error points at the opening brace rather than at the end.
        if (b == 0) load_error(ctx, KordalMessage::unmatched_brace, open);
        // Braces inside a string literal must not change the depth, so the scan jumps to the byte
        // after the closing quote.
        if (b == '"' && previous == '?') {
            const size_t close = string_literal_end(text, j);
            if (close == kNoEnd) load_error(ctx, KordalMessage::unmatched_quote, j);
            j = close + 1;
            previous = '"';
            continue;
        }
        if (is_block_brace(b, previous)) {
            if (++depth > kMaxBraceDepth) load_error(ctx, KordalMessage::nest_too_deep, j);
            j += kBraceWidth;
            previous = '{';
            continue;
        }
        if (b == '}' && --depth == 0) break;
        previous = b;
        ++j;
    }
    // Counted from the brace to the byte after its "}": a brace at 10 closed at 310 gives 301,
    // stored as 1 and 45, and 10 + 301 lands on 311.
    const size_t distance = j + 1 - open;
    static_assert(kSlotWidth == 2, "the slot holds the distance's high byte, then its low byte");
    text[open + 1] = static_cast<uint8_t>(distance >> 8);
    text[open + 2] = static_cast<uint8_t>(distance & 0xFF);
}

// Replaces a two-letter name at i (the first letter already folded) by its token; returns the
// bytes consumed, 0 when no name stands there.
size_t replace_name(std::span<uint8_t> text, size_t i) {
    const char first = static_cast<char>(text[i]);
    // Folded only for the comparison, as tokenize_names has not reached this byte yet.
    const char second = static_cast<char>(to_lower(byte_at(text, i + 1)));
    for (size_t k = 0; k < kSystemVariableNames.size(); ++k) {
        if (kSystemVariableNames[k][0] == first && kSystemVariableNames[k][1] == second) {
            text[i] = static_cast<uint8_t>(kFirstToken + k);
            // The blank keeps the name two bytes wide, so no later offset moves and the linked
            // distances stay right.
            text[i + 1] = ' ';
            return kTokenWidth;
        }
    }
    for (size_t k = 0; k < kConstantNames.size(); ++k) {
        if (kConstantNames[k][0] == first && kConstantNames[k][1] == second) {
            // Other letters outside string literals are folded to lower case, so a capital there
            // marks a constant.
            text[i] = static_cast<uint8_t>('A' + k);
            text[i + 1] = static_cast<uint8_t>(second);
            return kTokenWidth;
        }
    }
    return 0;
}

[[noreturn]] void out_of_memory() {
    const std::string message = fatal_text(FatalText::no_memory);
    fatal_error({message});
}

// The steps every load shares, from the source bytes to the tokenized text.
void install_program(Context& ctx, int player, std::span<const uint8_t> source, bool builtin) {
    ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(player)];
    InterpreterState& run = ctx.programs.run;
    // Set before anything can fail: kordal_error picks the slot by player and the internal
    // variable by nest level.
    run.current_player = static_cast<uint8_t>(player);
    run.nest_level = 0;
    run.position = 0;
    // free_programs releases the text only of slots not marked human.
    slot.human = false;
    reset_program_variables(ctx, player);

    // What a later load needs: a built-in block is the rest of the data file, cut at its end mark.
    const auto end = builtin ? std::find_if(source.begin(), source.end(), ends_source) : source.end();
    slot.source.assign(source.begin(), end);
    slot.builtin = builtin;
    // Measuring and compacting must read the same source, since compact_text writes without
    // checking against the size.
    const int16_t measured = measure_program(source);
    if (measured < 0) out_of_memory();
    slot.text = compact_text(source, measured);
    link_braces(ctx, slot.text);
    // Sits between two steps with different needs: braces and quotes are matched in the bytes as
    // stored, names in the descrambled text.
    if (builtin) descramble_text(slot.text);
    tokenize_names(slot.text);
    // Comes last, because the decoder takes the text with its jumps linked and its names replaced.
    slot.decoded = decode_program(slot.text);
    build_trig_tables(ctx.programs.trig);
}

}  // namespace

// Gives the buffer size for compact_text, or -1 when the program is too large. The limit is tested
// before each byte is added, so the last byte may carry the count past it and still be accepted.
int16_t measure_program(std::span<const uint8_t> source) {
    SourceReader reader(source);
    int32_t count = 0;
    for (int b = reader.next(); b >= 0; b = reader.next()) {
        if (count > kMeasureLimit) return -1;
        count += measured_bytes(static_cast<uint8_t>(b));
    }
    return static_cast<int16_t>(count + kMeasureExtra);
}

std::vector<int32_t> measure_lines(std::span<const uint8_t> source) {
    SourceReader reader(source);
    std::vector<int32_t> lines;
    for (int b = reader.next(); b >= 0; b = reader.next()) {
        const auto line = static_cast<size_t>(reader.line());
        if (lines.size() < line) lines.resize(line, 0);
        lines[line - 1] += measured_bytes(static_cast<uint8_t>(b));
    }
    return lines;
}

// Buffer bytes the copy does not reach stay 0, which the later walks take as the end of the text.
// locate in errors.cpp repeats this spacing, so a change to what takes room here must be made
// there too.
std::vector<uint8_t> compact_text(std::span<const uint8_t> source, int16_t measured) {
    std::vector<uint8_t> text(static_cast<size_t>(measured), 0);
    SourceReader reader(source);
    size_t w = 0;
    uint8_t previous = 0;
    for (int b = reader.next(); b >= 0; b = reader.next()) {
        const auto byte = static_cast<uint8_t>(b);
        text[w++] = byte;
        if (is_block_brace(byte, previous)) {
            for (size_t k = 0; k < kSlotWidth; ++k) text[w++] = 1;   // linked later
        }
        previous = byte;
    }
    return text;
}

void link_braces(Context& ctx, std::span<uint8_t> text) {
    size_t i = 0;
    uint8_t previous = 0;
    while (i < text.size() && text[i] != 0) {
        const uint8_t b = text[i];
        if (b == '"' && previous == '?') {
            const size_t close = string_literal_end(text, i);
            if (close == kNoEnd) load_error(ctx, KordalMessage::unmatched_quote, i);
            i = close + 1;
            previous = '"';
            continue;
        }
        if (is_block_brace(b, previous)) {
            // The walk then goes on inside the block, not behind it, so nested braces get their
            // own distances.
            link_one(ctx, text, i);
            i += kBraceWidth;
            previous = '{';
            continue;
        }
        previous = b;
        ++i;
    }
}

// Folds letters to lower case and replaces names, leaving string literals as written. It needs
// linked braces, and no byte changes its place.
void tokenize_names(std::span<uint8_t> text) {
    size_t i = 0;
    uint8_t previous = 0;
    while (i < text.size() && text[i] != 0) {
        if (text[i] == '"' && previous == '?') {
            const size_t close = string_literal_end(text, i);
            if (close == kNoEnd) return;  // linking has ruled this out
            i = close + 1;
            previous = '"';
            continue;
        }
        const uint8_t b = to_lower(text[i]);
        text[i] = b;
        if (is_block_brace(b, previous)) {
            // Slot bytes must not be read as text: a low byte of 65 would be folded to 97 and
            // lengthen the jump by 32, and a high byte of 0 would end the loop.
            i += kBraceWidth;
            previous = '{';
            continue;
        }
        const size_t taken = replace_name(text, i);
        if (taken > 0) {
            previous = text[i + 1];
            i += taken;
            continue;
        }
        previous = b;
        ++i;
    }
}

void load_program(Context& ctx, int player, std::string_view path) {
    ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(player)];
    // Stored before installing, because kordal_error opens the file by this name to find the line
    // of a load error.
    slot.file_name = std::string(path);
    const auto source = read_program_file(ctx, path);
    if (!source) {
        fatal_file_error({"<", path, fatal_text(FatalText::not_found)}, host_path_for_message(ctx.files, path));
    }
    install_program(ctx, player, *source, false);
}

void load_program(Context& ctx, int player, std::span<const uint8_t> builtin_block) {
    // The slot keeps the file name of an earlier file load, but a built-in program reports its
    // errors as a built-in one.
    ctx.programs.slot[static_cast<size_t>(player)].file_name.reset();
    install_program(ctx, player, builtin_block, true);
}

// The name serves error reports only; the source is not read from it. Without one, an error prints
// the loaded text and ends as a fault, even when builtin is false.
void load_program_source(Context& ctx, int player, std::span<const uint8_t> source, bool builtin,
                         std::optional<std::string_view> file_name) {
    ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(player)];
    if (file_name) slot.file_name = std::string(*file_name);
    else slot.file_name.reset();
    install_program(ctx, player, source, builtin);
}

void reset_program_variables(Context& ctx, int player) {
    ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(player)];
    slot.internal.fill(0);
    slot.user.fill(0);
}

// Reads a value from a comment on the first line: "; Name = Foo Bar" with the key "name" gives
// "Foo Bar". Whatever fails to match gives "*unknown*". A ";" anywhere in the line is preferred to
// "//", even if it comes later.
std::string read_header_field(std::string_view line, std::string_view key) {
    const std::string unknown = "*unknown*";
    line = line.substr(0, line.find('\n'));
    size_t mark = line.find(';');
    if (mark == std::string_view::npos) {
        mark = line.find("//");
        if (mark == std::string_view::npos) return unknown;
        // Moves to the second slash, so that mark + 1 is the byte after the marker in both cases.
        ++mark;
    }
    size_t p = mark + 1;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (line.size() - p < key.size()) return unknown;
    for (size_t k = 0; k < key.size(); ++k) {
        if (to_lower(static_cast<uint8_t>(line[p + k])) != to_lower(static_cast<uint8_t>(key[k]))) return unknown;
    }
    // Text between the key and the "=" is ignored.
    const size_t equals = line.find('=', p + key.size());
    if (equals == std::string_view::npos) return unknown;
    std::string_view rest = line.substr(equals + 1);
    // A name needs one single-byte character: the halves of double-byte characters do not count.
    bool printable = false;
    for (size_t k = 0; k < rest.size(); ++k) {
        const auto b = static_cast<uint8_t>(rest[k]);
        // Steps over the second byte too, which could otherwise pass for a printable character.
        if (is_lead_byte(b)) ++k;
        else if (b >= 0x21 && b <= 0x7F) printable = true;
    }
    if (!printable) return unknown;
    size_t start = 0;
    while (start < rest.size() && static_cast<uint8_t>(rest[start]) >= 0x01 && static_cast<uint8_t>(rest[start]) <= 0x20) ++start;
    // The cut to 10 bytes comes before trailing blanks are dropped: "ABCDEFGHI JK" gives
    // "ABCDEFGHI". A carriage return at the end of a short value goes the same way.
    std::string name(rest.substr(start, 10));
    while (!name.empty() && static_cast<uint8_t>(name.back()) >= 0x01 && static_cast<uint8_t>(name.back()) <= 0x20) name.pop_back();
    return name;
}

// Leaves the source and file name in place, along with everything in a human slot.
void free_programs(Context& ctx) {
    for (ProgramSlot& slot : ctx.programs.slot) {
        if (!slot.human) {
            // Swapping with an empty vector gives the memory back, where clear() would keep the
            // capacity.
            std::vector<uint8_t>().swap(slot.text);
            slot.decoded = {};
        }
    }
}

}  // namespace k2
