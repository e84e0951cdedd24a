#include "settings/score_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "datafile/builtin_names.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/dos/file_replace.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "settings/version.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

// The rank's text in the title line, which is also what a list is found by.
constexpr std::array<std::string_view, 3> kRankTexts = {
    "in Easy Rank.",    // rank 0
    "in Normal Rank.",  // rank 1
    "in Hard Rank.",    // rank 2
};

// Multipliers of the default lists' time-out shares, by rank.
constexpr std::array<int, 3> kShareNumerator = {71, 61, 67};
constexpr std::array<int, 3> kShareDenominator = {23, 47, 53};

constexpr std::size_t kHeaderReadBytes = 77;   // the first line is compared up to here
constexpr std::size_t kSearchReadBytes = 89;   // a line searched for the rank's text
constexpr std::size_t kRecordReadBytes = 77;   // a record line
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTitlePrefix = "List of The Best Players ";

// Record columns.
constexpr std::size_t kGoalColumn = 3, kShareColumn = 7, kNameColumn = 14, kDateColumn = 25;
constexpr std::size_t kNameBytes = 10, kDateBytes = 8;

[[noreturn]] void internal_fault(const char* routine) {
    fatal_error({utf8_to_sjis("バグです。ごめんなさい。"), std::string("(") + routine + ")"});
}

int checked_rank(int rank, const char* routine) {
    if (rank < 0 || rank >= static_cast<int>(kRankTexts.size())) internal_fault(routine);
    return rank;
}

// The lines of the score file without their line ends; empty when it cannot be read.
std::vector<std::string> read_score_lines(const Context& ctx, bool& opened) {
    std::vector<std::string> lines;
    FileStream file = open_in_program_dir(ctx.files, kScoreFileName, "rb");
    opened = file != nullptr;
    if (!file) return lines;
    std::string line;
    bool pending = false;
    for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
        } else {
            line += static_cast<char>(c);
            pending = true;
        }
    }
    if (pending) lines.push_back(std::move(line));
    return lines;
}

bool is_header(std::string_view first_line) {
    const std::string header = score_header();
    std::string_view line = skip_blanks(first_line.substr(0, kHeaderReadBytes));
    if (line.size() < header.size()) return false;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const auto a = static_cast<unsigned char>(line[i]), b = static_cast<unsigned char>(header[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// The index of the first line holding the rank's text, or -1.
long find_rank_line(const std::vector<std::string>& lines, int rank) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (std::string_view(lines[i]).substr(0, kSearchReadBytes).find(kRankTexts[rank]) != std::string_view::npos)
            return static_cast<long>(i);
    return -1;
}

std::string title_line(int rank) { return std::string(kTitlePrefix) + std::string(kRankTexts[rank]); }

void report_write_error() {
    host_write(HostStream::error, std::string("error: ") + std::strerror(errno) + "\n");
}

// Writes the lines as the whole new score file. A line that cannot be written is reported and
// the rest still written; the old file is replaced only when every line went out.
void write_score_lines(const Context& ctx, const std::vector<std::string>& lines, bool fatal_if_not_created) {
    FileReplacement replacement = begin_replacement(ctx.files, kScoreFileName);
    if (!replacement.stream) {
        if (fatal_if_not_created) fatal_error({utf8_to_sjis("ファイルが作れません")});
        return;
    }
    bool complete = true;
    for (const std::string& line : lines) {
        const std::string text = line + std::string(kLineEnd);
        errno = 0;
        const bool written = std::fwrite(text.data(), 1, text.size(), replacement.stream.get()) == text.size() &&
                             std::fflush(replacement.stream.get()) == 0;
        if (!written) {
            report_write_error();
            std::clearerr(replacement.stream.get());
            complete = false;
        }
    }
    if (!complete) {
        abandon_replacement(replacement);
        return;
    }
    errno = 0;
    if (!commit_replacement(replacement)) report_write_error();
}

}  // namespace

std::string_view rank_text(int rank) { return kRankTexts[static_cast<std::size_t>(checked_rank(rank, "rank_text"))]; }

std::string score_header() {
    char header[64];
    std::snprintf(header, sizeof header, "Score file for KORVEL II version %5.5s", std::string(kVersion).c_str());
    return header;
}

bool ranks_higher(const BestRecord& a, const BestRecord& b) {
    if (a.stage != b.stage) return a.stage > b.stage;
    if (a.goal_difference != b.goal_difference) return a.goal_difference > b.goal_difference;
    return a.timeout_share < b.timeout_share;
}

void sort_best_list(std::span<BestRecord> records) { std::stable_sort(records.begin(), records.end(), ranks_higher); }

std::array<BestRecord, kBestPlayers> default_best_list(int rank) {
    const auto r = static_cast<std::size_t>(checked_rank(rank, "default_best_list"));
    std::array<BestRecord, kBestPlayers> list;
    for (int i = 0; i < kBestPlayers; ++i) {
        BestRecord& record = list[static_cast<std::size_t>(i)];
        record.stage = static_cast<int16_t>(i / (rank + 1) + 1);
        record.goal_difference = static_cast<int16_t>(2 * i - 9);
        const int c = (i + 1) * kShareNumerator[r] % 103 + 10;
        const int d = (i + 1) * kShareDenominator[r] % 37 + 15;
        record.timeout_share = static_cast<float>(c) / static_cast<float>(d);
        record.name = "Nobody";
        record.date = "--/--/--";
    }
    return list;
}

std::string record_line(const BestRecord& record) {
    char line[96];
    std::snprintf(line, sizeof line, "%2d %3d %6.2f %10.10s %8.8s", record.stage, record.goal_difference,
                  static_cast<double>(record.timeout_share), record.name.c_str(), record.date.c_str());
    return line;
}

BestRecord parse_record_line(std::string_view line) {
    line = line.substr(0, kRecordReadBytes);
    auto number_at = [&](std::size_t column) { return column < line.size() ? std::string(line.substr(column)) : std::string(); };
    BestRecord record;
    record.stage = static_cast<int16_t>(std::strtol(number_at(0).c_str(), nullptr, 10));
    record.goal_difference = static_cast<int16_t>(std::strtol(number_at(kGoalColumn).c_str(), nullptr, 10));
    record.timeout_share = std::strtof(number_at(kShareColumn).c_str(), nullptr);
    if (kNameColumn < line.size()) record.name = copy_trimmed(line.substr(kNameColumn, kNameBytes), kNameBytes);
    if (kDateColumn < line.size()) record.date = std::string(line.substr(kDateColumn, kDateBytes));
    return record;
}

void record_stage_result(Context& ctx) {
    const int index = ctx.campaign_stage - kStagesPerRank * ctx.settings.rank;
    if (index < 0 || index >= kCampaignResults) internal_fault("record_stage_result");
    const MatchState& m = ctx.match;
    StageResult& result = ctx.records.stage_results[static_cast<std::size_t>(index)];
    result.goal_difference = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(m.goals[0]) - static_cast<uint32_t>(m.goals[1])));
    // A match without a counted round has no time-outs.
    result.timeout_share = m.total_rounds > 0
                               ? static_cast<float>(m.even_rounds) / static_cast<float>(m.total_rounds) * 100.0f
                               : 0.0f;
    result.goals_for = static_cast<int16_t>(static_cast<uint16_t>(m.goals[0]));
    result.goals_against = static_cast<int16_t>(static_cast<uint16_t>(m.goals[1]));
}

BestRecord make_campaign_record(const Context& ctx, const LocalDateTime& today) {
    BestRecord record;
    const int reached = ctx.campaign_stage - kStagesPerRank * ctx.settings.rank;
    record.stage = static_cast<int16_t>(reached);
    const int n = std::clamp(reached, 1, kBestPlayers);
    int goals = 0;
    float shares = 0;
    for (int i = 0; i < n; ++i) {
        const StageResult& result = ctx.records.stage_results[static_cast<std::size_t>(i)];
        goals += result.goal_difference;
        shares += result.timeout_share;
    }
    record.goal_difference = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(goals)));
    record.timeout_share = shares / static_cast<float>(n);
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", today.year % 100, today.month % 100, today.day % 100);
    record.date = date;
    record.is_new = true;
    return record;
}

int add_campaign_record(Context& ctx) {
    const int rank = checked_rank(ctx.settings.rank, "record_campaign_result");
    load_best_list(ctx, rank);
    ctx.records.best[kBestPlayers] = make_campaign_record(ctx, local_date_time());
    sort_best_list(ctx.records.best);
    return rank;
}

void load_best_list(Context& ctx, int rank) {
    checked_rank(rank, "load_best_list");
    auto& best = ctx.records.best;
    const auto defaults = default_best_list(rank);
    std::copy(defaults.begin(), defaults.end(), best.begin());
    bool opened = false;
    const std::vector<std::string> lines = read_score_lines(ctx, opened);
    if (!opened || lines.empty() || !is_header(lines.front())) {
        // Another version's file, or none: made anew with the header only.
        write_score_lines(ctx, {score_header()}, false);
        return;
    }
    const long title = find_rank_line(lines, rank);
    if (title < 0) return;
    // A list cut short keeps the default records for its missing lines.
    for (std::size_t i = 0; i < kBestPlayers && title + 1 + static_cast<long>(i) < static_cast<long>(lines.size()); ++i)
        best[i] = parse_record_line(lines[static_cast<std::size_t>(title) + 1 + i]);
    for (BestRecord& record : best) record.is_new = false;
}

void save_best_list(Context& ctx, int rank) {
    checked_rank(rank, "save_best_list");
    bool opened = false;
    std::vector<std::string> lines = read_score_lines(ctx, opened);
    if (lines.empty()) lines.emplace_back();
    lines.front() = score_header();
    std::vector<std::string> records;
    for (std::size_t i = 0; i < kBestPlayers; ++i) records.push_back(record_line(ctx.records.best[i]));
    const long title = find_rank_line(lines, rank);
    if (title >= 0) {
        for (std::size_t i = 0; i < kBestPlayers; ++i) {
            const std::size_t at = static_cast<std::size_t>(title) + 1 + i;
            if (at < lines.size())
                lines[at] = records[i];
            else
                lines.push_back(records[i]);
        }
    } else {
        lines.emplace_back();
        lines.push_back(title_line(rank));
        lines.insert(lines.end(), records.begin(), records.end());
    }
    write_score_lines(ctx, lines, true);
}

}  // namespace k2
