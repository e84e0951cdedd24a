// The shape of a loaded program as an editor shows it: its statements, selections and blocks,
// where each user variable is assigned and read, and what every byte is (for colouring).
//
// It reads the loaded text with the grammar tables the interpreter runs (kordal/grammar.hpp)
// but runs nothing: every block is read, whichever the values would choose, and after a
// statement it cannot read it goes on at the next byte, so a program with a fault still has an
// outline. Positions are those of the loaded text [from, to).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace k2::lsp {

enum class Piece : uint8_t {
    number,
    system_variable,
    constant,
    user_variable,   // the letter and a one-digit subscript; a longer subscript is its own term
    operator_sign,   // binary, unary and assignment operators
    keyword,         // the statement marks: ? ?? ?@ f? : @
    string,          // a string literal with its quotes
};

struct Token {
    uint32_t from, to;
    Piece piece;
    bool assigned = false;   // a variable that begins an assignment
};

// A user variable with a subscript known at load (a number): word 0..80 (x20 is y0, w20 the
// spare word); -1 for one whose subscript only a run knows.
struct VariableRef {
    uint32_t from, to;       // the letter to the end of the subscript
    int word;
    bool assigned;
};

enum class StatementKind : uint8_t { group, selection, assignment, output, dump, at, end_block };

struct Statement {
    uint32_t from, to;
    StatementKind kind;
    uint8_t depth;           // blocks around it
};

struct Block {
    uint32_t from, to;       // the "{" to the byte after its "}"
    int selection;           // index in Outline::selections
    int index;               // 0 for the first block of its selection
};

struct Selection {
    uint32_t from, to;       // the statement that sets the value before "[" (or "[") to after "]"
    uint32_t open;           // the "["
    int parent_block;        // -1 at the top
    std::vector<int> blocks;
};

struct Outline {
    std::vector<Token> tokens;             // in text order
    std::vector<VariableRef> variables;    // in text order
    std::vector<Statement> statements;     // in the order they start (a block's after its selection)
    std::vector<Selection> selections;
    std::vector<Block> blocks;
    std::vector<uint32_t> unread;          // where a statement could not be read
};

Outline outline_program(std::span<const uint8_t> text);

// The name of a user-variable word: "x3", "y0" ... "w19", and "w20" for the spare word.
std::string_view user_variable_name(int word);

}  // namespace k2::lsp
