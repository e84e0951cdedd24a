// watch: a round of a stored match in the game's window with the game's replay viewer (f1..f10,
// ROLL UP and ROLL DOWN as in the game). Cursor right or keypad 6 leaves for the next round,
// cursor left or keypad 4 for the one before; any other key that leaves the viewer ends.
#include <cstdio>
#include <memory>

#include "kordal/interpreter.hpp"
#include "match/display.hpp"
#include "match/replay_viewer.hpp"
#include "match/resimulation.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/backend.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/palette.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_trace.hpp"
#include "ui/match_table.hpp"

namespace k2::lab {
namespace {

// Keys by PC-9801 scan code that move to another round when they leave the viewer.
constexpr uint8_t kNextKeys[] = {0x3C, 0x48};       // cursor right, keypad 6
constexpr uint8_t kPreviousKeys[] = {0x3B, 0x46};   // cursor left, keypad 4

bool in_key_state(const Machine& m, const uint8_t (&scans)[2]) {
    for (uint8_t s : scans)
        if ((m.key_state[s / 8] >> (s % 8)) & 1) return true;
    return false;
}

const char* result_words(int8_t result) {
    switch (result) {
        case round_right_scored: return "the right player scored";
        case round_left_scored: return "the left player scored";
        case round_time_up: return "time up";
        default: return "suspended";
    }
}

// The window and what the match screen needs from the data file.
void open_screen(Context& ctx) {
    ctx.files = host_files_from_process();
    open_platform(ctx.machine);
    install_retrace_handler(ctx.machine);
    load_patterns(ctx.files, ctx.data, true);
    load_font(ctx.machine, ctx.files);
    match_table_screen(ctx);
    load_palette(ctx.machine, ctx.files);
    set_palette_level(ctx.machine, 15);
}

// Round `round` played again to its end, into the window's context: the round's recording, the
// match counters and the bodies, with the names and the score drawn as the match showed them.
bool load_round(const MatchRecord& m, int round, Context& screen) {
    Resimulation run(m);
    if (!run.run_to(round, 0)) return false;
    Context& ctx = run.context();
    const std::array<int8_t, 2> score_before = ctx.match.score;
    run.run_to_round_end();
    screen.settings.game_type = ctx.settings.game_type;
    screen.settings.max_score = ctx.settings.max_score;
    screen.settings.wait_time = ctx.settings.wait_time;
    screen.settings.replay_case = 2;   // the viewer's vf keys change nothing that follows
    screen.players = ctx.players;
    screen.match = ctx.match;
    screen.match.score = score_before;
    screen.physics = ctx.physics;
    screen.history = ctx.history;
    draw_names(screen);
    draw_score(screen);
    std::printf("round %d: %d ticks, %s\n", round, ctx.match.tick - 90, result_words(ctx.match.round_result));
    std::fflush(stdout);
    return true;
}

// The window title names the moment shown: the round, and the tick as the programs' nc names it
// (slot 90 + T holds the bodies of tick T); the slots before hold the bodies at their start.
void show_moment(Context& ctx, int16_t slot) {
    const std::string round = "round " + std::to_string(ctx.match.round_number);
    ctx.machine.window_title = slot < 90 ? round + " start" : round + " tick " + std::to_string(slot - 90);
}

// The marks the programs drew in tick `tick`, with the game's own marker.
void draw_marks(Context& ctx, const std::vector<TickOutput>& outputs, int tick) {
    for (const TickOutput& o : outputs) {
        if (static_cast<int>(o.tick) != tick) continue;
        ctx.programs.run.current_player = static_cast<uint8_t>(o.side);   // whose frame and colour
        for (const ProgramMark& mark : o.marks) mark_point(ctx, mark.x, mark.y, mark.colour);
    }
}

}  // namespace

void watch_match(const MatchRecord& m, int round, std::optional<int> tick) {
    // A match with no stored rounds (two programs) is watched one round, the one asked for.
    const int last = m.rounds.empty() ? round : static_cast<int>(m.rounds.size());
    auto screen = std::make_unique<Context>();
    try {
        open_screen(*screen);
        int16_t start = tick ? static_cast<int16_t>(90 + *tick) : 0;
        while (load_round(m, round, *screen)) {
            // Each tick shown: its name in the title, and what the programs drew in it, drawn
            // as the game drew it live (on both pages, left there).
            const std::vector<TickOutput>* outputs =
                static_cast<size_t>(round) <= m.rounds.size() ? &m.rounds[static_cast<size_t>(round - 1)].outputs : nullptr;
            screen->replay.on_slot = [outputs](Context& ctx, int16_t slot) {
                show_moment(ctx, slot);
                if (outputs != nullptr) draw_marks(ctx, *outputs, slot - 90);
            };
            show_replay(*screen, start);
            start = 0;
            Machine& machine = screen->machine;
            const bool next = in_key_state(machine, kNextKeys) && round < last;
            const bool previous = in_key_state(machine, kPreviousKeys) && round > 1;
            if (!next && !previous) break;
            round += next ? 1 : -1;
            wait_release(machine, 20);
        }
    } catch (const ProgramExit& ending) {
        close_platform(screen->machine);
        throw LabError{1, "watch: the match ended with exit code " + std::to_string(ending.code) + " when played again"};
    }
    remove_retrace_handler(screen->machine);
    close_platform(screen->machine);
}

int watch_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const int round = a.number("--round", 1, 100000).value_or(1);
    const std::optional<int> tick = a.number("--tick", 0, 5000);
    const std::vector<std::string> files = a.rest("watch");
    if (files.size() != 1) throw LabError{2, "watch: give one match file"};
    const MatchRecord m = load_match(files[0]);
    if (round > static_cast<int>(m.rounds.size()))
        throw LabError{2, "watch: the match has " + std::to_string(m.rounds.size()) + " rounds"};
    watch_match(m, round, tick);
    return 0;
}

}  // namespace k2::lab
