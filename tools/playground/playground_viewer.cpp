#include "tools/playground/playground_viewer.hpp"

#include <algorithm>

#include <charconv>
#include <sstream>

#include "kordal/interpreter.hpp"
#include "match/display.hpp"
#include "match/replay_viewer.hpp"
#include "match/resimulation.hpp"
#include "platform/host/frame.hpp"
#include "platform/host/host_text.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"
#include "tools/lab/lab_trace.hpp"

namespace k2::playground {
namespace {

constexpr int kFirstTickSlot = 90;   // the history slot of tick 0 (the slots before: the start)
constexpr int kClockColumn = 38;     // where the viewer prints the clock, as in the match

const MatchRecord& open_match(const ServiceState& state) {
    if (!state.match) throw RequestError("No match is open: record one or open a match file first.");
    return *state.match;
}

int round_field(const json& body, const MatchRecord& m) {
    if (m.rounds.empty()) throw RequestError("The match stores no round.");
    return static_cast<int>(number_field(body, "round", 1, static_cast<int64_t>(m.rounds.size())));
}

json marks_json(const std::vector<ProgramMark>& marks) {
    json out = json::array();
    for (const ProgramMark& k : marks) out.push_back({{"x", k.x}, {"y", k.y}, {"colour", k.colour}});
    return out;
}

}  // namespace

ServiceState::ServiceState() = default;
ServiceState::~ServiceState() = default;

struct RoundPicture::Kept {
    std::unique_ptr<Resimulation> run;
    std::array<Page, 2> pages{};                                // the screen without bodies
    std::array<TextCell, kTextColumns * kTextRows> text{};
};

RoundPicture::RoundPicture(const MatchRecord& m, int round) : kept_(std::make_unique<Kept>()), round_(round) {
    ResimOptions options;
    options.prepare = lab::match_screen_without_window;
    options.past_record = PastRecord::stop;
    options.quiet_errors = true;
    kept_->run = std::make_unique<Resimulation>(m, options);
    Resimulation& run = *kept_->run;
    if (!run.run_to(round, 0)) throw RequestError("Round " + std::to_string(round) + " is not played.");
    Context& ctx = run.context();
    const std::array<int8_t, 2> score_before = ctx.match.score;
    try {
        run.run_to_round_end();
    } catch (const ProgramExit&) {
        // A program's error broke the round off: its ticks up to the error are drawn.
    }
    ticks_ = std::max(0, ctx.match.tick - kFirstTickSlot);
    // The screen as the viewer opens it: the bodies off the field, the names and the score the
    // round began with, the top line clear.
    for (int page = 0; page < 2; ++page) {
        set_pages(ctx.machine, page, page);
        erase_balls(ctx, ctx.match.tick);
    }
    set_pages(ctx.machine, 0, 0);
    ctx.match.score = score_before;
    draw_names(ctx);
    draw_score(ctx);
    for (int col = 0; col < kTextColumns; ++col) text_cell(ctx.machine, col, 0) = TextCell{};
    cursor(ctx.machine, false);
    kept_->pages = ctx.machine.pages;
    kept_->text = ctx.machine.text;
}

RoundPicture::~RoundPicture() = default;

std::vector<uint8_t> RoundPicture::draw(const MatchRecord& m, int tick) {
    Context& ctx = kept_->run->context();
    ctx.machine.pages = kept_->pages;
    ctx.machine.text = kept_->text;
    set_pages(ctx.machine, 0, 0);
    const int16_t slot = static_cast<int16_t>(std::min<int>(kFirstTickSlot + tick, ctx.match.tick));
    h_draw_balls(ctx, slot);
    // What the programs drew in that tick, with the game's own marker.
    for (const TickOutput& o : m.rounds[static_cast<size_t>(round_ - 1)].outputs) {
        if (static_cast<int>(o.tick) != tick) continue;
        ctx.programs.run.current_player = static_cast<uint8_t>(o.side);
        for (const ProgramMark& mark : o.marks) mark_point(ctx, mark.x, mark.y, mark.colour);
    }
    set_cursor_position(ctx.machine, kClockColumn, ctx.settings.game_type == 0 ? 4 : 3);
    print_game_text(ctx.machine, "%03d", ctx.history.timer[static_cast<size_t>(slot / 6)]);
    Frame frame;
    compose_frame(ctx.machine, frame);
    std::vector<uint8_t> rgba(frame.size() * 4);
    for (size_t i = 0; i < frame.size(); ++i) {
        rgba[4 * i] = static_cast<uint8_t>(frame[i] >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(frame[i]);
        rgba[4 * i + 3] = 0xFF;
    }
    return rgba;
}

Reply frame_operation(ServiceState& state, const Request& request) {
    const MatchRecord& m = open_match(state);
    const int round = round_field(request.body, m);
    const RoundRecord& r = m.rounds[static_cast<size_t>(round - 1)];
    const int last = std::max<int>(0, static_cast<int>(r.ticks.size()) - 1);
    const int tick = static_cast<int>(number_field(request.body, "tick", 0, last));
    if (!state.picture || state.picture->round() != round) {
        state.picture.reset();
        state.picture = std::make_unique<RoundPicture>(m, round);
    }
    Reply reply;
    reply.bytes = state.picture->draw(m, tick);
    json marks = {{"left", json::array()}, {"right", json::array()}};
    json prints = {{"left", ""}, {"right", ""}};
    for (const TickOutput& o : r.outputs) {
        if (static_cast<int>(o.tick) != tick) continue;
        const char* seat = o.side == 1 ? "left" : "right";
        marks[seat] = marks_json(o.marks);
        prints[seat] = sjis_to_utf8(o.printed + o.errors);
    }
    reply.body = {{"round", round}, {"tick", tick}, {"width", kScreenWidth}, {"height", kScreenHeight}, {"marks", marks}, {"prints", prints}};
    return reply;
}

namespace {

// The next record of a CSV text into `record`: a line, and the lines after it while a quoted
// field is open (a print with a line end in it). A doubled quote inside a field keeps the count
// even, so an odd count of quotes means the field goes on.
bool next_record(std::istream& in, std::string& record) {
    if (!std::getline(in, record)) return false;
    std::string more;
    while (std::count(record.begin(), record.end(), '"') % 2 != 0 && std::getline(in, more)) record += "\n" + more;
    return true;
}

}  // namespace

Reply trace_operation(ServiceState& state, const Request& request) {
    const MatchRecord& m = open_match(state);
    const int round = round_field(request.body, m);
    const auto it = request.body.find("variables");
    if (it == request.body.end() || !it->is_array() || it->empty() || it->size() > kTraceVariableLimit)
        throw RequestError("Name from 1 to " + std::to_string(kTraceVariableLimit) + " variables to trace (such as \"mx\" or \"x3\").");
    std::string list;
    for (const json& v : *it) {
        if (!v.is_string() || !lab::variable_named(v.get<std::string>()))
            throw RequestError("There is no variable " + (v.is_string() ? v.get<std::string>() : v.dump()) +
                               " to trace (system variables, constants, x0 .. w19).");
        list += (list.empty() ? "" : ",") + v.get<std::string>();
    }
    const std::string csv = lab::trace_csv(m, round, list);
    // The lab's trace: a header line, then per tick the round, the tick, the bodies and controls,
    // then the traced variables, right side first; the prints and marks come after them.
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> names;
    for (size_t start = 0; start <= line.size();) {
        const size_t comma = line.find(',', start);
        names.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::vector<size_t> columns;   // of the traced variables
    json series = json::object();
    for (size_t c = 0; c < names.size(); ++c) {
        if (names[c].rfind("right.", 0) != 0 && names[c].rfind("left.", 0) != 0) continue;
        columns.push_back(c);
        series[names[c]] = json::array();
    }
    json ticks = json::array();
    const size_t needed = columns.empty() ? 2 : columns.back() + 1;
    while (next_record(lines, line)) {
        std::vector<int> values;
        const char* p = line.data();
        const char* end = line.data() + line.size();
        while (values.size() < needed && p <= end) {
            int v = 0;
            const auto [next, error] = std::from_chars(p, end, v);
            values.push_back(error == std::errc() ? v : 0);
            p = next;
            while (p < end && *p != ',') ++p;
            ++p;
        }
        if (values.size() < needed) break;
        ticks.push_back(values[1]);
        for (size_t c : columns) series[names[c]].push_back(values[c]);
    }
    Reply reply;
    reply.body = {{"round", round}, {"ticks", ticks}, {"series", series}};
    return reply;
}

}  // namespace k2::playground
