// Loading a program: measuring its source, compacting it into the loaded text, linking the
// block braces, descrambling a built-in program and tokenizing the names.
//
// The loaded text holds the significant bytes of the source in order, a two-byte jump slot
// (high byte first) after every block brace, a token byte and a space for every system-variable
// name, a capital letter for the first letter of every constant, and zero bytes at the end. Its
// size is exactly the measured size, and every position in it maps back to a source byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kordal/text_walk.hpp"

namespace k2 {

struct Context;

inline constexpr int32_t kMeasureLimit = 30000;   // a count above this before a byte: too large
inline constexpr int kMeasureExtra = 6;           // the weight is the compacted size plus this
inline constexpr int kMaxBraceDepth = 38;         // nested blocks the loader accepts

// What one significant source byte adds to the measure: a "{" its jump slot too, whatever byte
// stands before it.
inline constexpr int32_t measured_bytes(uint8_t b) { return b == '{' ? static_cast<int32_t>(kBraceWidth) : 1; }

// The weight of a program: the bytes its compacted text occupies (jump slots included) plus 6,
// or -1 when it is too large to load.
int16_t measure_program(std::span<const uint8_t> source);

// The measure line by line: element L - 1 is what the significant bytes of source line L (from
// 1, as the error report counts lines) add; the program's weight is their sum plus 6, when that
// sum is at most 30001. The vector ends at the last line that holds a significant byte.
std::vector<int32_t> measure_lines(std::span<const uint8_t> source);

// The loaded text before linking: `measured` bytes (the measure of the same source), holding
// the significant bytes with a placeholder slot of 1 and 1 after each block brace, then zeros.
std::vector<uint8_t> compact_text(std::span<const uint8_t> source, int16_t measured);

// Writes every block brace's jump slot. An unmatched "{", an unclosed string literal or braces
// nested deeper than 38 end through kordal_error, for the current player of ctx.
void link_braces(Context& ctx, std::span<uint8_t> text);

// Folds the text outside string literals to lower case and replaces the names of system
// variables and constants by their tokens.
void tokenize_names(std::span<uint8_t> text);

// Loads the program file at `path` for player 0 (right) or 1 (left). A file that cannot be read
// or a program too large ends through fatal_error; a text that does not link through kordal_error.
void load_program(Context& ctx, int player, std::string_view path);

// Loads a built-in program from the bytes of its campaign block (scrambled; the block ends at its
// first 0x00, 0x1A or 0xFF or at the end of the bytes).
void load_program(Context& ctx, int player, std::span<const uint8_t> builtin_block);

// Loads a program from source bytes held in memory, as the two loads above do from a file or a
// built-in block (`builtin`: scrambled); `file_name` is what errors report, absent for a built-in.
void load_program_source(Context& ctx, int player, std::span<const uint8_t> source, bool builtin,
                         std::optional<std::string_view> file_name);

// Clears the 40 internal and the 80 user variables of the player (the spare word too).
void reset_program_variables(Context& ctx, int player);

// The name a header line gives for `key` ("player" or "composer"), at most 10 bytes, or
// "*unknown*".
std::string read_header_field(std::string_view line, std::string_view key);

// Releases the loaded text of every side that is not a human.
void free_programs(Context& ctx);

}  // namespace k2
