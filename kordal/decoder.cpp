// The decoder: reads a loaded text once, as a run would read it, and writes down the operations
// of kordal/decoded.hpp. Each reading function mirrors the byte reader's function of the same
// name in statements.cpp, expressions.cpp or output.cpp and takes its decisions from the same
// tables (kordal/grammar.hpp); where the byte reader raises an error that no value can avert,
// the decoder writes a `fail` and stops reading that way, since no run goes on from there.
#include "kordal/decoded.hpp"

#include <limits>

#include "kordal/grammar.hpp"
#include "kordal/text_walk.hpp"

namespace k2 {
namespace {

static_assert(kBinaryOperators.size() == kBinaryOps && kUnaryOperators.size() == kUnaryOps);

// A reading that stops: no run goes on after it (an error, "@" or ":").
constexpr uint32_t kStopped = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kMaxIndex = std::numeric_limits<uint16_t>::max();

int hex_digit(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

class Decoder {
public:
    explicit Decoder(std::span<const uint8_t> text) : text_(text) {}

    DecodedProgram decode() {
        const uint32_t end = block(0, 0);
        if (end != kStopped) emit(DecodedCode::end, 0, 0, 0, end);   // a "}" at the top level
        // Each operator goes to its own handler.
        for (DecodedOp& op : program_.ops) {
            if (has_operator(op.code)) op.code = operator_code(op.code, op.sub);
        }
        if (!exact_ || program_.ops.size() > kMaxIndex || program_.targets.size() > kMaxIndex || program_.numbers.size() > kMaxIndex) {
            return {};
        }
        return std::move(program_);
    }

private:
    uint8_t at(uint32_t p) const { return byte_at(text_, p); }

    void emit(DecodedCode code, int level, uint8_t sub, uint32_t arg, uint32_t position, OperandKind kind = OperandKind::number) {
        if (position > kMaxIndex || arg > kMaxIndex) exact_ = false;
        program_.ops.push_back({code, static_cast<uint8_t>(level), sub, static_cast<uint8_t>(kind), static_cast<uint16_t>(arg),
                                static_cast<uint16_t>(position)});
    }

    uint32_t fail(KordalMessage message, uint32_t position, int level) {
        emit(DecodedCode::fail, level, static_cast<uint8_t>(message), 0, position);
        return kStopped;
    }

    void load(OperandKind kind, uint32_t index, uint32_t position, int level) {
        emit(DecodedCode::load, level, 0, index, position, kind);
    }

    void load_number(int16_t value, uint32_t position, int level) {
        load(OperandKind::number, static_cast<uint32_t>(program_.numbers.size()), position, level);
        program_.numbers.push_back(value);
    }

    // The operation written last, when it is the only one since `mark` and loads a simple term.
    const DecodedOp* lone_load(size_t mark) const {
        if (program_.ops.size() != mark + 1 || program_.ops.back().code != DecodedCode::load) return nullptr;
        return &program_.ops.back();
    }

    // A term at p (eval_term): its operations leave the value in the term register.
    uint32_t term(uint32_t p, int level, int depth) {
        const uint8_t b = at(p);
        switch (kTermKinds[b]) {
            case TermKind::group: return group(p, level, depth);
            case TermKind::number: {
                uint32_t value = 0;
                uint32_t q = p;
                while (q < text_.size() && is_digit(text_[q])) value = value * 10 + (text_[q++] - '0');
                load_number(static_cast<int16_t>(static_cast<uint16_t>(value)), p, level);
                return q;
            }
            case TermKind::end:
                load_number(0, p, level);
                return p + 1;
            case TermKind::user: {
                int index = -1;
                const uint32_t q = user_reference(p, level, depth, index, DecodedCode::user_at);
                if (q != kStopped && index >= 0) load(OperandKind::user, static_cast<uint32_t>(index), p, level);
                return q;
            }
            case TermKind::system:
                load(OperandKind::system, b - kFirstToken, p, level);
                return p + kTokenWidth;
            case TermKind::constant:
                load(OperandKind::constant, b - 'A', p, level);
                return p + kTokenWidth;
            case TermKind::unary: break;
        }
        return operate1(p, level, depth);
    }

    // A user-variable reference at p (user_variable). A subscript known before the run goes to
    // `index` (the word); otherwise the subscript's operations are followed by `at_code`, which
    // takes the word from the term register, and `index` stays -1.
    uint32_t user_reference(uint32_t p, int level, int depth, int& index, DecodedCode at_code) {
        const int base = kUserBase[at(p)];
        const uint8_t first = at(p + 1), second = at(p + 2);
        if (one_digit_subscript(first, second)) {
            index = base + (first - '0');
            return p + 2;
        }
        const uint32_t q = p + 1;
        if (depth + 1 > kMaxTermDepth) return fail(KordalMessage::nest_too_deep, q, level);
        const size_t mark = program_.ops.size();
        const uint32_t r = term(q, level, depth + 1);
        if (r == kStopped) return r;
        if (const DecodedOp* lone = lone_load(mark); lone != nullptr && static_cast<OperandKind>(lone->kind) == OperandKind::number) {
            const int subscript = program_.numbers[lone->arg];
            program_.ops.pop_back();
            if (subscript < 0 || subscript > kMaxSubscript) return fail(KordalMessage::bad_subscript, r, level);
            index = base + subscript;
            return r;
        }
        emit(at_code, level, 0, static_cast<uint32_t>(base), r);
        return r;
    }

    // A unary operator and its operand at p (operate1).
    uint32_t operate1(uint32_t p, int level, int depth) {
        const int index = kUnaryIndex[at(p)];
        if (index < 0) return fail(KordalMessage::not_unary_operator, p, level);
        const auto op = static_cast<UnaryOp>(index);
        const uint32_t q = p + 1;
        if (op == UnaryOp::random) emit(DecodedCode::draw, level, 0, 0, q);
        if (depth + 1 > kMaxTermDepth) return fail(KordalMessage::nest_too_deep, q, level);
        const size_t mark = program_.ops.size();
        const uint32_t r = term(q, level, depth + 1);
        if (r == kStopped) return r;
        if (op == UnaryOp::random) {
            emit(DecodedCode::random, level, 0, 0, r);
        } else if (op != UnaryOp::plus && lone_load(mark) != nullptr) {
            DecodedOp& fused = program_.ops.back();   // the operator reads its simple operand itself
            fused.code = DecodedCode::unary_operand;
            fused.sub = static_cast<uint8_t>(op);
            fused.position = static_cast<uint16_t>(r);
        } else if (op != UnaryOp::plus) {
            emit(DecodedCode::unary, level, static_cast<uint8_t>(op), 0, r);
        }
        return r;
    }

    // "(" term {binary-operator term} ")" at p (eval_group and operate2), one level deeper.
    uint32_t group(uint32_t p, int level, int depth) {
        if (level >= kMaxNestLevel) return fail(KordalMessage::nest_too_deep, p, level);
        const int inner = level + 1;
        const size_t mark = program_.ops.size();
        uint32_t q = term(p + 1, inner, depth);
        if (q == kStopped) return q;
        if (program_.ops.size() == mark + 2 && program_.ops[mark].code == DecodedCode::pair) {
            program_.ops[mark].code = DecodedCode::pair_keep;   // the keep below, done by the pair
        } else {
            emit(DecodedCode::keep, inner, 0, 0, q);
        }
        int operators = 0;
        while (at(q) != ')') {
            const uint8_t b = at(q);
            uint32_t length = 0;
            const int row = binary_row(b, at(q + 1), length);
            if (row < 0) return fail(b == 0 ? KordalMessage::end_in_group : KordalMessage::not_binary_operator, q, inner);
            q += length;
            const size_t right = program_.ops.size();
            q = term(q, inner, depth);
            if (q == kStopped) return q;
            const auto op = static_cast<uint8_t>(row);
            if (const DecodedOp* lone = lone_load(right); lone != nullptr) {
                DecodedOp& fused = program_.ops.back();
                fused.code = DecodedCode::binary_operand;
                fused.sub = op;
                fused.position = static_cast<uint16_t>(q);
            } else {
                emit(DecodedCode::binary, inner, op, 0, q);
            }
            ++operators;
        }
        // A group of two simple terms: load, keep, binary_operand become one pair. Otherwise
        // the last operator gives the group's value too.
        auto& ops = program_.ops;
        if (operators == 1 && ops.size() == mark + 3 && ops[mark].code == DecodedCode::load && ops[mark + 2].code == DecodedCode::binary_operand) {
            const DecodedOp first = ops[mark], second = ops[mark + 2];
            ops.resize(mark);
            ops.push_back({DecodedCode::pair, static_cast<uint8_t>(inner), second.sub, first.kind, first.arg, second.position});
            ops.push_back({DecodedCode::operand, static_cast<uint8_t>(inner), 0, second.kind, second.arg, second.position});
        } else if (operators > 0 && ops.back().code == DecodedCode::binary_operand) {
            ops.back().code = DecodedCode::binary_operand_last;
        } else if (operators > 0 && ops.back().code == DecodedCode::binary) {
            ops.back().code = DecodedCode::binary_last;
        } else {
            emit(DecodedCode::group_value, inner, 0, 0, q);
        }
        // A simple first term (load, keep) becomes one keep_operand. Nothing outside the group
        // holds the index of an operation inside it.
        if (ops[mark].code == DecodedCode::load && ops[mark + 1].code == DecodedCode::keep) {
            ops[mark].code = DecodedCode::keep_operand;
            ops[mark].position = ops[mark + 1].position;
            ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(mark) + 1);
        }
        return q + 1;
    }

    // Statements from p to the end of the block (exec_block): the position after its "}", or
    // kStopped.
    uint32_t block(uint32_t p, int level) {
        for (;;) {
            const uint8_t b = at(p);
            if (b == '(') {
                p = group(p, level, 0);
                if (p == kStopped) return p;
                // A selection right after the group statement stores the group's value itself.
                if (at(p) == '[') {
                    p = selection(p, level, true);
                } else {
                    emit(DecodedCode::keep, level, 0, 0, p);
                }
            } else if (b == '[') {
                p = selection(p, level, false);
            } else if (b == '}') {
                return p + 1;
            } else if (b == 0) {
                return fail(KordalMessage::end_without_at, p, level);
            } else if (b == '@') {
                emit(DecodedCode::end, level, 0, 0, p);
                return kStopped;
            } else if (b == ':') {
                emit(DecodedCode::dump, level, 0, 0, p);
                return kStopped;
            } else if (is_user_letter(b)) {
                int index = -1;
                const uint32_t q = user_reference(p, level, 0, index, DecodedCode::target_at);
                if (q == kStopped) return q;
                p = index >= 0 ? assignment(q, level, DecodedCode::assign_user, static_cast<uint32_t>(index))
                               : assignment(q, level, DecodedCode::assign_target, 0);
            } else if (is_token(b)) {
                p = assignment(p + kTokenWidth, level, DecodedCode::assign_system, b - kFirstToken);
            } else if (b == '?') {
                p = output(p + 1, level, HostStream::output);
            } else if (b == 'f' && at(p + 1) == '?') {
                p = output(p + 2, level, HostStream::error);
            } else {
                return fail(KordalMessage::not_statement, p, level);
            }
            if (p == kStopped) return p;
        }
    }

    // The assignment form at p after a variable (assign).
    uint32_t assignment(uint32_t p, int level, DecodedCode code, uint32_t variable) {
        const AssignRow* row = assign_form(at(p), at(p + 1));
        if (row == nullptr) return fail(KordalMessage::assignment_expected, p, level);
        p += row->second == 0 ? 1 : 2;
        const size_t mark = program_.ops.size();
        if (row->reads_term) {
            p = term(p, level, 0);
            if (p == kStopped) return p;
        }
        // A simple term becomes the assignment's own operand.
        const DecodedOp* lone = row->reads_term ? lone_load(mark) : nullptr;
        if (lone != nullptr && code != DecodedCode::assign_target) {
            const DecodedOp operand = *lone;
            program_.ops.pop_back();
            emit(code == DecodedCode::assign_user ? DecodedCode::assign_user_operand : DecodedCode::assign_system_operand, level,
                 static_cast<uint8_t>(row->form), variable, p);
            program_.ops.push_back({DecodedCode::operand, static_cast<uint8_t>(level), 0, operand.kind, operand.arg, operand.position});
            return p;
        }
        // A pair's value goes straight into the assignment after it.
        auto& ops = program_.ops;
        if (row->reads_term && ops.size() == mark + 2 && ops[mark].code == DecodedCode::pair && code != DecodedCode::assign_target) {
            ops[mark].code = code == DecodedCode::assign_user ? DecodedCode::pair_assign_user : DecodedCode::pair_assign_system;
        }
        emit(code, level, static_cast<uint8_t>(row->form), variable, p);
        return p;
    }

    // "[" {block} "]" at p (selection). With `keeps`, the group statement before it has left
    // its value in the term register, to be stored as the running value first.
    uint32_t selection(uint32_t p, int level, bool keeps) {
        const uint32_t q = p + 1;
        if (at(q) != '{') {
            if (keeps) emit(DecodedCode::keep, level, 0, 0, p);
            return fail(KordalMessage::brace_expected, q, level);
        }
        // The elements as the skipping meets them: blocks through their jump slots, then "]" or
        // whatever else stands there.
        std::vector<uint32_t> blocks;
        uint32_t r = q;
        while (at(r) == '{') {
            const auto distance = static_cast<uint32_t>(jump_distance(text_, r));
            if (distance == 0) {
                exact_ = false;   // a slot of 0 would be skipped again and again
                return kStopped;
            }
            blocks.push_back(r);
            r += distance;
        }
        const bool bracket = at(r) == ']';
        const auto m = static_cast<uint32_t>(blocks.size());
        emit(DecodedCode::select, level, keeps ? 1 : 0, static_cast<uint32_t>(program_.targets.size()), p);
        const size_t table = program_.targets.size();
        program_.targets.resize(table + m + 2);
        program_.targets[table] = static_cast<uint16_t>(m);
        std::vector<size_t> jumps;
        for (uint32_t k = 0; k < m; ++k) {
            program_.targets[table + 1 + k] = static_cast<uint16_t>(program_.ops.size());
            if (level >= kMaxNestLevel) {
                fail(KordalMessage::nest_too_deep, blocks[k], level);
                continue;
            }
            const uint32_t end = block(blocks[k] + kBraceWidth, level + 1);
            if (end == kStopped) continue;
            // After the block the run skips the blocks left: the same chain, if the block ended
            // where its jump slot says.
            if (end != (k + 1 < m ? blocks[k + 1] : r)) exact_ = false;
            if (k + 1 < m) {
                jumps.push_back(program_.ops.size());
                emit(DecodedCode::jump, level, 0, 0, end);
            }
        }
        const size_t after = program_.ops.size();
        program_.targets[table + 1 + m] = static_cast<uint16_t>(after);
        for (size_t j : jumps) program_.ops[j].arg = static_cast<uint16_t>(after);
        if (after > kMaxIndex) exact_ = false;
        if (!bracket) return fail(KordalMessage::brace_or_bracket_expected, r, level);
        return r + 1;
    }

    // The output statement whose first byte is at p (output_statement): handed to the byte
    // reader when run; read here only to know where it ends.
    uint32_t output(uint32_t p, int level, HostStream stream) {
        emit(DecodedCode::output, level, stream == HostStream::error ? 1 : 0, 0, p);
        if (at(p) == '"') return string_end(p);
        // The terms are read for their length and their errors; their operations are dropped.
        const size_t ops = program_.ops.size(), targets = program_.targets.size(), numbers = program_.numbers.size();
        uint32_t q = p;
        if (at(p) == '?') {
            q = term(p + 1, level, 0);
        } else if (at(p) == '@') {
            q = term(p + 1, level, 0);
            if (q != kStopped && at(q) != ',') q = kStopped;
            if (q != kStopped) q = term(q + 1, level, 0);
            if (q != kStopped && at(q) == ',') q = term(q + 1, level, 0);
        } else {
            q = term(p, level, 0);
        }
        program_.ops.resize(ops);
        program_.targets.resize(targets);
        program_.numbers.resize(numbers);
        return q;
    }

    // The position after the string literal whose opening quote is at p (string_output).
    uint32_t string_end(uint32_t p) const {
        uint32_t q = p + 1;
        uint8_t previous = '"';
        for (;;) {
            const uint8_t b = at(q);
            if (b == 0) return kStopped;
            if (b == '"') return q + 1;
            if (is_block_brace(b, previous)) {
                q += kBraceWidth;
                previous = b;
                continue;
            }
            if (b != '\\' || previous > 0x80) {
                ++q;
                previous = b;
                continue;
            }
            const uint8_t escaped = at(q + 1);
            if (escaped == 0) return kStopped;
            q += 2;
            previous = escaped;
            if (escaped == 'x' || escaped == 'X') {
                if (hex_digit(at(q)) < 0 || hex_digit(at(q + 1)) < 0) return kStopped;
                previous = at(q + 1);
                q += 2;
            }
        }
    }

    std::span<const uint8_t> text_;
    DecodedProgram program_;
    bool exact_ = true;
};

}  // namespace

DecodedProgram decode_program(std::span<const uint8_t> text) { return Decoder(text).decode(); }

}  // namespace k2
