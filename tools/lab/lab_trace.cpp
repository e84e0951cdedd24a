/*
 * Plays a stored match again step by step and writes a CSV row for each tick that ran its
 * programs. The command checks its arguments and loads the record, then trace_csv picks the
 * columns of each program side, steps the resimulation and reads positions, controls and variables
 * out of its context after each step. The variable helpers settle name, kind and index beforehand,
 * so the loop only indexes arrays. Header and rows are built separately and must keep the same
 * column order. A separate function prepares the match screen in a context that has no window.
 */
#include "tools/lab/lab_trace.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "kordal/names.hpp"
#include "match/match_file.hpp"
#include "match/resimulation.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/machine/palette.hpp"
#include "platform/host/host_text.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"
#include "ui/match_table.hpp"

namespace k2::lab {
namespace {

constexpr char kUserLetters[] = {'x', 'y', 'z', 'w'};   // 20 words each, in this order
constexpr int kWordsPerLetter = 20;

// A row of numbers written straight into a buffer of its own, appended to the CSV text once: no
// string per value (a trace of a long match writes millions of them). A row holds at most 20
// + 2 x (28 + 10 + 80) numbers of at most 7 characters each.
class RowBuffer {
   public:
    // Each value brings its own comma in front, so a row has to be opened with first(), which
    // writes none and starts again at the beginning of the buffer.
    void add(int value) {
        *end_++ = ',';
        end_ = std::to_chars(end_, bytes_.data() + bytes_.size(), value).ptr;
    }
    void first(int value) { end_ = std::to_chars(bytes_.data(), bytes_.data() + bytes_.size(), value).ptr; }
    void append_to(std::string& csv) { csv.append(bytes_.data(), end_); }

   private:
    std::array<char, 8 * (20 + 2 * (kSystemVariables + kConstants + kUserVariables)) + 16> bytes_;
    char* end_ = bytes_.data();
};

// A CSV field of bytes a program printed (Shift-JIS, shown as UTF-8), quoted where it must be.
void append_text(std::string& csv, std::string_view sjis) {
    // The test for quoting looks at the converted text, since that is what lands in the file. A
    // printed a"b becomes "a""b", and a line break inside the quotes stays part of the field.
    // Empty text leaves just the comma, which keeps the columns aligned.
    const std::string text = sjis_to_utf8(sjis);
    csv += ',';
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        csv += text;
        return;
    }
    csv += '"';
    for (char c : text) {
        if (c == '"') csv += '"';
        csv += c;
    }
    csv += '"';
}

// The marks of a tick as one CSV field: "x:y:colour" each, separated by spaces.
void append_marks(std::string& csv, const std::vector<ProgramMark>& marks) {
    // Marks (10, 20) in colour 3 and (5, 6) in colour 7 give "10:20:3 5:6:7". No comma can occur
    // inside, so the field needs no quotes.
    csv += ',';
    for (size_t i = 0; i < marks.size(); ++i) {
        if (i > 0) csv += ' ';
        csv += std::to_string(marks[i].x) + ":" + std::to_string(marks[i].y) + ":" + std::to_string(marks[i].colour);
    }
}

// The reverse of the index made in variable_named: 45 is letter 45 / 20 = 2 and word 45 % 20 = 5,
// so "z5".
std::string user_name(int index) {
    return std::string(1, kUserLetters[index / kWordsPerLetter]) + std::to_string(index % kWordsPerLetter);
}

}  // namespace

// System names are tried first, then constants, then the user words, and the index returned counts
// within the kind found. "w19" gives 3 * 20 + 19 = 79, the last user word.
std::optional<TracedVariable> variable_named(const std::string& name) {
    for (size_t i = 0; i < kSystemVariableNames.size(); ++i)
        if (kSystemVariableNames[i] == name) return TracedVariable{name, TracedVariable::Kind::system, static_cast<int>(i)};
    for (size_t i = 0; i < kConstantNames.size(); ++i)
        if (kConstantNames[i] == name) return TracedVariable{name, TracedVariable::Kind::constant, static_cast<int>(i)};
    for (int l = 0; l < 4; ++l) {
        if (name.size() < 2 || name.size() > 3 || name[0] != kUserLetters[l]) continue;
        const std::string digits = name.substr(1);
        // One spelling per word: "x0" passes, "x01" does not. With at most two digits left, stoi
        // cannot overflow.
        if (digits.find_first_not_of("0123456789") != std::string::npos || (digits.size() == 2 && digits[0] == '0')) continue;
        const int n = std::stoi(digits);
        if (n < kWordsPerLetter) return TracedVariable{name, TracedVariable::Kind::user, l * kWordsPerLetter + n};
    }
    return std::nullopt;
}

std::vector<TracedVariable> parse_variables(const std::string& list) {
    std::vector<TracedVariable> out;
    size_t start = 0;
    // The <= lets an empty piece through to the lookup, so an empty list or a trailing comma is
    // refused as an unknown name. Order and repeats are kept as given.
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::optional<TracedVariable> v = variable_named(name);
        if (!v) throw LabError{2, "trace: no variable " + name + " (system variables, constants, x0..w19)"};
        out.push_back(*v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::vector<TracedVariable> default_variables(const std::vector<uint8_t>& text) {
    std::vector<TracedVariable> out;
    for (size_t i = 0; i < kSystemVariableNames.size(); ++i)
        out.push_back({std::string(kSystemVariableNames[i]), TracedVariable::Kind::system, static_cast<int>(i)});
    // Collected as flags first, so a word named many times gets one column and the columns come
    // out in index order, not in the order of the text.
    std::array<bool, kUserVariables> named{};
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t b = text[i];
        // A quote toggles the state and bytes inside a string are skipped, so letters in printed
        // text add no columns.
        if (b == '"') in_string = !in_string;
        if (in_string) continue;
        for (int l = 0; l < 4; ++l) {
            if (b != static_cast<uint8_t>(kUserLetters[l])) continue;
            // "y7" sets flag 1 * 20 + 7 = 27. A letter with no digit after it leaves n at -1 and
            // sets all twenty flags of that letter, because which word is meant is known only when
            // the program runs.
            int n = -1;
            if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
                n = text[i + 1] - '0';
                if (i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') n = n * 10 + (text[i + 2] - '0');
            }
            if (n >= 0 && n < kWordsPerLetter) {
                named[static_cast<size_t>(l * kWordsPerLetter + n)] = true;
            } else {
                // A computed subscript: any word of the letter.
                for (int k = 0; k < kWordsPerLetter; ++k) named[static_cast<size_t>(l * kWordsPerLetter + k)] = true;
            }
        }
    }
    for (int i = 0; i < kUserVariables; ++i)
        if (named[static_cast<size_t>(i)]) out.push_back({user_name(i), TracedVariable::Kind::user, i});
    return out;
}

std::string trace_csv(const MatchRecord& record, int round, const std::string& variables) {
    ResimOptions options{false, nullptr, route_program_lines};
    options.past_record = PastRecord::stop;   // the stored rounds, and not one more
    Resimulation run(record, options);
    Context& ctx = run.context();
    // The rows take system variables and constants from ctx.tape.seen, so keeping them is switched
    // on before the first step.
    ctx.tape.keep_seen = true;
    std::array<std::vector<TracedVariable>, 2> traced;   // [0] right, [1] left
    for (int side = 0; side < 2; ++side) {
        // A human side keeps an empty list, which gives it no variable columns in the header or in
        // the rows.
        if (record.sides[static_cast<size_t>(side)].info.is_human) continue;
        traced[static_cast<size_t>(side)] = variables.empty()
                                                ? default_variables(ctx.programs.slot[static_cast<size_t>(side)].text)
                                                : parse_variables(variables);
    }
    // The 20 fixed columns: round and tick, four numbers for each of the three bodies, three
    // controls for each side. The loops over bodies and controls below follow this order.
    std::string csv = "round,tick,right_x,right_y,right_vx,right_vy,left_x,left_y,left_vx,left_vy,ball_x,ball_y,ball_vx,"
                      "ball_vy,right_di,right_re,right_bk,left_di,left_re,left_bk";
    for (int side : {0, 1})
        for (const TracedVariable& v : traced[static_cast<size_t>(side)]) csv += std::string(side == 0 ? ",right." : ",left.") + v.name;
    // What the programs printed and marked, where the match kept any: a column each.
    const bool outputs = std::any_of(record.rounds.begin(), record.rounds.end(), [](const RoundRecord& r) { return !r.outputs.empty(); });
    if (outputs) csv += ",right_print,right_marks,left_print,left_marks";
    csv += "\n";
    size_t next_output = 0;   // of the round in play
    size_t ticks_kept = 0;
    for (const RoundRecord& r : record.rounds) ticks_kept += r.ticks.size();
    // An estimate to save reallocations, not a limit: 64 bytes for the fixed part and 6 for each
    // variable, over the ticks of all stored rounds.
    csv.reserve(csv.size() + ticks_kept * (64 + 6 * (traced[0].size() + traced[1].size())));
    for (;;) {
        if (run.phase() == ResimPhase::over) break;
        // Rounds before the one asked for are still played, since the match can only be reached
        // from its start; the later ones are not.
        if (round != 0 && run.round() > round) break;
        const bool in_round = run.phase() == ResimPhase::in_round;
        // Taken before the step, because the step moves the count on: the row of a round's first
        // tick carries 0, while its values are read after the step.
        const int ticks = run.tick();
        bool stepped = false;
        try {
            stepped = run.step();
        } catch (const ProgramExit&) {
            // The program's error the match stores ends its rows, before the tick it came in;
            // any other ending is not the stored match's.
            if (record.error && run.round() == record.error->round && run.round() == static_cast<int>(record.rounds.size())) break;
            // Rethrown, so the rows gathered so far are dropped and trace_command reports the
            // ending with code 1.
            throw;
        }
        if (!stepped) break;
        // A row for every tick that ran its programs: the tick count moved on.
        if (!in_round || run.phase() != ResimPhase::in_round || run.tick() == ticks) continue;
        if (ticks == 0) next_output = 0;
        if (round != 0 && run.round() != round) continue;
        RowBuffer row;
        row.first(run.round());
        row.add(ticks);
        for (const BodyState& b : ctx.physics.bodies) {
            row.add(b.x);
            row.add(b.y);
            row.add(b.vx);
            row.add(b.vy);
        }
        for (const PlayerControls& c : ctx.physics.controls) {
            row.add(c.direction);
            row.add(c.repulsion);
            row.add(c.brake);
        }
        for (int side : {0, 1}) {
            const std::vector<TracedVariable>& vars = traced[static_cast<size_t>(side)];
            if (vars.empty()) continue;
            const auto& [system, constants] = ctx.tape.seen[static_cast<size_t>(side)];
            const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(side)];
            for (const TracedVariable& v : vars) {
                int value = 0;
                switch (v.kind) {
                    // System variables and constants come from what the tape kept, user words
                    // straight from the program's slot as they stand after the step.
                    case TracedVariable::Kind::system: value = system[static_cast<size_t>(v.index)]; break;
                    case TracedVariable::Kind::constant: value = constants[static_cast<size_t>(v.index)]; break;
                    case TracedVariable::Kind::user: value = slot.user[static_cast<size_t>(v.index)]; break;
                }
                row.add(value);
            }
        }
        row.append_to(csv);
        if (outputs) {
            static const std::vector<TickOutput> none;
            const size_t r = static_cast<size_t>(run.round() - 1);
            // A round beyond the stored ones gets the empty list; both choices are lasting
            // objects, so the reference copies nothing.
            const std::vector<TickOutput>& kept = r < record.rounds.size() ? record.rounds[r].outputs : none;
            std::array<const TickOutput*, 2> of{};
            // next_output only moves forward within a round, which relies on the outputs being
            // stored in tick order. Entries of earlier ticks are passed over; a side with none in
            // this tick keeps a null pointer and gets empty fields.
            while (next_output < kept.size() && kept[next_output].tick <= static_cast<uint32_t>(ticks)) {
                if (kept[next_output].tick == static_cast<uint32_t>(ticks)) of[static_cast<size_t>(kept[next_output].side)] = &kept[next_output];
                ++next_output;
            }
            for (const TickOutput* o : of) {
                append_text(csv, o != nullptr ? o->printed + o->errors : std::string());
                append_marks(csv, o != nullptr ? o->marks : std::vector<ProgramMark>{});
            }
        }
        csv += '\n';
    }
    return csv;
}

// The files come first, as the patterns, font and palette are loaded through them.
void match_screen_without_window(Context& ctx) {
    route_program_lines(ctx);
    ctx.files = host_files_from_process();
    load_patterns(ctx.files, ctx.data, true);
    load_font(ctx.machine, ctx.files);
    match_table_screen(ctx);
    load_palette(ctx.machine, ctx.files);
    set_palette_level(ctx.machine, 15);
}

int trace_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const int round = a.number("--round", 1, 100000).value_or(0);
    const std::string vars = a.value("--vars").value_or("");
    const std::optional<std::string> out = a.value("--csv");
    const std::vector<std::string> files = a.rest("trace");
    if (files.size() != 1 || !out) throw LabError{2, "trace: give one match file and --csv OUT"};
    const MatchRecord m = load_match(files[0]);
    // Without --round the value is 0 and passes here, even for a match that has no stored rounds.
    if (round > static_cast<int>(m.rounds.size()))
        throw LabError{2, "trace: the match has " + std::to_string(m.rounds.size()) + " rounds"};
    // The result is dropped: this refuses a bad name before the match is played, and also when
    // both sides are human and trace_csv would not parse the list.
    if (!vars.empty()) parse_variables(vars);
    std::string csv;
    try {
        csv = trace_csv(m, round, vars);
    } catch (const ProgramExit& ending) {
        throw LabError{1, "trace: " + ending_words(ending, nullptr, " when played again")};
    }
    // Written only after the whole trace succeeded, so a failed replay leaves an existing file as
    // it was.
    write_text_file(*out, csv);
    return 0;
}

}  // namespace k2::lab
