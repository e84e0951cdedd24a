// kordal expressions typed at the debugger's prompt, worked out in a program's frame without
// changing anything the match computes: the words a term may write (the internal variables, the
// random generator) are put back afterwards, and an error in the expression is the debugger's
// message, not the end of the program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kordal/program_slot.hpp"

namespace k2 {
struct Context;
}

namespace k2::lab {

// An expression as the inside of a group: "ep>0" is read as "(ep>0)", one term.
struct Expression {
    std::string text;              // as typed
    std::vector<uint8_t> loaded;   // "(" text ")" loaded with the loader's rules, tokens in place
};

// Loads an expression; nullopt with `error` set when it cannot be one (empty, braces, too long).
std::optional<Expression> compile_expression(const std::string& text, std::string& error);

// The system-variable table and the constants a program saw: live during its run, or as its
// last run left them.
struct Frame {
    std::array<int16_t, kSystemVariables> system{};
    std::array<int16_t, kConstants> constants{};
    bool valid = false;            // the program has run at least once
};

struct Value {
    bool ok = false;
    int16_t value = 0;
    std::string error;             // the language's message when not ok
};

// Works `e` out for `side`. With `live` the run of that side is in progress and its own table
// and nest level are used; otherwise `frame` stands in for the table, at nest level 0.
Value evaluate(Context& ctx, int side, const Expression& e, bool live, const Frame& frame);

// Works out the term of `side`'s own text at `position` in its live run, changing nothing:
// the subscript of an assignment before the assignment runs. nullopt when reading it raises an
// error (the run itself will raise it).
std::optional<int16_t> evaluate_program_term(Context& ctx, int side, uint32_t position);

// Whether a value means true in the language (0 is true).
inline bool is_true(int16_t v) { return v == 0; }

}  // namespace k2::lab
