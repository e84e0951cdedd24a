/*
 * Reads a program in one forward pass by recursive descent and records its tokens, statements,
 * selections, blocks and variables by position. statements() loops over statement(), which picks a
 * reader by the first byte; a selection calls statements() again for each of its blocks, and terms
 * nest through term(). All of them share the position p_, the nesting count depth_ and the outline
 * being filled. A reader that cannot go on throws with p_ left where it stopped; the nearest
 * statements() catches that, notes the place and resumes further on, so one fault does not end the
 * outline.
 */
#include "tools/lsp/kordal_outline.hpp"

#include <array>
#include <string>

#include "kordal/grammar.hpp"
#include "kordal/names.hpp"
#include "kordal/text_walk.hpp"

namespace k2::lsp {
namespace {

// Terms, user variables and blocks share this one count, which bounds the recursion. A user
// variable read as a term takes two levels, one in term() and one in user_variable().
constexpr int kMaxDepth = 500;   // terms and blocks inside each other that the outline follows

struct Unreadable {};   // a statement that cannot be read at the current position

class Reader {
public:
    // slot_ is longer than the text by a brace's width, so that a brace in the very last bytes can
    // still mark its slot.
    explicit Reader(std::span<const uint8_t> text) : text_(text), slot_(text.size() + kBraceWidth, false) {
        // The jump slots, found as the loader placed them: after every "{" that no lead byte
        // stands before.
        size_t i = 0;
        uint8_t previous = 0;
        while (i < text.size() && text[i] != 0) {
            if (is_block_brace(text[i], previous)) {
                for (size_t k = 1; k < kBraceWidth; ++k) slot_[i + k] = true;
                i += kBraceWidth;
                // The slot's bytes are stepped over, so none of them can count as the lead byte of
                // what follows.
                previous = '{';
            } else {
                previous = text[i];
                ++i;
            }
        }
    }

    // Moves the outline out, so a Reader serves for one read. Block -1 stands for the top level.
    Outline read() {
        statements(0, -1);
        return std::move(out_);
    }

private:
    uint8_t at(size_t k = 0) const { return byte_at(text_, p_ + k); }
    // A "{" counts as a block's opening only when the constructor marked the byte after it.
    bool block_brace_here() const { return at() == '{' && slot_[p_ + 1]; }
    uint32_t pos() const { return static_cast<uint32_t>(p_); }

    // The token ends at the current position, so callers step over its bytes first.
    void token(uint32_t from, Piece piece, bool assigned = false) {
        out_.tokens.push_back({from, pos(), piece, assigned});
    }

    struct Depth {
        explicit Depth(int& d) : d_(d) {
            if (++d_ > kMaxDepth) {
                // A constructor that throws gets no destructor call, so the count is taken back
                // here; otherwise each refusal would leave depth_ one too high for the rest of the
                // text.
                --d_;
                throw Unreadable{};
            }
        }
        ~Depth() { --d_; }
        int& d_;
    };

    // Statements up to the "}" of the block (not stepped over) or the end of the text. At the top
    // level an "@" or a "}" ends what a run can reach.
    void statements(int depth, int block) {
        for (;;) {
            const uint8_t b = at();
            if (b == 0) return;
            if (b == '}' && block >= 0) return;
            const uint32_t from = pos();
            const size_t first_statement = out_.statements.size();
            // Entered before it is read, so that a selection stands ahead of the statements inside
            // it. The kind is provisional. It is reached by index afterwards, since nested
            // statements may move the vector's storage.
            out_.statements.push_back({from, from, StatementKind::group, static_cast<uint8_t>(depth)});
            try {
                const StatementKind kind = statement(depth, block, first_statement);
                out_.statements[first_statement].kind = kind;
                out_.statements[first_statement].to = pos();
                if (block < 0 && (kind == StatementKind::at || kind == StatementKind::end_block)) return;
            } catch (const Unreadable&) {
                // A selection read in part keeps its statement and what it holds.
                Statement& failed = out_.statements[first_statement];
                // No later entry means that nothing nested was read, and the statement is dropped.
                // Later entries can only come from a selection's blocks, which is why the kind is
                // certain in the other case.
                if (out_.statements.size() == first_statement + 1) {
                    out_.statements.pop_back();
                } else {
                    failed.kind = StatementKind::selection;
                    failed.to = pos();
                }
                out_.unread.push_back(pos());
                skip_after_fault(from);
            }
        }
    }

    // On from a statement that could not be read: the byte after where reading stopped, past a
    // string literal if one starts there.
    void skip_after_fault(uint32_t from) {
        if (p_ <= from) p_ = from;
        // An output whose literal never closes stops at its quote, and the rest of the text is
        // then skipped, since any of it could belong to the string.
        if (at() == '"' && p_ > 0 && text_[p_ - 1] == '?') {
            const size_t close = string_literal_end(text_, p_);
            p_ = close == kNoEnd ? text_.size() : close + 1;
            return;
        }
        // Steps over the slot as well, whose bytes are not program text.
        if (block_brace_here()) {
            p_ += kBraceWidth;
            return;
        }
        // Moving at least one byte keeps statements() from failing at the same place for ever.
        if (at() != 0) ++p_;
    }

    StatementKind statement(int depth, int block, size_t index) {
        const uint8_t b = at();
        const uint32_t from = pos();
        if (b == '(') {
            term();
            return StatementKind::group;
        }
        if (b == '[') {
            selection(depth, block, index);
            return StatementKind::selection;
        }
        // Only reached at the top level: inside a block statements() returns before it reads the
        // "}".
        if (b == '}') {
            ++p_;
            return StatementKind::end_block;
        }
        if (b == '@') {
            ++p_;
            token(from, Piece::keyword);
            return StatementKind::at;
        }
        if (b == ':') {
            ++p_;
            token(from, Piece::keyword);
            return StatementKind::dump;
        }
        if (is_user_letter(b)) {
            user_variable(true);
            assignment();
            return StatementKind::assignment;
        }
        if (is_token(b)) {
            p_ += kTokenWidth;
            token(from, Piece::system_variable, true);
            assignment();
            return StatementKind::assignment;
        }
        if (b == '?') {
            ++p_;
            output(from);
            return StatementKind::output;
        }
        if (b == 'f' && at(1) == '?') {
            p_ += 2;
            output(from);
            return StatementKind::output;
        }
        throw Unreadable{};
    }

    void selection(int depth, int block, size_t index) {
        const uint32_t open = pos();
        // The value the selection reads is set by the statement before it, in the same block.
        uint32_t from = open;
        // Walks back over deeper statements to the nearest one at this depth or above. A group
        // over bytes 0 to 5 with the "[" at 5 makes the selection start at 0; if it ended at 4,
        // the start stays 5.
        for (size_t k = index; k-- > 0;) {
            const Statement& s = out_.statements[k];
            if (s.depth == depth && s.to == open && (s.kind == StatementKind::group || s.kind == StatementKind::assignment)) {
                from = s.from;
            }
            if (s.depth <= depth) break;
        }
        // Kept as an index, because selections nested in the blocks grow the same vector.
        const int self = static_cast<int>(out_.selections.size());
        out_.selections.push_back({from, open, open, block, {}});
        // Where reading ends, also when it cannot go on: a selection and a block read in part
        // end there.
        struct EndAt {
            Reader& r;
            size_t selection;
            ~EndAt() { r.out_.selections[selection].to = r.pos(); }
        };
        const EndAt ends{*this, static_cast<size_t>(self)};
        ++p_;
        if (!block_brace_here()) throw Unreadable{};
        int count = 0;
        while (block_brace_here()) {
            const Depth guard(depth_);
            const int id = static_cast<int>(out_.blocks.size());
            out_.blocks.push_back({pos(), pos(), self, count++});
            out_.selections[static_cast<size_t>(self)].blocks.push_back(id);
            p_ += kBraceWidth;
            // Faults inside the block are handled in that call, so they do not abandon this
            // selection.
            statements(depth + 1, id);
            if (at() == '}') ++p_;
            // Set before the check below, so a block cut off by the end of the text still has its
            // extent.
            out_.blocks[static_cast<size_t>(id)].to = pos();
            if (text_[p_ - 1] != '}') throw Unreadable{};
        }
        if (at() != ']') throw Unreadable{};
        ++p_;
    }

    void assignment() {
        const uint32_t from = pos();
        const AssignRow* row = assign_form(at(), at(1));
        if (row == nullptr) throw Unreadable{};
        // A row without a second byte is a one-byte sign. Some forms are complete with the sign
        // alone and read no term.
        p_ += row->second == 0 ? 1 : 2;
        token(from, Piece::operator_sign);
        if (row->reads_term) term();
    }

    void output(uint32_t from) {
        const uint8_t b = at();
        if (b == '"') {
            token(from, Piece::keyword);
            const uint32_t open = pos();
            const size_t close = string_literal_end(text_, p_);
            if (close == kNoEnd) throw Unreadable{};
            p_ = close + 1;
            token(open, Piece::string);
            return;
        }
        if (b == '?') {
            ++p_;
            token(from, Piece::keyword);
            term();
            return;
        }
        // This form takes two terms, with a third if another comma follows.
        if (b == '@') {
            ++p_;
            token(from, Piece::keyword);
            term();
            if (at() != ',') throw Unreadable{};
            comma();
            term();
            if (at() == ',') {
                comma();
                term();
            }
            return;
        }
        token(from, Piece::keyword);
        term();
    }

    void comma() {
        const uint32_t from = pos();
        ++p_;
        token(from, Piece::operator_sign);
    }

    // A user variable at the position; the word when its subscript is a number.
    void user_variable(bool assigned) {
        const Depth guard(depth_);
        const uint32_t from = pos();
        const int base = kUserBase[at()];
        int word = -1;
        // A single digit shares one token with its letter; a longer number gets a token of its
        // own.
        if (one_digit_subscript(at(1), at(2))) {
            p_ += 2;
            token(from, Piece::user_variable, assigned);
            word = base + (text_[p_ - 1] - '0');
        } else {
            ++p_;
            token(from, Piece::user_variable, assigned);
            if (is_digit(at())) {
                uint32_t value = 0;
                const uint32_t digits = pos();
                while (is_digit(at())) value = value * 10 + (at() - '0'), ++p_;
                token(digits, Piece::number);
                // The subscript wraps to a signed 16-bit value: 65537 becomes 1, while 32768
                // becomes negative and names no word. Overflow of value does no harm, as its low
                // 16 bits stay right.
                const auto subscript = static_cast<int16_t>(static_cast<uint16_t>(value));
                if (subscript >= 0 && subscript <= kMaxSubscript) word = base + subscript;
            } else {
                // A computed subscript is not known here, so the word stays -1.
                term();
            }
        }
        // Added after the subscript is read, so variables inside a subscript come before the one
        // they index.
        out_.variables.push_back({from, pos(), word, assigned});
    }

    void term() {
        const Depth guard(depth_);
        const uint8_t b = at();
        const uint32_t from = pos();
        switch (kTermKinds[b]) {
            // Operators are taken one after another up to the ")", with no precedence, and the
            // parentheses get no token.
            case TermKind::group:
                ++p_;
                term();
                while (at() != ')') {
                    uint32_t length = 0;
                    if (binary_row(at(), at(1), length) < 0) throw Unreadable{};
                    const uint32_t sign = pos();
                    p_ += length;
                    token(sign, Piece::operator_sign);
                    term();
                }
                ++p_;
                return;
            case TermKind::number:
                while (is_digit(at())) ++p_;
                token(from, Piece::number);
                return;
            case TermKind::end: throw Unreadable{};
            case TermKind::user: user_variable(false); return;
            case TermKind::system:
                p_ += kTokenWidth;
                token(from, Piece::system_variable);
                return;
            case TermKind::constant:
                p_ += kTokenWidth;
                token(from, Piece::constant);
                return;
            case TermKind::unary:
                if (kUnaryIndex[b] < 0) throw Unreadable{};
                ++p_;
                token(from, Piece::operator_sign);
                term();
                return;
        }
    }

    std::span<const uint8_t> text_;
    std::vector<bool> slot_;
    size_t p_ = 0;
    int depth_ = 0;
    Outline out_;
};

}  // namespace

Outline outline_program(std::span<const uint8_t> text) { return Reader(text).read(); }

// The names are built once and kept for the program's life, so the returned view stays valid. Word
// 45 is "z5": 45 / 20 picks the third letter and 45 % 20 gives 5. A word of -1 gives "?".
std::string_view user_variable_name(int word) {
    static const std::array<std::string, kUserVariables + 1> names = [] {
        std::array<std::string, kUserVariables + 1> n;
        for (int w = 0; w < kUserVariables; ++w) n[static_cast<size_t>(w)] = std::string(1, "xyzw"[w / 20]) + std::to_string(w % 20);
        // Set apart because the rule above gives each letter only the subscripts 0 to 19.
        n[kUserVariables] = "w20";
        return n;
    }();
    if (word < 0 || word > kUserVariables) return "?";
    return names[static_cast<size_t>(word)];
}

}  // namespace k2::lsp
