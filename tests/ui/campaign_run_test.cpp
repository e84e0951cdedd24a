// The campaign as a user meets it: the program run headless in a directory of its own (so that
// KORVEL2.scr lands there), driven by a key script that dumps the text screen as it goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "opponent_profiles.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/host/match_host.hpp"
#include "settings/score_file.hpp"
#include "tests/support/run_game.hpp"
#include "tests/ui/campaign_fixture.hpp"
#include "ui/campaign_texts.hpp"

namespace {

namespace fs = std::filesystem;

// The program, its font and its data file in the directory.
void install_program(const k2test::ProgramDir& dir) {
    const std::string build = KORVEL2_BUILD_DIR;
    std::error_code linked;
    fs::create_hard_link(KORVEL2_BINARY, dir / "korvel2", linked);
    if (linked) fs::copy_file(KORVEL2_BINARY, dir / "korvel2");
    fs::create_symlink(build + "/KORVEL2.fnt", dir / "KORVEL2.fnt");
}

// The copy in the directory, run there under the key script; a hang is killed after two minutes.
k2test::RunResult run_program(const k2test::ProgramDir& dir, const std::string& script,
                              const std::vector<std::string>& arguments) {
    return k2test::run_game({.arguments = arguments, .directory = dir.path(), .keys = script, .timeout_seconds = 120,
                             .program = dir / "korvel2"});
}

std::vector<std::string> dump_rows(const k2test::ProgramDir& dir, const std::string& name) {
    std::vector<std::string> rows;
    std::ifstream in(dir / name);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    rows.resize(25);
    return rows;
}

std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

std::string centred_wide(const std::string& text) { return std::string(40 - text.size(), ' ') + k2test::wide(text); }

// The full name in an opponent's third header line.
std::string full_name(const std::string& opponent) {
    std::ifstream in(std::string(KORVEL2_SOURCE_DIR) + "/assets/opponents/" + opponent + ".kdl");
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(in, line);
    return k2::copy_trimmed(line.substr(line.find('=') + 1), 39);
}

// The first of the numbered dumps d0 .. d<count - 1> whose row (1-based) shows the text, or -1.
int first_dump_with(const k2test::ProgramDir& dir, int count, int row, const std::string& text) {
    for (int i = 0; i < count; ++i)
        if (dump_rows(dir, "d" + std::to_string(i) + ".txt")[static_cast<size_t>(row - 1)] == text) return i;
    return -1;
}

// A key script that runs out while it holds ESC in a running round: the ESC counts as held for
// good, so the round's wait for its release ends and every screen after it leaves by its own way
// out (a hang would be killed at its timeout).
TEST(CampaignRun, AScriptThatRunsOutHoldingEscLeavesEveryScreen) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> arguments;
    };
    // Rank Easy from the menu, past the advice, the opponent's page and the first round's start.
    const std::string menu_to_match =
        "wait 150\ntap RETURN\nwait 100\ntap UP\nwait 5\ntap RETURN\nwait 50\ntap RIGHT\nwait 50\ntap RIGHT\nwait 100\ntap RIGHT\n";
    const Case cases[] = {
        {"a confrontation", "wait 300\ndump a.txt\npress ESC\n", {"wait.kdl", "wait.kdl", "-s+"}},
        {"a confrontation, fast", "wait 300\npress ESC\n", {"wait.kdl", "wait.kdl", "-s+", "-f+"}},
        {"a table match", "wait 300\npress ESC\n", {"-@t.tbl", "-s+"}},
        {"a campaign match", menu_to_match + "wait 300\ndump a.txt\npress ESC\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        k2test::ProgramDir dir;
        install_program(dir);
        dir.write("wait.kdl", ";player = waiter\r\n;composer = bars\r\nbk=0\r\n@\r\n");
        dir.write("t.tbl", "wait.kdl wait.kdl\r\n");
        const k2test::RunResult result = run_program(dir, c.script, c.arguments);
        EXPECT_EQ(result.code, 0) << result.err;
        if (c.script.find("dump a.txt") != std::string::npos) {
            EXPECT_TRUE(dir.exists("a.txt"));
        }
    }
}

TEST(CampaignRun, AnEasyCampaignFromTheMenuEndsInTheBestPlayersList) {
    k2test::ProgramDir dir;
    install_program(dir);
    // Ten weak players, so that even a lost first stage makes the list.
    std::string scores = k2::score_header() + "\r\n\r\nList of The Best Players in Easy Rank.\r\n";
    for (int i = 0; i < 10; ++i) {
        k2::BestRecord weak;
        weak.stage = 1;
        weak.goal_difference = static_cast<int16_t>(-50 - i);
        weak.name = "Weak" + std::to_string(i);
        weak.date = "95/04/05";
        scores += k2::record_line(weak) + "\r\n";
    }
    dir.write("KORVEL2.scr", scores);

    // The menu's first item, Rank Easy; then a key tapped every 32 frames (the right cursor key:
    // it ends every wait and the replay, moves the human a little and types nothing); then the
    // name.
    const int cycles = 1500;
    std::string script = "wait 150\ntap RETURN\nwait 100\ndump rank.txt\ntap UP\nwait 5\ntap RETURN\n";
    for (int i = 0; i < cycles; ++i) script += "wait 30\ndump d" + std::to_string(i) + ".txt\ntap RIGHT\n";
    script += "type Tester\ntap RETURN\nwait 10\ndump final.txt\n";
    const k2test::RunResult run = run_program(dir, script, {"-po"});
    EXPECT_EQ(run.code, 0) << run.err;

    EXPECT_EQ(dump_rows(dir, "rank.txt")[16], centred_wide("Select game rank"));
    const std::string hint = first_line(k2::kCampaignHint);
    const int at_hint = first_dump_with(dir, cycles, 9, std::string(39 - hint.size() / 2, ' ') + hint);
    const int at_banner = first_dump_with(dir, cycles, 12, centred_wide("Stage 1"));
    const int at_end = first_dump_with(dir, cycles, 16, centred_wide("Game is over."));
    EXPECT_GE(at_hint, 0);
    EXPECT_GT(at_banner, at_hint);
    ASSERT_GT(at_end, at_banner) << "the match did not end within the script";
    EXPECT_EQ(dump_rows(dir, "d" + std::to_string(at_banner) + ".txt")[13], centred_wide(full_name("easy_1")));

    // The list, with the new player named, and the file saved with it in place of the weakest.
    const auto list = dump_rows(dir, "final.txt");
    EXPECT_EQ(list[0], "");  // back at the title by now
    const std::string saved = dir.read("KORVEL2.scr");
    const k2::LocalDateTime today = k2::local_date_time();
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", today.year % 100, today.month, today.day);
    const size_t at = saved.find("     Tester " + std::string(date) + "\r\n");
    ASSERT_NE(at, std::string::npos) << saved;
    const auto tester = k2::parse_record_line(saved.substr(saved.rfind('\n', at) + 1));
    ASSERT_TRUE(tester);
    EXPECT_GE(tester->stage, 1);
    EXPECT_EQ(saved.find("Weak9"), std::string::npos) << saved;
    EXPECT_EQ(saved.size(), scores.size());
}

TEST(CampaignRun, WithShowMemoryTheStageChooserReachesTheLastHardOpponent) {
    k2test::ProgramDir dir;
    install_program(dir);
    std::string script = "wait 300\ntap SPACE\nwait 80\ndump first.txt\n";  // after the title and its sweep
    for (int i = 0; i < 31; ++i) script += "wait 5\ntap DOWN\n";
    script += "wait 5\ndump chosen.txt\ntap RETURN\nwait 300\ndump match.txt\ntap ESC\n";
    const k2test::RunResult run = run_program(dir, script, {"-re", "-\xD2+", "-po"});
    EXPECT_EQ(run.code, 0) << run.err;

    const auto first = dump_rows(dir, "first.txt");
    EXPECT_EQ(first[16], centred_wide("Select stage"));
    EXPECT_EQ(first[11], centred_wide("Stage 1"));
    EXPECT_EQ(first[13], centred_wide(full_name("easy_1")));
    const auto chosen = dump_rows(dir, "chosen.txt");
    EXPECT_EQ(chosen[11], centred_wide("Stage 10"));
    EXPECT_EQ(chosen[13], centred_wide(full_name("hard_a")));
    // RETURN still held as the banner ends skips the profile: the match against it has begun.
    // ESC there suspends it, which leaves the campaign without a record.
    std::ifstream source(std::string(KORVEL2_SOURCE_DIR) + "/assets/opponents/hard_a.kdl");
    std::string header;
    std::getline(source, header);
    const std::string player = k2::copy_trimmed(header.substr(header.find('=') + 1), 10);
    const auto match = dump_rows(dir, "match.txt");
    EXPECT_EQ(match[1].substr(0, 2 * player.size() - 1), k2test::wide(player)) << dir.read("match.txt");
    EXPECT_NE(match[1].find("* H u m a n *"), std::string::npos);
    EXPECT_FALSE(dir.exists("KORVEL2.scr"));
}

}  // namespace
