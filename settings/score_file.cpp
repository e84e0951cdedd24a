#include "settings/score_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "arith/wrap16.hpp"
#include "datafile/builtin_names.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/dos/file_replace.hpp"
#include "platform/dos/host_files.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/install_layout.hpp"
#include "settings/version.hpp"
#include "settings/settings_context.hpp"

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
// The most bytes a score file may hold: three lists take about 1.3 KB, so this leaves room for
// lines of the user's own while no file (nor a link to a device) fills the memory.
constexpr std::size_t kScoreFileLimit = 1u << 20;
constexpr std::string_view kLineEnd = "\r\n";
// Only written, never searched for: a title line is recognised by its rank text alone.
constexpr std::string_view kTitlePrefix = "List of The Best Players ";

// Record columns.
constexpr std::size_t kGoalColumn = 3, kShareColumn = 7, kNameColumn = 14, kDateColumn = 25;
// These widths and the columns above must match the format in record_line: 2+1 puts the goals at
// 3, 3+3+1 the share at 7, 7+6+1 the name at 14 and 14+10+1 the date at 25.
constexpr std::size_t kNameBytes = 10, kDateBytes = 8;

// Settings start with rank -1 (none chosen), so a rank has to pass here before it indexes a table
// of three; the routine's name goes into the fault.
int checked_rank(int rank, const char* routine) {
    if (rank < 0 || rank >= static_cast<int>(kRankTexts.size())) internal_fault(routine);
    return rank;
}

// KORVEL2.scr beside the program, where the player may write there; for an installed program, or
// one in a directory the player may not write, in the player's data folder
// ($XDG_DATA_HOME/korvel2/, made when first needed).
std::string score_path(const SettingsContext& ctx) {
    const HostFiles& files = ctx.files;
    if (!runs_installed(files) && ::access(files.program_dir.c_str(), W_OK) == 0)
        return program_dir_file(files, kScoreFileName);
    const std::optional<std::string> dir = user_data_dir();
    if (!dir || !make_user_dir(*dir)) return program_dir_file(files, kScoreFileName);
    return *dir + std::string(kScoreFileName);
}

// The lines of a text without their line ends (CR LF or LF).
std::vector<std::string> split_lines(std::string_view text) {
    // A final line end adds no empty line: "a\r\nb\r\n" gives "a" and "b", and an empty text gives
    // no lines at all. A CR is dropped only when an LF follows it.
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Compares the start of the line only, so text after the version is accepted, as are leading
// blanks and a different letter case.
bool is_header(std::string_view first_line) {
    const std::string header = score_header();
    std::string_view line = skip_blanks(first_line.substr(0, kHeaderReadBytes));
    if (line.size() < header.size()) return false;
    for (std::size_t i = 0; i < header.size(); ++i) {
        // std::tolower needs a value in the unsigned char range; a plain char above 0x7F could be
        // negative.
        const auto a = static_cast<unsigned char>(line[i]), b = static_cast<unsigned char>(header[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// The text may stand anywhere in the first 89 bytes, with its letter case exact. The rank must
// already be checked.
bool holds_rank_text(std::string_view line, int rank) {
    return line.substr(0, kSearchReadBytes).find(kRankTexts[static_cast<std::size_t>(rank)]) != std::string_view::npos;
}

bool is_title_line(std::string_view line) {
    for (int rank = 0; rank < static_cast<int>(kRankTexts.size()); ++rank)
        if (holds_rank_text(line, rank)) return true;
    return false;
}

bool is_blank_line(std::string_view line) { return skip_blanks(line).empty(); }

// Where a rank's list stands among the lines: its title line and its record lines [first, end),
// at most ten, up to a blank line, the next title line or the end of the file.
struct ListSection {
    long title = -1;  // -1: the file has no list for the rank
    std::size_t first = 0, end = 0;
};

// The first matching title wins. With the title at index 2 and ten records below it, first is 3
// and end is 13; a title followed at once by a blank line gives first == end, an empty section
// that still counts as present.
ListSection find_section(const std::vector<std::string>& lines, int rank) {
    ListSection section;
    for (std::size_t i = 0; i < lines.size() && section.title < 0; ++i)
        if (holds_rank_text(lines[i], rank)) section.title = static_cast<long>(i);
    if (section.title < 0) return section;
    section.first = section.end = static_cast<std::size_t>(section.title) + 1;
    while (section.end < lines.size() && section.end - section.first < kBestPlayers &&
           !is_blank_line(lines[section.end]) && !is_title_line(lines[section.end]))
        ++section.end;
    return section;
}

// The records a section holds, a damaged line as absent.
std::vector<std::optional<BestRecord>> section_records(const std::vector<std::string>& lines, const ListSection& section) {
    std::vector<std::optional<BestRecord>> records;
    if (section.title < 0) return records;
    // A damaged line keeps its place as an absent entry, because load_best_list uses the position
    // here as the position in best.
    for (std::size_t i = section.first; i < section.end; ++i) records.push_back(parse_record_line(lines[i]));
    return records;
}

// The lines of the records read, which later saves compare with what the file then holds.
std::vector<std::string> seen_lines_of(const std::vector<std::optional<BestRecord>>& records) {
    std::vector<std::string> seen;
    // The lines are rendered again from the parsed records, so spacing in the file does not matter
    // and shares compare at two decimals, not as floats.
    for (const auto& record : records)
        if (record) seen.push_back(record_line(*record));
    return seen;
}

std::string title_line(int rank) { return std::string(kTitlePrefix) + std::string(kRankTexts[rank]); }

// A replacement that failed midway (the old file stays): one line naming the file, the first
// failure and what was lost, however many of the lines failed to be written.
void report_failed_save(const std::string& path, const ReplaceResult& result, std::string_view lost) {
    const int error = result.errors.empty() ? EIO : result.errors.front();
    host_write(HostStream::error,
               "error: " + path + ": " + std::strerror(error) + "; " + std::string(lost) + "\n");
}

// The one line that says why the score file could not be read or replaced.
void report_file_error(const std::string& path, int error) {
    host_write(HostStream::error, "error: " + path + ": " + file_error_text(error) + "\n");
}

[[noreturn]] void cannot_create() { fatal_error({fatal_text(FatalText::cannot_create)}); }

// The list to save: best[0..9], with the records that the file holds now and did not hold when
// this process last read or wrote the rank sorted in (another campaign's, saved meanwhile).
void add_records_saved_meanwhile(SettingsContext& ctx, int rank, const std::vector<std::optional<BestRecord>>& in_file) {
    const auto& seen = ctx.records.seen_lines[static_cast<std::size_t>(rank)];
    if (!seen) return;
    std::vector<std::string> unmatched = *seen;
    std::vector<BestRecord> pool(ctx.records.best.begin(), ctx.records.best.begin() + kBestPlayers);
    const std::size_t own = pool.size();
    for (const auto& record : in_file) {
        if (!record) continue;
        const auto match = std::find(unmatched.begin(), unmatched.end(), record_line(*record));
        if (match != unmatched.end())
            unmatched.erase(match);
        else
            pool.push_back(*record);
    }
    if (pool.size() == own) return;
    sort_best_list(pool);
    std::copy_n(pool.begin(), kBestPlayers, ctx.records.best.begin());
}

}  // namespace

std::string_view rank_text(int rank) { return kRankTexts[static_cast<std::size_t>(checked_rank(rank, "rank_text"))]; }

std::string score_header() {
    char header[64];
    // The precision takes only the first five characters of kVersion, "1.14e", so a change in the
    // date part leaves existing score files valid.
    std::snprintf(header, sizeof header, "Score file for KORVEL II version %5.5s", std::string(kVersion).c_str());
    return header;
}

bool ranks_higher(const BestRecord& a, const BestRecord& b) {
    if (a.stage != b.stage) return a.stage > b.stage;
    if (a.goal_difference != b.goal_difference) return a.goal_difference > b.goal_difference;
    // Equal records give false both ways, as std::stable_sort requires. A NaN share would break
    // that order, which is why parsing rejects it and a match without rounds stores 0.
    return a.timeout_share < b.timeout_share;
}

void sort_best_list(std::span<BestRecord> records) { std::stable_sort(records.begin(), records.end(), ranks_higher); }

std::array<BestRecord, kBestPlayers> default_best_list(int rank) {
    const auto r = static_cast<std::size_t>(checked_rank(rank, "default_best_list"));
    std::array<BestRecord, kBestPlayers> list;
    for (int i = 0; i < kBestPlayers; ++i) {
        BestRecord& record = list[static_cast<std::size_t>(i)];
        // Integer division makes stages rise more slowly in harder ranks: 1 to 10 for rank 0, but
        // 1,1,1,2,2,2,3,3,3,4 for rank 2.
        record.stage = static_cast<int16_t>(i / (rank + 1) + 1);
        record.goal_difference = static_cast<int16_t>(2 * i - 9);
        // The remainders only scatter the shares, the same way on every call. For rank 0 and i =
        // 0, c is 71 + 10 = 81 and d is 23 + 15 = 38, a share of about 2.13. The added 15 keeps
        // the divisor from being 0.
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
    // This text is both the file format and the key by which records are compared. Name and date
    // are right-aligned and cut to 10 and 8 bytes, so the name has to be trimmed when read back.
    std::snprintf(line, sizeof line, "%2d %3d %6.2f %10.10s %8.8s", record.stage, record.goal_difference,
                  static_cast<double>(record.timeout_share), record.name.c_str(), record.date.c_str());
    return line;
}

std::optional<BestRecord> parse_record_line(std::string_view line) {
    line = line.substr(0, kRecordReadBytes);
    // The decimal number that starts at the column (after blanks); absent when there is none.
    auto number_at = [&](std::size_t column, auto convert) -> std::optional<decltype(convert(nullptr, nullptr))> {
        // substr throws when the column lies past the end, so a short line must be caught first.
        if (column >= line.size()) return std::nullopt;
        // The conversion functions need a terminating zero, which a string_view does not promise.
        const std::string text(line.substr(column));
        char* end = nullptr;
        // The conversions set errno on overflow but never clear it, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        const auto value = convert(text.c_str(), &end);
        if (end == text.c_str() || errno == ERANGE) return std::nullopt;
        return value;
    };
    const auto stage = number_at(0, [](const char* t, char** e) { return std::strtol(t, e, 10); });
    const auto goals = number_at(kGoalColumn, [](const char* t, char** e) { return std::strtol(t, e, 10); });
    const auto share = number_at(kShareColumn, [](const char* t, char** e) { return std::strtod(t, e); });
    // Ranges are tested on the wide values, before the casts below narrow them.
    if (!stage || *stage < 1 || *stage > kStageAllWon) return std::nullopt;
    if (!goals || *goals < INT16_MIN || *goals > INT16_MAX) return std::nullopt;
    // strtod also accepts "nan" and "inf", and a NaN passes both comparisons, so it needs the
    // separate test.
    if (!share || !std::isfinite(*share) || *share < 0 || *share > 100) return std::nullopt;
    BestRecord record;
    record.stage = static_cast<int16_t>(*stage);
    record.goal_difference = static_cast<int16_t>(*goals);
    record.timeout_share = static_cast<float>(*share);
    // A line that ends before the name or date is still valid; the missing field stays empty.
    if (kNameColumn < line.size()) record.name = copy_trimmed(line.substr(kNameColumn, kNameBytes), kNameBytes);
    if (kDateColumn < line.size()) record.date = std::string(line.substr(kDateColumn, kDateBytes));
    return record;
}

void record_stage_result(SettingsContext& ctx) {
    const int index = ctx.campaign_stage - kStagesPerRank * ctx.settings.rank;
    if (index < 0 || index >= kCampaignResults) internal_fault("record_stage_result");
    const MatchState& m = ctx.match;
    StageResult& result = ctx.records.stage_results[static_cast<std::size_t>(index)];
    result.goal_difference = wrap16(m.goals[0] - m.goals[1]);
    // A match without a counted round has no time-outs.
    result.timeout_share = m.total_rounds > 0
                               ? static_cast<float>(m.even_rounds) / static_cast<float>(m.total_rounds) * 100.0f
                               : 0.0f;
    result.goals_for = wrap16(m.goals[0]);
    result.goals_against = wrap16(m.goals[1]);
}

BestRecord make_campaign_record(const SettingsContext& ctx, const LocalDateTime& today) {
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
    record.goal_difference = wrap16(goals);
    record.timeout_share = shares / static_cast<float>(n);
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", today.year % 100, today.month % 100, today.day % 100);
    record.date = date;
    record.is_new = true;
    return record;
}

int add_campaign_record(SettingsContext& ctx) {
    const int rank = checked_rank(ctx.settings.rank, "record_campaign_result");
    load_best_list(ctx, rank);
    ctx.records.best[kBestPlayers] = make_campaign_record(ctx, local_date_time());
    sort_best_list(ctx.records.best);
    return rank;
}

void load_best_list(SettingsContext& ctx, int rank) {
    checked_rank(rank, "load_best_list");
    auto& best = ctx.records.best;
    auto& seen = ctx.records.seen_lines[static_cast<std::size_t>(rank)];
    const auto defaults = default_best_list(rank);
    std::copy(defaults.begin(), defaults.end(), best.begin());
    seen.reset();
    const std::string path = score_path(ctx);
    LockedFile file(path);
    std::string text;
    if (file.error() != 0 || !file.read(text, kScoreFileLimit)) {
        report_file_error(path, file.error() != 0 ? file.error() : errno);
        return;
    }
    const std::vector<std::string> lines = split_lines(text);
    if (lines.empty() || !is_header(lines.front())) {
        // Another version's file, or none: made anew with the header only.
        const std::string header = score_header() + std::string(kLineEnd);
        const ReplaceResult result = file.replace(std::span(&header, 1));
        forget_listing(ctx.files, ctx.files.program_dir);  // the file may be new there
        if (result.status == ReplaceStatus::failed)
            report_failed_save(path, result, "the file was not made anew");
        else if (result.status != ReplaceStatus::replaced)
            report_file_error(path, result.errors.front());
        seen.emplace();
        return;
    }
    const auto records = section_records(lines, find_section(lines, rank));
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i]) best[i] = *records[i];
    for (BestRecord& record : best) record.is_new = false;
    seen = seen_lines_of(records);
}

void save_best_list(SettingsContext& ctx, int rank) {
    checked_rank(rank, "save_best_list");
    const std::string path = score_path(ctx);
    LockedFile file(path);
    std::string text;
    if (file.error() != 0 || !file.read(text, kScoreFileLimit)) {
        report_file_error(path, file.error() != 0 ? file.error() : errno);
        cannot_create();
    }
    std::vector<std::string> lines = split_lines(text);
    if (lines.empty()) lines.emplace_back();
    lines.front() = score_header();
    const ListSection section = find_section(lines, rank);
    add_records_saved_meanwhile(ctx, rank, section_records(lines, section));
    std::vector<std::string> records;
    for (std::size_t i = 0; i < kBestPlayers; ++i) records.push_back(record_line(ctx.records.best[i]));
    if (section.title >= 0) {
        const auto at = lines.begin() + static_cast<long>(section.first);
        lines.erase(at, lines.begin() + static_cast<long>(section.end));
        lines.insert(lines.begin() + static_cast<long>(section.first), records.begin(), records.end());
    } else {
        lines.emplace_back();
        lines.push_back(title_line(rank));
        lines.insert(lines.end(), records.begin(), records.end());
    }
    std::vector<std::string> pieces;
    for (const std::string& line : lines) pieces.push_back(line + std::string(kLineEnd));
    const ReplaceResult result = file.replace(pieces);
    forget_listing(ctx.files, ctx.files.program_dir);  // the file may be new there
    switch (result.status) {
        case ReplaceStatus::replaced: ctx.records.seen_lines[static_cast<std::size_t>(rank)] = records; return;
        case ReplaceStatus::failed:
            report_failed_save(path, result, "the new record was not saved");
            return;
        case ReplaceStatus::not_writable:
        case ReplaceStatus::not_created:
            report_file_error(path, result.errors.front());
            cannot_create();
    }
}

}  // namespace k2
