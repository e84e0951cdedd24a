/*
 * Runs a campaign for a human on side 0 against the built-in opponents on side 1. The campaign
 * function fixes the rules, settles rank and stage, then repeats picture, banner, profile, match
 * and outcome until a loss, a quit or the end of the rank. campaign_stage counts through all ranks
 * and, with settings.rank, selects the opponent, the background and the stage number shown. The
 * screens return kQuitKey to leave at once, which skips end_campaign and with it the best list.
 */
#include "ui/campaign.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "arith/random.hpp"
#include "datafile/builtin_names.hpp"
#include "datafile_offsets.hpp"
#include "kordal/loader.hpp"
#include "match/display.hpp"
#include "match/rules.hpp"
#include "opponent_profiles.hpp"
#include "platform/dos/data_access.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/platform.hpp"
#include "settings/score_file.hpp"
#include "shell/context.hpp"
#include "ui/best_list.hpp"
#include "ui/campaign_texts.hpp"

namespace k2 {

namespace {

constexpr int kRanks = 3;
constexpr int kLastOpponent = kBuiltinOpponents - 1;
constexpr int kStagesPerPicture = 3;     // a new background at stages 1, 4, 7 and 10
constexpr int kPicturesPerRank = 4;
constexpr int kWhite = 15;
constexpr int kReverse = 0x200;
constexpr int kBannerFrames = 60;        // about a second
constexpr int kReadingFrames = 3600;     // about a minute
constexpr std::size_t kHeaderLineBytes = 239;
constexpr std::size_t kNameBytes = 10;
constexpr std::size_t kFullNameBytes = 39;
constexpr std::size_t kProfileLineBytes = 80;
constexpr int kBottomRow = 25;

// Message rows.
constexpr int kRowChoose = 17;           // "Select game rank", "Select stage"
constexpr int kRowStage = 12;            // "Stage n"
constexpr int kRowOpponent = 14;         // the opponent's full name, the rank menu
constexpr int kRowGameOver = 16;

// The rank menu: names in rank order, drawn from this column on row 14.
constexpr std::array<std::string_view, kRanks> kRankNames = {
    "Rank Easy",    // 0
    "Rank Normal",  // 1
    "Rank Hard",    // 2
};
constexpr std::string_view kRankMenuLine = "Rank Easy   Rank Normal   Rank Hard";
// The menu is 35 double-width characters, or 70 columns, so column 5 centres it on 80.
constexpr int kRankMenuColumn = 40 - static_cast<int>(kRankMenuLine.size());

// Rows of the beginners' hint and of each rank's closing lines.
constexpr std::array<int, 6> kHintRows = {9, 11, 13, 15, 17, 20};
constexpr std::array<int, 2> kEasyEndingRows = {11, 16};
constexpr std::array<int, 6> kNormalEndingRows = {8, 10, 12, 14, 16, 18};
constexpr std::array<int, 7> kHardEndingRows = {8, 10, 12, 14, 16, 18, 20};

// Key groups and bits of ESC and Q.
constexpr int kEscGroup = 0, kEscBit = 0;
constexpr int kQGroup = 2, kQBit = 0;

bool quit_held(Context& ctx) { return key_held(ctx.machine, kEscGroup, kEscBit) || key_held(ctx.machine, kQGroup, kQBit); }

// The stage counted from 0 within the rank: campaign_stage 14 in rank 1 gives 4, shown as "Stage
// 5". It reaches kStagesPerRank once the rank's last opponent is beaten.
int stage_in_rank(const Context& ctx) { return ctx.campaign_stage - kStagesPerRank * ctx.settings.rank; }

// The lines of a text separated by line feeds (a last empty line left out).
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    // An empty line inside the text is still visited, so in show_lines it uses up a row.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Shows the lines of a text centred, one on each of the rows given (lines beyond them left out).
template <std::size_t N>
void show_lines(Context& ctx, std::string_view text, const std::array<int, N>& rows) {
    std::size_t i = 0;
    for_each_line(text, [&](std::string_view line) {
        if (i < N) print_centred(ctx.machine, rows[i++], line);
    });
}

char quit_or_zero(Context& ctx) { return quit_held(ctx) ? kQuitKey : 0; }

// A fixed opponent's stage within the chosen rank: the rank follows the opponent chosen.
void follow_opponent_rank(Context& ctx) {
    ctx.settings.rank = static_cast<int16_t>(ctx.campaign_stage / kStagesPerRank);
}

}  // namespace

// Overrides the player's own settings with the campaign's fixed rules and seeds the random numbers
// with the same value each time. Result output is only ever switched off here, when campaign
// recording is not set; otherwise the player's choice stands.
void campaign_setup(Context& ctx) {
    Settings& s = ctx.settings;
    s.wait_time = 2;
    s.sudden_exec = 0;
    if (s.record_campaign_mode == 0) s.output_result = false;
    s.fast_mode = 0;
    s.deuce = 1;
    s.max_score = 10;
    s.max_round = 200;
    s.sort_option = 0;
    s.game_type = 1;   // normal
    s.controler = 1;   // normal
    seed_random(ctx.random, 0);
    PlayerInfo& human = ctx.players[0];
    human.player_name = "*Human*";
    human.composer_name = "*unknown*";
    human.file_name = "*Human*";
    human.is_human = true;
    human.weight_state = WeightState::weight_unknown;
    ctx.players[1].is_human = false;
    ctx.selection.sides[0].selected = 0;
    ctx.selection.sides[1].selected = 1;
}

// Starts on the normal rank and stops at either end without wrapping. A key that does not move the
// choice ends it and is returned; the caller tests it for kQuitKey and takes anything else as
// acceptance.
char choose_rank(Context& ctx) {
    ctx.settings.rank = 1;
    show_message(ctx, kRowChoose, "Select game rank", false);
    for (;;) {
        draw_rank_menu(ctx);
        const char key = read_command_key(ctx.machine);
        if (key == '2' || key == '6' || key == 'U') {
            ctx.settings.rank = static_cast<int16_t>(std::min(ctx.settings.rank + 1, kRanks - 1));
        } else if (key == '8' || key == '4' || key == 'D') {
            ctx.settings.rank = static_cast<int16_t>(std::max(ctx.settings.rank - 1, 0));
        } else {
            return key;
        }
    }
}

void draw_rank_menu(Context& ctx) {
    set_cursor_position(ctx.machine, kRankMenuColumn, kRowOpponent);
    for (int rank = 0; rank < kRanks; ++rank) {
        set_text_colour(ctx.machine, rank == ctx.settings.rank ? kReverse + kWhite : kWhite);
        print_game_text(ctx.machine, "%s", std::string(kRankNames[static_cast<std::size_t>(rank)]).c_str());
        // Back to plain white before the gap, so the reversed bar covers the chosen name alone.
        // Six single-width spaces equal the three double-width ones in kRankMenuLine.
        set_text_colour(ctx.machine, kWhite);
        console_printf(ctx.machine, "      ");
    }
}

char choose_stage(Context& ctx) {
    show_message(ctx, kRowChoose, "Select stage", false);
    for (;;) {
        // Loaded again on each pass because the banner shows the full name this call reads.
        load_campaign_header(ctx);
        stage_banner(ctx, false);
        const char key = read_command_key(ctx.machine);
        int stage = ctx.campaign_stage;
        if (key == '2' || key == '6' || key == 'U') {
            stage = std::min(stage + 1, kLastOpponent);
        } else if (key == '4' || key == '8' || key == 'D') {
            stage = std::max(stage - 1, 0);
        } else {
            return key;
        }
        ctx.campaign_stage = static_cast<uint8_t>(stage);
        // The rank must follow before the banner is redrawn: moving up from stage 9 to 10 turns
        // "Stage 10" of the easy rank into "Stage 1" of the normal one.
        follow_opponent_rank(ctx);
    }
}

void prepare_stage(Context& ctx) {
    // A picture serves three stages and is restored from store 0 in between. The second test
    // covers a start between two changes, such as a chosen Stage 5, with nothing stored yet.
    if (stage_in_rank(ctx) % kStagesPerPicture == 0 || !ctx.machine.store[0]) load_back_for_campaign(ctx);
    load_campaign_header(ctx);
    restore_vram(ctx.machine, 0);
    copy_page(ctx.machine, 0);
    // Set to dark before the graphics come on, so the picture stays unseen until campaign calls
    // fade.
    set_palette_level(ctx.machine, 0);
    graphics_display(ctx.machine, 1);
}

void load_back_for_campaign(Context& ctx) {
    set_pages(ctx.machine, 0, 0);
    free_store(ctx.machine, 0);
    const int picture = stage_in_rank(ctx) / kStagesPerPicture;
    if (picture < 0 || picture >= kPicturesPerRank || ctx.settings.rank < 0 || ctx.settings.rank >= kRanks)
        internal_fault("load_back_for_campaign");
    // Sections run rank by rank, four pictures each: Stage 7 of the hard rank has picture 6 / 3 =
    // 2 and lies 2 + 4 * 2 = 10 sections after ge0.
    const int section = static_cast<int>(Section::ge0) + picture + kPicturesPerRank * ctx.settings.rank;
    load_g_data(ctx.machine, ctx.files, kSectionOffsets[static_cast<std::size_t>(section)]);
    vram_copy(ctx.machine, 0);
    copy_page(ctx.machine, 0);
    ctx.machine.picture_drawn = true;
}

// Fills in side 1 from the opponent's block: the first three lines give player name, composer name
// and full name, each taken after its '='. It must run before the banner, which shows the full
// name.
void load_campaign_header(Context& ctx) {
    const int k = ctx.campaign_stage;
    PlayerInfo& opponent = ctx.players[1];
    {
        FileStream block = open_section(ctx.files, kCampaignOffsets[static_cast<std::size_t>(k)], "rt");
        std::array<std::string, 3> values;
        for (std::string& value : values) {
            char line[kHeaderLineBytes + 1] = {};
            // A line that cannot be read becomes empty, so it has no '=' and ends in the same
            // damaged-file error as a malformed one.
            if (!std::fgets(line, sizeof line, block.get())) line[0] = '\0';
            const char* equals = std::char_traits<char>::find(line, std::char_traits<char>::length(line), '=');
            if (equals == nullptr) fatal_error({"<KORVEL2.dat / ", "kdl> ", fatal_text(FatalText::damaged)});
            value = equals + 1;
        }
        opponent.player_name = copy_trimmed(values[0], kNameBytes);
        opponent.composer_name = copy_trimmed(values[1], kNameBytes);
        ctx.opponent_full_name = copy_trimmed(values[2], kFullNameBytes);
    }
    opponent.weight = measure_program(read_campaign_block(ctx.files, k));
    opponent.weight_state = WeightState::weight_known;
    opponent.is_human = false;
    opponent.file_name = builtin_name(k);
    ctx.selection.sides[1].drive = 0;   // the built-in opponents' list
    // List positions start at 1 for opponent 0, as campaign_setup also selects.
    ctx.selection.sides[1].selected = static_cast<int16_t>(k + 1);
}

// Without wait it only draws and returns 0, as choose_stage needs. With wait it returns kQuitKey,
// the code of a key still down when the wait ends, or 0.
char stage_banner(Context& ctx, bool wait) {
    char stage[24];
    std::snprintf(stage, sizeof stage, "Stage %d", stage_in_rank(ctx) + 1);
    show_message(ctx, kRowStage, std::string(40, ' '), false);  // "Stage 10" is longer than the others
    show_message(ctx, kRowStage, stage, false);
    // Forty double-width spaces wipe the row, since a shorter name would leave the ends of the
    // previous one.
    show_message(ctx, kRowOpponent, std::string(40, ' '), false);
    show_message(ctx, kRowOpponent, ctx.opponent_full_name, false);
    if (!wait) return 0;
    wait_frames_or_key(ctx.machine, kBannerFrames);
    if (quit_held(ctx)) return kQuitKey;
    if (!any_key_down(ctx.machine)) return 0;
    // The press of the key held may already be gone from the buffer (the wait empties it
    // first): then the key's command code, rather than a wait for a press that may never come.
    if (key_pressed(ctx.machine)) return static_cast<char>(std::toupper(read_key(ctx.machine).ch));
    return command_code_of_held(ctx.machine);
}

char show_profile(Context& ctx, int i) {
    std::string_view text = kOpponentProfiles[static_cast<std::size_t>(i)];
    while (text.size() > 1) {
        const std::size_t end = text.find('\n');
        // The min also handles a last line without a line feed, where end is npos and the limit
        // becomes 80.
        print_centred(ctx.machine, kBottomRow, text.substr(0, std::min(end, kProfileLineBytes)));
        set_cursor_position(ctx.machine, kTextColumns, kBottomRow);
        // Line feeds at the end of the bottom row scroll the screen, so each line moves up two
        // rows and the next is printed below it.
        console_printf(ctx.machine, "\n\n");
        // npos + 1 would wrap to 0, remove nothing and repeat the last line forever, so that case
        // removes the whole text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    wait_frames_or_key(ctx.machine, kReadingFrames);
    const char key = quit_or_zero(ctx);
    scroll_clear(ctx.machine);
    return key;
}

char beginners_hint(Context& ctx) {
    show_lines(ctx, kCampaignHint, kHintRows);
    wait_frames_or_key(ctx.machine, kReadingFrames);
    const char key = quit_or_zero(ctx);
    scroll_clear(ctx.machine);
    return key;
}

void rank_ending(Context& ctx, int rank) {
    clear_screen(ctx.machine);
    const std::string_view text = kCampaignEndings[static_cast<std::size_t>(std::clamp(rank, 0, kRanks - 1))];
    // The row arrays differ in length and so in type, which is why each rank has its own call.
    if (rank == 0) show_lines(ctx, text, kEasyEndingRows);
    else if (rank == 1) show_lines(ctx, text, kNormalEndingRows);
    else show_lines(ctx, text, kHardEndingRows);
    wait_frames_or_key(ctx.machine, kReadingFrames);
}

void campaign(Context& ctx) {
    campaign_setup(ctx);
    clear_screen(ctx.machine);
    text_display(ctx.machine, true);
    graphics_display(ctx.machine, 0);
    if (ctx.settings.rank == -1 && choose_rank(ctx) == kQuitKey) return;
    // Derived only after choose_rank has replaced a rank of -1.
    ctx.campaign_stage = static_cast<uint8_t>(kStagesPerRank * ctx.settings.rank);
    scroll_clear(ctx.machine);
    if (ctx.settings.rank == 0 && beginners_hint(ctx) == kQuitKey) return;
    if (ctx.settings.show_memory && choose_stage(ctx) == kQuitKey) return;
    // The bound uses the current rank, which choose_stage may have changed; in rank 1 the loop
    // runs while the stage is below 20.
    while (ctx.campaign_stage < kStagesPerRank * (ctx.settings.rank + 1)) {
        prepare_stage(ctx);
        if (stage_banner(ctx, true) == kQuitKey) return;
        // Sampled before the screen is cleared, so a key held through the banner skips the profile
        // as well.
        const bool skip_profile = any_key_down(ctx.machine);   // a key held as the banner ends
        scroll_clear(ctx.machine);
        if (!skip_profile && show_profile(ctx, ctx.campaign_stage) == kQuitKey) return;
        load_program(ctx, 1, read_campaign_block(ctx.files, ctx.campaign_stage));
        fade(ctx.machine, 0);
        play_match(ctx);
        free_programs(ctx);
        fade(ctx.machine, 1);
        const StageEnd end = stage_outcome(ctx, ctx.match.round_result);
        if (end == StageEnd::leave) return;
        if (end == StageEnd::campaign_over) break;
    }
    end_campaign(ctx);
}

// A suspended match leaves with nothing recorded. Any other result is recorded while
// campaign_stage still names the stage just played, and only a win for the right side moves on;
// reaching the round limit ends the campaign like a loss.
StageEnd stage_outcome(Context& ctx, int8_t outcome) {
    if (outcome == round_suspended) return StageEnd::leave;
    record_stage_result(ctx);
    if (outcome == round_left_scored || outcome == round_max_round) return StageEnd::campaign_over;
    if (outcome != round_right_scored) bad_value("winner", "campaign");
    ++ctx.campaign_stage;
    return StageEnd::next_stage;
}

void end_campaign(Context& ctx) {
    if (stage_in_rank(ctx) < kStagesPerRank)
        show_message(ctx, kRowGameOver, "Game is over.", true);
    else
        rank_ending(ctx, ctx.settings.rank);
    // Must follow the test above, or a loss at Stage 10 would pass for a completed rank. The stage
    // within the rank now counts from 1: 4 after a loss at Stage 4, and 11 after a full rank.
    ++ctx.campaign_stage;
    record_campaign_result(ctx);
}

}  // namespace k2
