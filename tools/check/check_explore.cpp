#include "tools/check/check_explore.hpp"

#include <algorithm>
#include <memory>

#include "arith/random.hpp"
#include "kordal/interpreter.hpp"
#include "kordal/loader.hpp"
#include "kordal/names.hpp"
#include "kordal/run_observer.hpp"
#include "match/resimulation.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"

namespace k2::check {
namespace {

// What the system variables range over in a match, in the program's own frame. `family` groups
// the words that can hold the same value in one state (the x of the three bodies, ...): a state
// where one of them equals another is an edge of both.
enum Family : uint8_t { none, x_position, y_position, x_velocity, y_velocity };
struct VariableRange {
    int16_t low;
    int16_t high;
    Family family;
};
constexpr std::array<VariableRange, kSystemVariables> kRanges = {{
    {-1200, 1200, x_position},   // mx: the field's half width
    {-600, 600, y_position},     // my: its half height
    {-720, 720, x_velocity},     // vx: the speed limit
    {-720, 720, y_velocity},     // vy
    {-1200, 1200, x_position},   // ex
    {-600, 600, y_position},     // ey
    {-720, 720, x_velocity},     // fx
    {-720, 720, y_velocity},     // fy
    {-1200, 1200, x_position},   // bx
    {-600, 600, y_position},     // by
    {-720, 720, x_velocity},     // dx
    {-720, 720, y_velocity},     // dy
    {0, 1, none},                // bk: 0 the opponent braked
    {0, 1, none},                // re: 0 the opponent repelled
    {0, 8, none},                // di: a direction code
    {0, 99, none},               // ti: the round clock / 50
    {1, 200, none},              // ro: up to the default max_round
    {0, 10, none},               // mp: up to the default max_score
    {0, 10, none},               // ep
    {0, 3000, none},             // nc: ticks of a long round
    {0, 1, none},                // ri: the seat (set by the state's seat, not drawn)
    {0, 1, none},                // fm
    {0, 10, none},               // dl: wait_time
    {0, 8, none},                // kd: a direction code
    {0, 1, none},                // kr
    {0, 1, none},                // kb
    {0, 107, none},              // kn: the highest key code
    {0, 9000, none},             // vs: retraces of a long round
}};
static_assert(kSystemVariableNames[sv_ri] == "ri" && kSystemVariableNames[sv_vs] == "vs");

using Frame = std::array<int16_t, kSystemVariables>;
using UserWords = std::array<int16_t, kUserVariables + 1>;

// The frame of a round's first tick, seen from the left: both players on their spots, the ball
// in the middle, nothing held.
Frame start_frame() {
    Frame f{};
    f[sv_mx] = -400;
    f[sv_ex] = 400;
    f[sv_bk] = 1;
    f[sv_re] = 1;
    f[sv_ti] = 99;
    f[sv_ro] = 1;
    f[sv_fm] = 0;
    f[sv_dl] = 2;
    f[sv_kr] = 1;
    f[sv_kb] = 1;
    return f;
}

// A run that stops the exploration of its state: an error of the checked program, ":", or a
// direction the physics refuses (kept by the watcher), ":", or the opponent's error (not kept).
struct Halt {};

// Watches the runs of the checked program (the side `seat` of its context) and keeps what they
// meet into the exploration.
class Watcher : public RunObserver {
   public:
    Watcher(Exploration& e, std::span<const uint8_t> text, int seat) : e_(e), text_(text), seat_(seat) {}

    std::string state;        // the state of the run in progress, in words (synthetic states)
    std::string reproduce;    // its debug command line (match states)
    bool in_match = false;    // describe the state from the context at the moment it is met

    void before_statement(Context& ctx) override {
        const InterpreterState& run = ctx.programs.run;
        if (run.current_player != seat_) return;
        ++statements_;
        if (run.position < e_.statements.size()) e_.statements[run.position] = true;
        // ":" prints the variables and ends the game: the writer's own stop, not an error.
        if (run.position < text_.size() && text_[run.position] == ':') throw Halt{};
    }

    void after_run(Context& ctx) override {
        const InterpreterState& run = ctx.programs.run;
        if (run.current_player != seat_) return;
        end_run();
        const int16_t d = ctx.physics.controls[static_cast<size_t>(seat_)].direction;
        if (d < 0 || d > 8) {
            keep(ctx, FindingKind::bad_direction, std::nullopt, run.position);
            throw Halt{};
        }
    }

    void on_error(Context& ctx, KordalMessage message) override {
        const InterpreterState& run = ctx.programs.run;
        if (run.current_player != seat_) throw Halt{};
        end_run();
        keep(ctx, FindingKind::run_error, message, run.position);
        throw Halt{};
    }

   private:
    void end_run() {
        ++e_.runs;
        e_.heaviest_run = std::max(e_.heaviest_run, statements_);
        statements_ = 0;
    }

    void keep(Context& ctx, FindingKind kind, std::optional<KordalMessage> message, uint32_t position) {
        const int bit = 1 << seat_;
        for (Met& m : e_.met) {
            if (m.kind == kind && m.message == message && m.position == position) {
                m.seats |= bit;
                return;
            }
        }
        Met m{kind, message, position, bit, in_match ? describe(ctx) : state, reproduce};
        e_.met.push_back(std::move(m));
    }

    std::string describe(const Context& ctx) const;

    Exploration& e_;
    std::span<const uint8_t> text_;
    int seat_;
    int32_t statements_ = 0;
};

// The words a state shows: the system variables the program's text names, then its user
// variables that are not 0.
std::string describe_frame(std::span<const uint8_t> text, const Frame& frame, const UserWords& user) {
    std::array<bool, kSystemVariables> named{};
    for (uint8_t b : text) {
        if (is_token(b)) named[b - kFirstToken] = true;
    }
    named[sv_ri] = true;
    std::string out;
    for (size_t i = 0; i < frame.size(); ++i) {
        if (!named[i]) continue;
        if (!out.empty()) out += ' ';
        out += std::string(kSystemVariableNames[i]) + "=" + std::to_string(frame[i]);
    }
    static constexpr char kLetters[] = "xyzw";
    for (int i = 0; i < kUserVariables; ++i) {
        if (user[static_cast<size_t>(i)] == 0) continue;
        out += ' ';
        out += kLetters[i / 20];
        out += std::to_string(i % 20) + "=" + std::to_string(user[static_cast<size_t>(i)]);
    }
    return out;
}

std::string Watcher::describe(const Context& ctx) const {
    const ProgramSlot& slot = ctx.programs.slot[static_cast<size_t>(seat_)];
    return "round " + std::to_string(ctx.match.round_number) + " tick " +
           std::to_string(ctx.programs.system[sv_nc]) + ": " +
           describe_frame(text_, ctx.programs.system, slot.user);
}

void silent_output(Context&, HostStream, std::string_view) {}

// How a side is named on a command line: a built-in as @:name, a file by its path.
std::string command_line_name(const SideRecord& side) { return side.builtin ? "@:" + side.program_name : side.program_name; }

// Every match of the exploration: each opponent in both seats, `match_rounds` points, the seed
// of the options plus the match's number; at most `match_ticks` ticks.
void explore_matches(Exploration& e, const SideRecord& me, std::span<const uint8_t> text, const CheckOptions& options,
                     std::vector<UserWords>& samples) {
    uint32_t number = 0;
    for (const SideRecord& opponent : options.opponents) {
        for (int seat : {1, 0}) {
            MatchRecord record;
            record.seed = options.seed + number++;
            record.settings.max_score = static_cast<int16_t>(options.match_rounds);
            record.sides[static_cast<size_t>(seat)] = me;
            record.sides[static_cast<size_t>(1 - seat)] = opponent;
            Watcher watcher(e, text, seat);
            watcher.in_match = true;
            const std::string& left = seat == 1 ? me.program_name : command_line_name(opponent);
            const std::string& right = seat == 0 ? me.program_name : command_line_name(opponent);
            watcher.reproduce = "korvel2_lab debug -m" + std::to_string(options.match_rounds) + " " + left + " " + right +
                                " --seed " + std::to_string(record.seed);
            try {
                ResimOptions o;
                o.prepare = [&](Context& ctx) {
                    ctx.programs.output = silent_output;
                    ctx.programs.reader = ProgramReader::bytes;   // statements are seen by the byte reader
                    ctx.programs.run.observer = &watcher;
                };
                Resimulation run(record, o);
                for (int32_t ticks = 0; ticks < options.match_ticks && run.step(); ++ticks) {
                    if (ticks % 97 == 0) samples.push_back(run.context().programs.slot[static_cast<size_t>(seat)].user);
                }
            } catch (const Halt&) {
            } catch (const ProgramExit&) {
            }
        }
    }
}

// The edges of every system variable, then random states, each in both seats, from the start
// frame or a state the matches went through.
void explore_states(Exploration& e, std::span<const uint8_t> source, const std::string& file_name,
                    std::span<const uint8_t> text, const CheckOptions& options, const std::vector<UserWords>& samples) {
    auto ctx = std::make_unique<Context>();
    ctx->programs.output = silent_output;
    ctx->programs.reader = ProgramReader::bytes;
    seed_random(ctx->random, options.seed);
    for (int side = 0; side < 2; ++side) load_program_source(*ctx, side, source, false, file_name);
    std::array<std::unique_ptr<Watcher>, 2> watchers;
    for (int side = 0; side < 2; ++side) watchers[static_cast<size_t>(side)] = std::make_unique<Watcher>(e, text, side);

    const auto run_state = [&](Frame frame, const UserWords& user) {
        for (int seat : {1, 0}) {
            frame[sv_ri] = static_cast<int16_t>(seat);
            Watcher& w = *watchers[static_cast<size_t>(seat)];
            ProgramSlot& slot = ctx->programs.slot[static_cast<size_t>(seat)];
            slot.user = user;
            slot.internal.fill(0);
            w.state = describe_frame(text, frame, user);
            ctx->programs.run.observer = &w;
            try {
                run_program_in_frame(*ctx, seat, frame);
            } catch (const Halt&) {
            } catch (const ProgramExit&) {
            }
        }
    };

    const UserWords zeros{};
    const Frame start = start_frame();
    for (size_t v = 0; v < kRanges.size(); ++v) {
        if (v == sv_ri) continue;
        const VariableRange r = kRanges[v];
        std::vector<int16_t> edges = {r.low, r.high, 0, static_cast<int16_t>(r.low + 1), static_cast<int16_t>(r.high - 1)};
        if (r.family != none) {
            for (size_t u = 0; u < kRanges.size(); ++u) {
                if (u != v && kRanges[u].family == r.family) edges.push_back(start[u]);
            }
        }
        for (int16_t value : edges) {
            if (value < r.low || value > r.high) continue;
            Frame f = start;
            f[v] = value;
            run_state(f, zeros);
            if (!samples.empty()) run_state(f, samples[v % samples.size()]);
        }
    }

    // The states' own generator (the match's is left alone): a 32-bit linear congruence, the
    // same numbers for a seed on every machine.
    uint32_t random = options.seed * 2654435761u + 1;
    const auto draw = [&](int low, int high) {
        random = random * 1103515245u + 12345u;
        return low + static_cast<int>((random >> 8) % static_cast<uint32_t>(high - low + 1));
    };
    for (int i = 0; i < options.random_states; ++i) {
        Frame f{};
        for (size_t v = 0; v < kRanges.size(); ++v) {
            const VariableRange r = kRanges[v];
            f[v] = static_cast<int16_t>(draw(r.low, r.high));
            // One word in four takes an edge of its range or the value of an earlier word of its
            // family: the equalities and limits a program divides by come up often.
            if (draw(0, 3) != 0) continue;
            const int pick = draw(0, 3);
            if (pick == 0) f[v] = r.low;
            else if (pick == 1) f[v] = r.high;
            else if (pick == 2) f[v] = std::clamp<int16_t>(0, r.low, r.high);
            else if (r.family != none) {
                for (size_t u = 0; u < v; ++u) {
                    if (kRanges[u].family == r.family && draw(0, 1) == 0) f[v] = f[u];
                }
            }
        }
        const bool sampled = !samples.empty() && draw(0, 3) != 0;
        run_state(f, sampled ? samples[static_cast<size_t>(draw(0, static_cast<int>(samples.size()) - 1))] : zeros);
    }
}

}  // namespace

Exploration explore(std::span<const uint8_t> source, const std::string& file_name, const CheckOptions& options) {
    // The loaded text, for the watcher's look at each statement's first byte.
    auto ctx = std::make_unique<Context>();
    load_program_source(*ctx, 1, source, false, file_name);
    const std::vector<uint8_t> text = ctx->programs.slot[1].text;

    Exploration e;
    e.statements.assign(text.size(), false);
    SideRecord me;
    me.program_name = file_name;
    me.source.assign(source.begin(), source.end());
    me.info.player_name = file_name;
    std::vector<UserWords> samples;
    explore_matches(e, me, text, options, samples);
    explore_states(e, source, file_name, text, options, samples);
    return e;
}

}  // namespace k2::check
