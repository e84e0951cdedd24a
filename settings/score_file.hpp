// The campaign's records: the result of every stage played, the best ten players of each rank,
// their ranking, and the score file KORVEL2.scr in the program's directory that keeps the lists
// (in the player's data folder, $XDG_DATA_HOME/korvel2/, for an installed program or one whose
// directory the player may not write).
//
// The score file is text: the header line "Score file for KORVEL II version 1.14e", then for each
// rank saved so far (in the order first saved) an empty line, the title line "List of The Best
// Players in Easy Rank." (Normal, Hard) and ten record lines of 33 characters, read back by
// columns: stage at 0, goal difference at 3, time-out share at 7, name at 14 (10 bytes), date at
// 25 (8 bytes). Lines end in CR LF; lines ending in LF alone read the same.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/match_host.hpp"

namespace k2 {

struct SettingsContext;

inline constexpr int kCampaignResults = 31;   // the stage-result table made at start-up
inline constexpr int kBestPlayers = 10;       // records of a rank's list
inline constexpr int kStageAllWon = 11;       // the stage of a player who won all ten stages
inline constexpr std::string_view kScoreFileName = "KORVEL2.scr";

// One campaign match as the records keep it; the human plays the right side.
struct StageResult {
    int16_t goal_difference = 0;   // right goals minus left goals, low 16 bits
    float timeout_share = 0;       // even rounds / rounds * 100
    int16_t goals_for = 0;         // the human's goals
    int16_t goals_against = 0;     // the opponent's goals
};

// One line of a best-players list.
struct BestRecord {
    int16_t stage = 0;             // stage lost (1..10), or 11 after all ten were won
    int16_t goal_difference = 0;   // sum over the stages played
    float timeout_share = 0;       // mean over the stages played, percent
    std::string name;              // at most 10 bytes
    std::string date;              // "yy/mm/dd", 8 bytes
    bool is_new = false;           // the record this campaign adds; cleared by every load
};

// What the records keep for the whole run.
struct RecordsState {
    std::array<StageResult, kCampaignResults> stage_results{};  // by stage within the rank, 0..9
    std::array<BestRecord, kBestPlayers + 1> best{};            // a rank's ten and the new one
    // By rank, the record lines of its list as this process last read or wrote them (absent:
    // never); a save adds in the records that other processes saved since.
    std::array<std::optional<std::vector<std::string>>, 3> seen_lines{};
};

// "in Easy Rank.", "in Normal Rank.", "in Hard Rank." for rank 0, 1, 2.
std::string_view rank_text(int rank);

// "Score file for KORVEL II version 1.14e".
std::string score_header();

// Whether a ranks above b: a greater stage, then a greater goal difference, then a smaller
// time-out share.
bool ranks_higher(const BestRecord& a, const BestRecord& b);

// Sorts records best first; records equal in all three keep their order.
void sort_best_list(std::span<BestRecord> records);

// The made-up list of a rank that the score file does not hold yet, in list order i = 0..9
// (not sorted).
std::array<BestRecord, kBestPlayers> default_best_list(int rank);

// "%2d %3d %6.2f %10.10s %8.8s" of a record (without the line end).
std::string record_line(const BestRecord& record);

// A record line read back by its columns, the name trimmed of blanks; absent for a damaged line:
// a field that is no number, or a value no campaign can leave (a stage outside 1..11, a goal
// difference outside 16 bits, a share outside 0..100 or not finite).
std::optional<BestRecord> parse_record_line(std::string_view line);

// Stores the result of the match just played in the entry of the current stage.
void record_stage_result(SettingsContext& ctx);

// The new record of a campaign that ended with campaign_stage one past the stage lost (or past
// the rank's last stage): stage reached, summed goal difference, mean share, today's date, no
// name, the new flag set.
BestRecord make_campaign_record(const SettingsContext& ctx, const LocalDateTime& today);

// The record of a campaign that ended, added to its rank's list: the list of settings.rank
// loaded, the new record sorted in. Returns the rank (a rank outside 0..2 is fatal).
int add_campaign_record(SettingsContext& ctx);

// Reads the ten records of the rank into best[0..9]. A rank's list ends at a blank line, at the
// next title line or at the end of the file; its missing and damaged records are the default
// ones. A missing score file, or one whose first line is not this version's header, is made anew
// holding only the header; the default list is used then, and when the file has no list for the
// rank. A file that exists but cannot be read is left alone: one line on the standard error
// stream says why, and the default list is used.
void load_best_list(SettingsContext& ctx, int rank);

// Writes best[0..9] as the rank's list: in place of the rank's old list, or appended when the
// file has none; with the records that other processes saved for the rank since this one read it
// sorted in. The whole update runs under the file's lock, and the file is replaced only after a
// complete write (see file_replace.hpp), so a save that fails leaves the previous file. A file
// that cannot be read, written or created is a fatal error; a record line that cannot be written
// is reported ("error: ...") on the standard error stream and the old file kept.
void save_best_list(SettingsContext& ctx, int rank);

}  // namespace k2
