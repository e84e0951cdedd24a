/*
 * Turns the match counters into text for three uses: the position log of a round, a summary laid
 * out from a format with '$' codes, and the result screen. The summary is cut at each '$';
 * expand_code writes the value of the code found there and asks winner_index which player a
 * selector letter means. Log and summary file are both written by append_to, with CR LF line ends,
 * while the standard output gets plain newlines. A malformed format, or a write that fails once
 * the file is open, ends the program. The result screen finishes by waiting or by opening the
 * replay viewer.
 */
#include "match/results.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "match/display.hpp"
#include "match/history.hpp"
#include "match/program_path.hpp"
#include "match/replay_viewer.hpp"
#include "match/weight.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/dos/shared_append.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "settings/version.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

// Indices into players, goals and the history's bodies. Being 0 and 1, they let `1 - winner` name
// the other side.
constexpr int kRight = 0;
constexpr int kLeft = 1;

// The name a failed write to the standard output is reported under.
constexpr std::string_view kStandardOutputName = "standard output";

// printf into a string; the game's formats are fixed texts of this file.
__attribute__((format(printf, 2, 3))) void append_format(std::string& out, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, not what it stored: for 300 only the 255
    // characters in the buffer are appended. A negative result, an encoding error, appends
    // nothing.
    if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

// "%10.10s" of a text that may be longer than the buffer of append_format would like.
void append_padded(std::string& out, std::string_view text, int width) {
    // Cuts first, so the padding count below cannot go negative: at width 10 a text of 13 bytes
    // loses its last 3, and "Bob" gets 7 spaces in front.
    const std::string_view cut = text.substr(0, static_cast<size_t>(width));
    out.append(static_cast<size_t>(width) - cut.size(), ' ');
    out += cut;
}

// The small addend keeps the division defined before any round is counted and vanishes in two
// decimals: a sum of 60 over 3 rounds gives 19.99993, printed as 20.00.
double average_rest_time(const MatchState& m) { return m.rest_time_sum / (m.total_rounds + 0.00001); }

// The selector letter after a code that takes one; -1 when there is none or it names no player.
int selected_player(const Context& ctx, std::string_view piece) {
    return piece.size() < 2 ? -1 : winner_index(ctx, piece[1]);
}

[[noreturn]] void format_error(std::string_view rest) {
    fatal_error({fatal_text(FatalText::format_string), rest, fatal_text(FatalText::format_string_bad)});
}

void append_weight(std::string& out, const Context& ctx, const PlayerInfo& player) {
    if (player.is_human) {
        out += "*unknown*";
        return;
    }
    // Everything goes through kilograms; the other units divide by their own weight in kilograms.
    const double kg = weight_to_kg(player.weight);
    switch (ctx.settings.weight_unit) {
        case 0: append_format(out, "%7.2fkg", kg); break;
        case 1: append_format(out, "%6.2flbs", kg / kKgPerPound); break;
        case 2:
            append_format(out, "%5.2f", kg / kKgPerKanme);
            out += utf8_to_sjis("貫目");
            break;
        default:
            bad_value("weight_unit", "disp_weight");
    }
}

// Writes the value of the code that begins `piece` and returns how many letters the code took
// (1, or 2 with a selector); 0 when the piece begins with no valid code.
size_t expand_code(std::string& out, Context& ctx, std::string_view piece, const LocalDateTime& now) {
    // An empty piece comes from "$$" or a '$' that ends the format. Returning 0 makes it a format
    // error, so a literal dollar sign cannot be written.
    if (piece.empty()) return 0;
    const MatchState& m = ctx.match;
    const Settings& s = ctx.settings;
    // Case matters: 'S' is a side and 's' the score limit, 'W' a weight and 'w' the wait time, 'F'
    // a path and 'f' a file name.
    switch (piece[0]) {
        // Codes with a selector: the player named by the next letter.
        case 'P': case 'C': case 'f': case 'F': case 'G': case 'S': case 'W': {
            const int side = selected_player(ctx, piece);
            if (side < 0) return 0;
            const PlayerInfo& player = ctx.players[side];
            // Repeats the letters of the outer case. One added there but not here would print
            // nothing and still take two letters.
            switch (piece[0]) {
                case 'P': append_padded(out, player.player_name, 10); break;
                case 'C': append_padded(out, player.composer_name, 10); break;
                case 'f': append_padded(out, player.file_name, 8); break;
                case 'F': out += player.is_human ? std::string("*Human*") : selected_program_path(ctx, side); break;
                case 'G': append_format(out, "%5ld", static_cast<long>(m.goals[side])); break;
                case 'S': out += side == kRight ? "RIGHT" : " LEFT"; break;
                case 'W': append_weight(out, ctx, player); break;
            }
            return 2;
        }
        case 'E': append_format(out, "%5ld", static_cast<long>(m.even_rounds)); return 1;
        case 'T': append_format(out, "%5ld", static_cast<long>(m.total_rounds)); return 1;
        case 'R': append_format(out, "%2.2f", average_rest_time(m)); return 1;
        case 'D': append_format(out, "%5d", m.deuce_count); return 1;
        // The limit counts only in game type 1, the type that `decided` can end; for others 0 is
        // shown.
        case 's': append_format(out, "%3d", s.game_type == 1 ? s.max_score : 0); return 1;
        case 'w': append_format(out, "%3d", s.wait_time); return 1;
        case 'd': append_format(out, "%04d/%02d/%02d", now.year, now.month, now.day); return 1;
        case 't': append_format(out, "%02d:%02d:%02d", now.hour, now.minute, now.second); return 1;
        case 'v': append_format(out, "%6s", std::string(kVersion).c_str()); return 1;
        case 'n': out += '\n'; return 1;
        default: return 0;
    }
}

// Appends to a result file; the file may be new, so its directory's list is read again when
// next needed.
AppendResult append_to(const Context& ctx, const std::string& host_path, std::string_view piece) {
    const AppendResult result = append_whole(host_path, piece);
    // Keeps the directory with its slash: "/a/b/x.txt" gives "/a/b/". Without a slash rfind
    // returns npos, npos + 1 wraps to 0 and the directory is empty.
    if (result.opened) forget_listing(ctx.files, host_path.substr(0, host_path.rfind('/') + 1));
    return result;
}

// The summary line or a round's log could not be written whole: the program ends, naming the
// file and the reason; what the file held before stays as it was.
[[noreturn]] void write_failed(std::string_view name, int error, std::string_view host_path = {}) {
    fatal_file_error({"<", name, fatal_text(FatalText::cannot_write), std::strerror(error)}, host_path);
}

// Goes by `score`, whereas winner_index compares `goals`. With max_score 10, a score of 10 to 7 is
// decided; no other game type ever is.
bool decided(const Context& ctx) {
    const MatchState& m = ctx.match;
    const int higher = m.score[0] > m.score[1] ? m.score[0] : m.score[1];
    return ctx.settings.game_type == 1 && higher >= ctx.settings.max_score;
}

// "\n" to CR LF, as a DOS text file holds it.
std::string dos_line_ends(std::string_view text) {
    // Every '\n' gains a '\r', even one that already has it, so a text must pass through here just
    // once. "a\nb\n" grows from 4 characters to 6.
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

std::string round_text(int32_t round_number) {
    std::string text = std::to_string(round_number);
    append_ordinal(round_number, text);
    return text;
}

std::string replay_log_text(const Context& ctx) {
    const MatchState& m = ctx.match;
    const HistoryState& h = ctx.history;
    std::string out = "\n";
    append_padded(out, ctx.players[kLeft].player_name, 10);
    out += " vs ";
    append_padded(out, ctx.players[kRight].player_name, 10);
    out += "\t\t" + round_text(m.round_number) + "\n";
    // Any other result, such as a suspended round, leaves the winner's line out.
    if (m.round_result == round_right_scored || m.round_result == round_left_scored) {
        out += "In this round , ";
        append_padded(out, ctx.players[m.round_result == round_right_scored ? kRight : kLeft].player_name, 10);
        out += " won.\n";
    }
    // Without a recorded history the log still has its heading and closing line.
    if (h.allocated()) {
        // The end is exclusive and bounded by the history's size. A tick of 85 or less logs no
        // positions; a tick of 90 logs slots 85 to 89.
        const int end = m.tick < kHistorySlots ? m.tick : kHistorySlots;
        for (int t = 85; t < end; ++t) {
            // One clock reading serves six slots: t = 84 to 89 all read timer[14].
            append_format(out, "\tL(%6d,%6d)  R(%6d,%6d)  B(%6d,%6d) time=%4d\n", h.px[kLeft][t], h.py[kLeft][t],
                          h.px[kRight][t], h.py[kRight][t], h.px[kBall][t], h.py[kBall][t], h.timer[t / 6]);
        }
    }
    out += "\n*** end of a round ***\n";
    return dos_line_ends(out);
}

// 'R' and 'L' name fixed sides; 'w' and 'l' depend on the goals at the time of the call. The -1
// for any other letter is what expand_code turns into an invalid code.
int winner_index(const Context& ctx, char selector) {
    const MatchState& m = ctx.match;
    int winner = kLeft;
    if (m.goals[kRight] > m.goals[kLeft]) winner = kRight;
    // Equal goals go to the lighter program: at 5 to 5 with weights 60 on the right and 80 on the
    // left, the right wins. If the weights are equal too, the left stays the winner.
    if (m.goals[kRight] == m.goals[kLeft] && ctx.players[kRight].weight < ctx.players[kLeft].weight) winner = kRight;
    switch (selector) {
        case 'R': return kRight;
        case 'L': return kLeft;
        case 'w': return winner;
        case 'l': return 1 - winner;
        default: return -1;
    }
}

std::string summary_text(Context& ctx, const LocalDateTime& now) {
    std::string format;
    try {
        format = ctx.settings.format_str.value_or(kDefaultSummaryFormat);
    } catch (const std::bad_alloc&) {
        fatal_error({fatal_text(FatalText::no_memory_bare)});
    }
    // The views below point into `format`, which must stay unchanged until the loop ends.
    const std::string_view all(format);
    size_t dollar = all.find('$');
    // Without a '$' this copies the whole format and the loop does not run.
    std::string out(all.substr(0, dollar));
    while (dollar != std::string_view::npos) {
        const size_t start = dollar + 1;
        const size_t next = all.find('$', start);
        // Each piece runs from behind one '$' up to the next. In "A$Gw-$E" the first is "Gw-": the
        // code takes 2 letters, "-" is copied as it stands, and "E" follows as the next piece.
        const std::string_view piece = all.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        const size_t used = expand_code(out, ctx, piece, now);
        // The message quotes the format from the bad code to its end, not just the one piece.
        if (used == 0) format_error(all.substr(start));
        out += piece.substr(used);
        dollar = next;
    }
    return out;
}

void append_replay_log(Context& ctx) {
    const std::optional<std::string> path = to_host_path(ctx.files, kReplayLogName);
    if (!path) return;
    const AppendResult result = append_to(ctx, *path, replay_log_text(ctx));
    // A log whose name has no host path, or that cannot be opened, is skipped and the game goes
    // on; only an error after opening ends the program.
    if (result.opened && result.error != 0) write_failed(kReplayLogName, result.error, *path);
}

void write_summary(Context& ctx) {
    // Read once, so that date and time in the line belong to the same moment.
    const LocalDateTime now = local_date_time();
    const std::optional<std::string>& name = ctx.settings.output_file;
    const bool to_standard_output = !name || name->empty();
    std::optional<std::string> path;
    if (!to_standard_output) {
        // Opened (and made) before the line is laid out, so that a file that cannot be opened is
        // reported before a malformed format.
        path = to_host_path(ctx.files, *name);
        // Appending an empty text serves as the test that the file can be opened.
        if (!path || !append_to(ctx, *path, {}).opened)
            fatal_file_error({"<", *name, fatal_text(FatalText::cannot_open)}, path.value_or(""));
    }
    const std::string line = summary_text(ctx, now);
    if (to_standard_output) {
        // errno is taken directly after the failed write, before another call can change it.
        if (!host_write(HostStream::output, line)) write_failed(kStandardOutputName, errno);
        return;
    }
    const AppendResult result = append_to(ctx, *path, dos_line_ends(line));
    // The file is opened a second time here, so the earlier success does not settle it and both
    // outcomes are tested again.
    if (!result.opened) fatal_file_error({"<", *name, fatal_text(FatalText::cannot_open)}, *path);
    if (result.error != 0) write_failed(*name, result.error, *path);
}

void show_results(Context& ctx) {
    const MatchState& m = ctx.match;
    const std::string& left = ctx.players[kLeft].player_name;
    const std::string& right = ctx.players[kRight].player_name;
    int row = 8;
    set_cursor_position(ctx.machine, 17, row);
    print_game_text(ctx.machine, "%10.10s vs %s", left.c_str(), right.c_str());
    // Moves down two rows before printing: the first call lands on row 10, under the heading on
    // row 8. The goals therefore stand on row 12 when a victory line is shown and on row 10 when
    // not.
    auto line = [&](auto... args) {
        row += 2;
        set_cursor_position(ctx.machine, 15, row);
        print_game_text(ctx.machine, args...);
    };
    if (decided(ctx) && (m.round_result == round_right_scored || m.round_result == round_left_scored)) {
        const std::string& winner = m.round_result == round_right_scored ? right : left;
        line("Victory for %s", winner.c_str());
    }
    line("Goal : %ld - %ld", static_cast<long>(m.goals[kLeft]), static_cast<long>(m.goals[kRight]));
    line("Even round : %ld", static_cast<long>(m.even_rounds));
    line("Total round : %ld", static_cast<long>(m.total_rounds));
    line("Avarage rest time : %2.2f", average_rest_time(m));
    flush_keys(ctx.machine);
    // With sudden_exec 0 the screen stays until the user acts: a decided match opens the replay
    // viewer, an undecided one waits for a key. Otherwise the wait is bounded, so matches can run
    // on unattended.
    if (ctx.settings.sudden_exec == 0) {
        if (decided(ctx)) {
            show_replay(ctx);
        } else {
            wait_release(ctx.machine, 10);
            wait_key_down(ctx.machine);
        }
    } else {
        wait_frames_or_key(ctx.machine, 240);
    }
}

}  // namespace k2
