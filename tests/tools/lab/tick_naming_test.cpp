// One tick count for the lab: tick T of a round is the tick whose runs see nc = T. The trace's
// row T, the debugger's stop at the end of the runs of tick T, a fork at tick T (the new
// program's first run) and watch's window title at slot 90 + T name the same tick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "match/match_file.hpp"
#include "match/resimulation.hpp"
#include "shell/context.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/lab/lab_play.hpp"
#include "tools/lab/lab_trace.hpp"

namespace {

using k2::MatchRecord;

std::string example(const std::string& name) { return std::string(KORVEL2_SOURCE_DIR) + "/examples/" + name + ".kdl"; }

std::vector<std::vector<int>> rows_of(const std::string& csv) {
    std::vector<std::vector<int>> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);   // the header
    while (std::getline(in, line)) {
        std::vector<int> v;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stoi(cell));
        rows.push_back(v);
    }
    return rows;
}

TEST(TickNaming, TraceRowDebuggerAndForkNameTheSameTickFor50RandomTicks) {
    const MatchRecord stored = k2::lab::play_recorded({"-m5", example("chaser"), example("keeper")}, 71);
    // Rows: round, tick, ..., right.nc, right.bx, left.nc, left.bx (right first).
    const std::vector<std::vector<int>> rows = rows_of(k2::lab::trace_csv(stored, 0, "nc,bx"));
    k2test::ScratchDir dir;
    std::ofstream(dir / "m.k2m") << k2::write_match_file(stored);
    std::string session;
    std::vector<std::pair<std::string, std::string>> expected;   // what "print left:nc" and "print left:bx" give
    // The program put in by the fork keeps in x0 the nc of its first run.
    k2::SideRecord marker;
    marker.program_name = "marker.kdl";
    const std::string text = ";player = Marker\n(x1==0)[{x0=nc x1=1}]\ndi=1\n@\n";
    marker.source.assign(text.begin(), text.end());

    std::mt19937 random(5);
    for (int i = 0; i < 50; ++i) {
        const auto& row = rows[std::uniform_int_distribution<size_t>(0, rows.size() - 1)(random)];
        const int round = row[0], tick = row[1];
        SCOPED_TRACE("round " + std::to_string(round) + " tick " + std::to_string(tick));
        EXPECT_EQ(row[row.size() - 4], tick);   // right.nc
        EXPECT_EQ(row[row.size() - 2], tick);   // left.nc
        // The debugger: to the point before tick T, then to the end of the left program's run.
        session += "until " + std::to_string(round) + ":" + std::to_string(tick) + "\nfinish\nprint left:nc\nprint left:bx\n";
        expected.emplace_back("nc = " + std::to_string(tick), "bx = " + std::to_string(row[row.size() - 1]));

        MatchRecord out;
        k2::Resimulation run(stored, k2::ResimOptions{false, &out, {}});
        ASSERT_TRUE(run.run_to(round, tick));
        EXPECT_EQ(run.tick(), tick);
        run.switch_program(1, marker, false);
        ASSERT_EQ(out.switches.back().tick, tick);
        run.step();
        EXPECT_EQ(run.context().programs.slot[1].user[0], tick);
    }
    std::ofstream(dir / "session.txt") << session << "quit\n";
    const std::string command = "cd " + dir.path() + " && " + KORVEL2_BUILD_DIR + "/korvel2_lab debug m.k2m --batch session.txt >out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "out.txt");
    std::vector<std::string> printed;   // the answers to the prints, in order
    for (std::string line; std::getline(in, line);)
        if (line.rfind("nc = ", 0) == 0 || line.rfind("bx = ", 0) == 0) printed.push_back(line.substr(0, line.find("   (")));
    ASSERT_EQ(printed.size(), 2 * expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(printed[2 * i], expected[i].first);
        EXPECT_EQ(printed[2 * i + 1], expected[i].second);
    }
}

// watch names the round and the tick shown in the window's title (a text dump's last line).
TEST(TickNaming, WatchNamesTheTickShownInTheWindowTitle) {
    k2test::ScratchDir dir;
    const MatchRecord m = k2::lab::play_recorded({"-m4", example("chaser"), example("keeper")}, 61);
    std::ofstream(dir / "m.k2m") << k2::write_match_file(m);
    std::ofstream(dir / "keys.txt") << "wait 30\ndump a.txt\ntap F6\nwait 10\ndump b.txt\ntap F4\nwait 10\ntap F4\nwait 10\n"
                                       "dump c.txt\ntap Q\n";
    const std::string command = "cd " + dir.path() + " && KORVEL2_VIDEO=none KORVEL2_KEYS=keys.txt " + KORVEL2_BUILD_DIR +
                                "/korvel2_lab watch m.k2m --round 2 --tick 40 >out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto last_line = [&](const char* name) {
        std::ifstream in(dir / name);
        std::string line, last;
        while (std::getline(in, line)) last = line;
        return last;
    };
    EXPECT_EQ(last_line("a.txt"), "title: round 2 tick 40");
    EXPECT_EQ(last_line("b.txt"), "title: round 2 tick 41");
    EXPECT_EQ(last_line("c.txt"), "title: round 2 tick 39");
}

}  // namespace
