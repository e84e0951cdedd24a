#include "match/rules.hpp"

#include <cstdlib>
#include <string>

#include "match/display.hpp"
#include "match/history.hpp"
#include "match/match_tape.hpp"
#include "match/physics.hpp"
#include "match/player_stepping.hpp"
#include "match/replay_viewer.hpp"
#include "match/results.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/match_host.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/sound.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace k2 {
namespace {

constexpr int kRight = 0;
constexpr int kLeft = 1;
constexpr int kStartClock = 5000;
constexpr int kClockPerReading = 50;   // clock units per unit of the reading shown
constexpr int kClockBlock = 6;         // ticks between clock updates

// Keys by (group, bit) of the PC-9801 scan code.
struct KeyBit {
    int group, bit;
};
constexpr KeyBit kEscape{0, 0};
// The diagnostic goal: 1, 2, 3 and keypad 7, 8, 9 held together.
constexpr KeyBit kDiagnosticGoalKeys[] = {{0, 1}, {0, 2}, {0, 3}, {8, 2}, {8, 3}, {8, 4}};

bool in_key_state(const Context& ctx, KeyBit key) { return (ctx.machine.key_state[key.group] >> key.bit) & 1; }

int higher_score(const MatchState& m) { return m.score[0] > m.score[1] ? m.score[0] : m.score[1]; }
int lower_score(const MatchState& m) { return m.score[0] < m.score[1] ? m.score[0] : m.score[1]; }

bool normal_game(const Context& ctx) { return ctx.settings.game_type == 1; }
bool fast(const Context& ctx) { return ctx.settings.fast_mode != 0; }

// A row of message text cleared: 40 double-width blanks centred cover the 80 columns.
void clear_message_row(Context& ctx, int row) { show_message(ctx, row, std::string(40, ' '), false); }

// Clock shown and recorded: clock / 50, never below 0.
int16_t clock_reading(const MatchState& m) {
    const int reading = m.clock / kClockPerReading;
    return static_cast<int16_t>(reading < 0 ? 0 : reading);
}

// The largest of the two components and (a + c) * 5 / 7: the distance measure of the clock.
int moved(int a, int c) {
    const int larger = a > c ? a : c;
    const int blended = (a + c) * 5 / 7;
    return larger > blended ? larger : blended;
}

// The clock reading in the game font, the text print_game_text(ctx.machine, "%03d", reading) shows: the
// reading is 0..655, always three digits. Written without the formatter, as it is every six
// ticks of every round.
void print_clock_reading(Context& ctx, int16_t reading) {
    const char digits[3] = {static_cast<char>('0' + reading / 100 % 10), static_cast<char>('0' + reading / 10 % 10),
                            static_cast<char>('0' + reading % 10)};
    write_game_text(ctx.machine, std::string_view(digits, sizeof digits));
}

void seed_match(Context& ctx) {
    const std::optional<uint32_t> fixed = fixed_match_seed();
    ctx.match.seed = fixed ? *fixed : time_of_day_seed();
    seed_random(ctx.random, ctx.match.seed);
}

// After a counted round with the match still open: the replay when replay_case asks for it.
void offer_replay(Context& ctx) {
    if (!replay_wanted(ctx)) return;
    show_message(ctx, kMessageRowReplay, "Replay", false);
    show_replay(ctx);
    wait_release(ctx.machine, 20);
    show_message(ctx, kMessageRowReplay, "      ", false);
}

// The summary is written for a match with a counted round unless it was left undecided while
// undecided matches are not to be recorded.
bool summary_wanted(const Context& ctx) {
    const MatchState& m = ctx.match;
    if (m.total_rounds <= 0 || !ctx.settings.output_result) return false;
    const bool undecided = higher_score(m) < ctx.settings.max_score;
    return !(normal_game(ctx) && ctx.settings.record_suspended_game == 0 && undecided);
}

}  // namespace

void start_match(Context& ctx) {
    MatchState& m = ctx.match;
    m.score = {0, 0};
    m.goals = {0, 0};
    m.even_rounds = 0;
    m.deuce_count = 0;
    m.rest_time_sum = 0;
    m.total_rounds = 0;
    m.ticks_played = 0;
    allocate_history(ctx);
    clear_screen(ctx.machine);
    draw_names(ctx);
    m.round_number = 0;
    seed_match(ctx);
    if (ctx.settings.show_memory) {
        const int start = ctx.settings.max_score - 1;
        m.score = {static_cast<int8_t>(start), static_cast<int8_t>(start)};
        m.goals = {start, start};
    }
}

void start_round(Context& ctx) {
    PhysicsState& ph = ctx.physics;
    MatchState& m = ctx.match;
    for (BodyState& b : ph.bodies) b = BodyState{};
    ph.touch_vx = {0, 0, 0};
    ph.touch_vy = {0, 0, 0};
    ph.force[kRight].coefficient = 4;
    ph.force[kLeft].coefficient = 4;
    ph.bodies[kRight].x = 400;
    ph.bodies[kLeft].x = -400;
    // The ball leaves straight up or down at 120..719: magnitude first, then the sign.
    const int magnitude = (next_random(ctx.random) * 3600 / 32768 + 720) / 6;
    const int sign = (next_random(ctx.random) * 2 / 32768) * 2 - 1;
    ph.bodies[kBall].vy = static_cast<int16_t>(magnitude * sign);
    prefill_history(ctx);
    m.tick = kFirstRoundTick;
    update_clock(ctx, false);
    m.clock = kStartClock;
    update_clock(ctx, true);
    draw_round_start(ctx);
    m.round_number += 1;
    announce_round(ctx);
    clear_message_row(ctx, kMessageRowDeuce);
    m.round_result = round_in_play;
    ctx.machine.touch_strength.store(0);
    reset_text_attributes(ctx);
}

int8_t goal_check(Context& ctx) {
    if (ctx.settings.show_memory) {
        bool all = true;
        for (KeyBit key : kDiagnosticGoalKeys) all = all && in_key_state(ctx, key);
        if (all) return round_right_scored;
    }
    const BodyState& ball = ctx.physics.bodies[kBall];
    if (std::abs(ball.y) > kGoalSize) return round_in_play;
    if (kHalfWidth - ball.x < kGoalSize) return round_left_scored;   // in the right player's zone
    if (ball.x + kHalfWidth < kGoalSize) return round_right_scored;  // in the left player's zone
    return round_in_play;
}

void update_clock(Context& ctx, bool print) {
    MatchState& m = ctx.match;
    set_cursor_position(ctx.machine, 38, normal_game(ctx) ? 3 : 4);
    const int16_t reading = clock_reading(m);
    if (print) print_clock_reading(ctx, reading);
    record_clock(ctx, reading);
    int b = 1;
    for (int i = 0; i < kBodies; ++i) {
        const BodyState& body = ctx.physics.bodies[i];
        const int a = std::abs(m.clock_ref[i][0] - body.x);
        const int c = std::abs(m.clock_ref[i][1] - body.y);
        b += moved(a, c) + 64;
    }
    m.clock = static_cast<int16_t>(m.clock - 5040 / b);
    for (int i = 0; i < kBodies; ++i) {
        m.clock_ref[i] = {ctx.physics.bodies[i].x, ctx.physics.bodies[i].y};
    }
}

int pace_frames(Context& ctx, int w) {
    uint16_t& alternation = ctx.match.pace_alternation;
    if (w <= 1) return w < 0 ? 0 : w;
    if (w == 2 || w == 3) {
        alternation = static_cast<uint16_t>(alternation + 1);
        const int every = w == 2 ? 4 : 2;
        return alternation % every == 0 ? 2 : 1;
    }
    return w - 2;
}

void pace_tick(Context& ctx, int w) {
    const int n = w == 0 ? 0 : pace_frames(ctx, w);  // fast mode: unpaced
    show_speed(ctx, n);
    wait_tick_byte(ctx.machine, n);
    // The retrace handler may count on meanwhile: the debt is settled in one indivisible step.
    // When the count read already is the settled one (always so in fast mode without a clock
    // running), nothing is written: the settling took place at that read.
    std::atomic<uint8_t>& tick_byte = ctx.machine.tick_byte;
    uint8_t now = tick_byte.load();
    for (;;) {
        const uint8_t settled = static_cast<uint8_t>(now - n < 2 * n ? now - n : 2 * n);
        if (settled == now || tick_byte.compare_exchange_weak(now, settled)) break;
    }
}

void begin_round_ticks(Context& ctx) {
    ctx.machine.tick_byte.store(0);
    ctx.machine.tick_count.store(0);
    select_drawing_page(ctx);
}

bool run_tick(Context& ctx) {
    MatchState& m = ctx.match;
    const int8_t goal = goal_check(ctx);
    if (goal != round_in_play) {
        m.round_result = goal;
        return false;
    }
    physics_step(ctx);
    measure_touch(ctx);
    m.ticks_played += 1;
    beep_off(ctx.machine);
    draw_step(ctx);
    read_key_groups(ctx.machine);
    if (ctx.tape.any()) [[unlikely]]
        tape_tick(ctx);
    step_players(ctx);
    pace_tick(ctx, fast(ctx) ? 0 : ctx.settings.wait_time);
    if (in_key_state(ctx, kEscape)) {
        // Until ESC is let go; an ESC held for good (a signal, a key script that ran out
        // holding it) is never let go.
        while (key_held(ctx.machine, kEscape.group, kEscape.bit) && !escape_held_for_good(ctx.machine))
            wait_frames(ctx.machine, 1);
        m.round_result = round_suspended;
        return false;
    }
    flush_keys(ctx.machine);
    // A match played again from its record does not stop for f5: no one is there to go on.
    in_game_keys(ctx, ctx.tape.source == nullptr);
    const int16_t before = m.tick;
    m.tick = static_cast<int16_t>(m.tick + 1);
    if (before % kClockBlock == 0) update_clock(ctx, true);
    // The clock has run out, or (never seen in play) the round reached the end of the
    // history: the round ends as time up, with its whole recording kept.
    if (m.clock < 0 || m.tick >= kLastRoundTick) {
        m.round_result = round_time_up;
        return false;
    }
    return true;
}

void end_round_ticks(Context& ctx) {
    finish_recording(ctx);
    beep_off(ctx.machine);
    show_drawn_page(ctx);
    show_round_end(ctx);
    erase_bodies_everywhere(ctx);
}

void run_round(Context& ctx) {
    begin_round_ticks(ctx);
    while (run_tick(ctx)) {
    }
    end_round_ticks(ctx);
}

void update_score(Context& ctx) {
    MatchState& m = ctx.match;
    const int max_score = ctx.settings.max_score;
    const int s = ctx.settings.deuce != 0 ? max_score - 1 : max_score;
    if (m.round_result == round_time_up) {
        m.even_rounds += 1;
        if (higher_score(m) < max_score - 1) {
            m.score[0] = static_cast<int8_t>(m.score[0] + 1);
            m.score[1] = static_cast<int8_t>(m.score[1] + 1);
        }
    } else if (m.round_result == round_right_scored || m.round_result == round_left_scored) {
        m.score[m.round_result] = static_cast<int8_t>(m.score[m.round_result] + 1);
        m.goals[m.round_result] += 1;
    }
    if (m.score[0] == s && m.score[1] == s) {
        for (int8_t& score : m.score) score = static_cast<int8_t>(score > 0 ? score - 1 : 0);
        m.deuce_flag = 1;
    } else {
        m.deuce_flag = 0;
    }
}

void announce_deuce(Context& ctx) {
    MatchState& m = ctx.match;
    if (m.deuce_flag != 0) {
        m.deuce_count = static_cast<int16_t>(m.deuce_count + 1);
        const std::string text = m.deuce_count == 1 ? std::string("Deuce.") : "Deuce " + std::to_string(m.deuce_count) + ".";
        show_message(ctx, kMessageRowDeuce, text, false);
        wait_frames_or_key(ctx.machine, 60);
    }
    const int point = ctx.settings.max_score - 1;
    if (higher_score(m) == point) {
        const char* text = lower_score(m) == point       ? "Match point for both the player."
                           : m.score[kRight] == point ? "Match point for the Right player."
                                                      : "Match point for the Left player.";
        show_message(ctx, kMessageRowDeuce, text, false);
        wait_frames_or_key(ctx.machine, 60);
    }
}

bool count_round(Context& ctx, bool offer) {
    MatchState& m = ctx.match;
    const Settings& s = ctx.settings;
    if (s.output_replay != 0) append_replay_log(ctx);
    reset_text_attributes(ctx);
    ctx.machine.touch_strength.store(0);
    if (m.round_result == round_suspended) {
        tape_round_end(ctx, false);
        return false;
    }
    m.total_rounds += 1;
    m.rest_time_sum += clock_reading(m);
    update_score(ctx);
    tape_round_end(ctx, false);
    draw_score(ctx);
    if (offer && s.sudden_exec == 0 && higher_score(m) < s.max_score) offer_replay(ctx);
    announce_deuce(ctx);
    if (normal_game(ctx) && m.total_rounds >= s.max_round) {
        clear_message_row(ctx, kMessageRowDeuce);
        show_message(ctx, kMessageRowTooMany, "Too many rounds.", false);
        m.round_result = round_max_round;
        return false;
    }
    return true;
}

bool match_goes_on(Context& ctx) {
    if (higher_score(ctx.match) >= ctx.settings.max_score) return false;
    if (!normal_game(ctx)) ctx.match.score = {0, 0};
    return true;
}

void play_match(Context& ctx) {
    MatchState& m = ctx.match;
    const Settings& s = ctx.settings;
    ctx.programs.run.last_error.reset();
    // While a human plays, the window's title names the keys; the title before comes back after.
    const std::string earlier_title = ctx.machine.window_title;
    const std::string steering = steering_title(ctx);
    if (!steering.empty()) ctx.machine.window_title = steering;
    start_match(ctx);
    tape_match_start(ctx);
    draw_score(ctx);
    while (match_goes_on(ctx)) {
        start_round(ctx);
        tape_round_start(ctx);
        if (key_held(ctx.machine, kEscape.group, kEscape.bit)) {
            m.round_result = round_suspended;
            tape_round_end(ctx, true);
            break;
        }
        if (ctx.players[kRight].is_human || ctx.players[kLeft].is_human) {
            if (!count_down(ctx)) m.round_result = round_suspended;
        }
        if (key_held(ctx.machine, kEscape.group, kEscape.bit)) m.round_result = round_suspended;
        if (m.round_result == round_suspended) {
            tape_round_end(ctx, true);
            break;
        }
        try {
            run_round(ctx);
        } catch (const ProgramExit&) {
            tape_program_error(ctx);   // a program's error ends the match: the record keeps it
            throw;
        }
        if (!count_round(ctx, true)) break;
    }
    tape_match_end(ctx);
    const bool campaign_suspended = m.round_result == round_suspended && s.play_mode == PlayMode::campaign;
    if (!campaign_suspended) {
        if (summary_wanted(ctx)) write_summary(ctx);
        if (m.total_rounds > 0) show_results(ctx);
    }
    free_history(ctx);
    if (!steering.empty()) ctx.machine.window_title = earlier_title;
}

}  // namespace k2
