/*
 * Plays matches between the two sides a request names, or opens a match file, and describes the
 * outcome as JSON for the page. run_operation plays a series with successive seeds and answers
 * with one row per match and a tally per seat, while record_operation and open_operation handle
 * one match, describe it whole and leave it in the service's state. Seats are numbers throughout,
 * 0 the right and 1 the left, for scores, sides and tallies alike; the JSON spells them out as
 * left and right.
 */
#include "tools/playground/playground_matches.hpp"

#include <algorithm>

#include "match/match_file.hpp"
#include "match/match_tape.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/playground/playground_sides.hpp"
#include "tools/playground/playground_viewer.hpp"

namespace k2::playground {
namespace {

constexpr size_t kOptionLimit = 16;   // game options one request may give

// How a match ended for the page: who won it, or what stopped it.
const char* outcome_name(const MatchRecord& m) {
    // The error is asked first, so a match that a program's error stopped is named so whatever its
    // outcome field holds.
    if (m.error) return "error";
    switch (m.outcome) {
        case round_left_scored: return "left";
        case round_right_scored: return "right";
        case round_max_round: return "round_limit";
        case round_suspended: return "suspended";
        default: return "unfinished";
    }
}

// The score after the last round that ended ([0] right); 0-0 before any.
std::array<int, 2> final_score(const MatchRecord& m) {
    // An error breaks the last round, whose score does not count: with three rounds and an error
    // the score is that of the second. The test for no rounds keeps the unsigned size from
    // wrapping below zero.
    const size_t ended = m.rounds.size() - (m.error && !m.rounds.empty() ? 1 : 0);
    if (ended == 0) return {0, 0};
    const RoundRecord& last = m.rounds[ended - 1];
    return {last.score[0], last.score[1]};
}

int counted_rounds(const MatchRecord& m) {
    return static_cast<int>(std::count_if(m.rounds.begin(), m.rounds.end(), [](const RoundRecord& r) {
        return r.result != round_suspended && r.result != round_in_play;
    }));
}

// The game options of the request ("-m5", "-d-"...), as the lab's play takes them.
std::vector<std::string> game_options(const json& body) {
    std::vector<std::string> out;
    // Options may be left out; the match is then played with the two sides as the only arguments.
    if (!body.contains("options")) return out;
    const json& options = body["options"];
    if (!options.is_array() || options.size() > kOptionLimit)
        throw RequestError("The options are a list of at most " + std::to_string(kOptionLimit) + " game options such as \"-m5\".");
    for (const json& o : options) {
        // The tests go from left to right: the type before the string is read, the length before
        // its first character. A lone "-" is refused. The dash keeps options apart from the side
        // arguments that play adds to the same list.
        if (!o.is_string() || o.get<std::string>().size() < 2 || o.get<std::string>()[0] != '-')
            throw RequestError("The options are game options such as \"-m5\".");
        out.push_back(o.get<std::string>());
    }
    return out;
}

// The match of the request's two sides, played headless by the lab's play with `seed`.
MatchRecord play(ServiceState& state, SideFiles& files, const Request& request, uint32_t seed) {
    std::vector<std::string> arguments = game_options(request.body);
    // The left side goes before the right, after the options. A side missing from the request
    // reaches files.argument as a JSON null.
    arguments.push_back(files.argument(state, request.body.value("left", json()), "left"));
    arguments.push_back(files.argument(state, request.body.value("right", json()), "right"));
    return lab::play_recorded(arguments, seed);
}

// The program names the match file keeps: an editor's program by its own name.
void keep_names(MatchRecord& m) {
    // Only the last part of a path is kept, so "a/b/bot.txt" becomes "bot.txt". Built-in and human
    // sides keep their names as they are.
    for (SideRecord& s : m.sides)
        if (!s.builtin && !s.info.is_human) s.program_name = std::filesystem::path(s.program_name).filename().string();
}

json side_description(const MatchRecord& m, int side) {
    const SideRecord& s = m.sides[static_cast<size_t>(side)];
    return {{"name", lab::side_name(m, side)}, {"program", s.program_name}, {"builtin", s.builtin}, {"human", s.info.is_human}};
}

struct SeatTally {
    int wins = 0, draws = 0, losses = 0, goals_for = 0, goals_against = 0;
    json to_json() const {
        return {{"wins", wins}, {"draws", draws}, {"losses", losses}, {"goals_for", goals_for}, {"goals_against", goals_against},
                {"goal_difference", goals_for - goals_against}};
    }
};

// Who won a match: 1 the left seat, 0 the right seat, -1 neither (a draw). A program's error
// loses the match for its side.
int winner(const MatchRecord& m) {
    // An error on the left, side 1, gives 0, the right seat; one on the right gives 1.
    if (m.error) return 1 - m.error->side;
    if (m.outcome == round_left_scored) return 1;
    if (m.outcome == round_right_scored) return 0;
    // When the outcome names no winner the goals decide: 3 for the right and 5 for the left gives
    // 1, and equal goals give -1.
    const std::array<int, 2> score = final_score(m);
    return score[1] > score[0] ? 1 : score[0] > score[1] ? 0 : -1;
}

}  // namespace

json match_description(const MatchRecord& m) {
    json rounds = json::array();
    for (size_t i = 0; i < m.rounds.size(); ++i) {
        const RoundRecord& r = m.rounds[i];
        // This is the same rule as in final_score: an error belongs to the last round of the
        // record.
        const bool broken = m.error && i + 1 == m.rounds.size();   // the round an error ended
        json round = {{"round", i + 1},
                      {"result", broken ? "error" : lab::result_words(r.result)},
                      {"ticks", r.ticks.size()}};
        const char* who = broken ? "error"
                          : r.result == round_left_scored ? "left"
                          : r.result == round_right_scored ? "right"
                          : r.result == round_time_up ? "time_up" : "suspended";
        round["winner"] = who;
        // A round that an error ended carries no goals and no clock, so a reader of this JSON has
        // to look at the winner before asking for them.
        if (!broken) {
            round["left_goals"] = r.score[1];
            round["right_goals"] = r.score[0];
            round["clock"] = r.clock;
        }
        json marked = json::array();
        // Several outputs in one tick give one mark: ticks 5, 5, 9 become 5, 9. Only the last mark
        // is compared, so this relies on outputs of one tick standing next to each other.
        for (const TickOutput& o : r.outputs)
            if (marked.empty() || marked.back() != o.tick) marked.push_back(o.tick);
        round["output_ticks"] = marked;
        rounds.push_back(round);
    }
    const std::array<int, 2> score = final_score(m);
    json d = {{"summary", lab::match_summary(m)},
              {"outcome", outcome_name(m)},
              {"seed", m.seed},
              {"engine", m.engine_version},
              {"date", m.date},
              {"left_goals", score[1]},
              {"right_goals", score[0]},
              {"settings", {{"max_score", m.settings.max_score}, {"max_round", m.settings.max_round}, {"deuce", m.settings.deuce != 0},
                            {"game_type", m.settings.game_type == 1 ? "normal" : "never_end"}, {"wait_time", m.settings.wait_time}}},
              {"sides", {{"left", side_description(m, 1)}, {"right", side_description(m, 0)}}},
              {"rounds", rounds}};
    // The key is there only for a match that ended in an error.
    if (m.error) d["error"] = lab::error_text(*m.error);
    return d;
}

Reply run_operation(ServiceState& state, const Request& request) {
    const uint32_t seed = static_cast<uint32_t>(number_field(request.body, "seed", 0, 0xFFFFFFFF));
    // A count is at least 1, so the table describes at least one match.
    const int count = static_cast<int>(number_field(request.body, "count", 1, kRunLimit));
    SideFiles files;
    std::array<SeatTally, 2> tally;   // [0] the right seat, [1] the left
    json results = json::array();
    for (int i = 0; i < count; ++i) {
        // Seed 100 with a count of 3 plays 100, 101 and 102. Each row carries its own seed, so a
        // record request with that seed and the same sides and options asks for that match again.
        const uint32_t match_seed = seed + static_cast<uint32_t>(i);   // wraps past 4294967295
        const MatchRecord m = play(state, files, request, match_seed);
        const std::array<int, 2> score = final_score(m);
        const int won = winner(m);
        // winner returns the same seat numbers that index the tally and the score. With 2 goals on
        // the right and 5 on the left, seat 0 adds 2 for, 5 against and a loss, seat 1 the reverse
        // and a win.
        for (int seat : {0, 1}) {
            SeatTally& t = tally[static_cast<size_t>(seat)];
            t.goals_for += score[static_cast<size_t>(seat)];
            t.goals_against += score[static_cast<size_t>(1 - seat)];
            (won < 0 ? t.draws : won == seat ? t.wins : t.losses) += 1;
        }
        results.push_back({{"seed", match_seed},
                           {"outcome", outcome_name(m)},
                           {"left_goals", score[1]},
                           {"right_goals", score[0]},
                           {"rounds", counted_rounds(m)},
                           {"summary", lab::match_summary(m)}});
        // The callback is optional. It hears of finished matches, so its last call gives count of
        // count.
        if (request.progress) request.progress(i + 1, count);
    }
    Reply reply;
    reply.body = {{"results", results}, {"table", {{"matches", count}, {"left", tally[1].to_json()}, {"right", tally[0].to_json()}}}};
    return reply;
}

Reply record_operation(ServiceState& state, const Request& request) {
    const uint32_t seed = static_cast<uint32_t>(number_field(request.body, "seed", 0, 0xFFFFFFFF));
    SideFiles files;
    MatchRecord m = play(state, files, request, seed);
    // The names are shortened before the file is written and the description made, so both show
    // the same ones.
    keep_names(m);
    const std::string text = write_match_file(m);
    Reply reply;
    reply.bytes.assign(text.begin(), text.end());
    reply.body = {{"match", match_description(m)}};
    // The move comes last, because the file and the description are made from m. An exception
    // before this point leaves the earlier match in the state.
    state.match = std::move(m);
    state.picture.reset();
    return reply;
}

Reply open_operation(ServiceState& state, const Request& request) {
    // Both size limits are checked before the bytes are read as a match.
    if (request.bytes.empty()) throw RequestError("The match file is empty.");
    if (request.bytes.size() > kPageMatchLimit)
        throw RequestError("The match file is larger than " + std::to_string(kPageMatchLimit >> 20) + " MiB.");
    const std::string_view text(reinterpret_cast<const char*>(request.bytes.data()), request.bytes.size());
    MatchRecord m = lab::checked_match(text, "the match file");
    // Played again by this engine: what differs from the file is said beside the file's own rounds.
    const std::vector<std::string> differences = lab::verify_record(m);
    Reply reply;
    // Differences do not refuse the file: the match is still opened and described, with verified
    // false and the list beside it.
    reply.body = {{"match", match_description(m)}, {"verified", differences.empty()}, {"differences", differences}};
    // The note appears only when the two engine versions differ.
    if (m.engine_version != kEngineVersion) reply.body["engine_note"] = "played with engine " + std::to_string(m.engine_version) +
                                                                       ", this is engine " + std::to_string(kEngineVersion);
    // As in record_operation, the state changes only after all that can refuse the file has run,
    // and the picture is reset together with the match.
    state.match = std::move(m);
    state.picture.reset();
    return reply;
}

}  // namespace k2::playground
