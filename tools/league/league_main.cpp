// korvel2_league: plays leagues of kordal programs (round robin or a gauntlet), rates them on
// the Elo scale with 95% intervals, resumes from a journal, plays one shard of many, merges
// journals, and runs the campaign ladder's checks.
//
// Exit code: 0 done, 1 a ladder check does not pass, 2 a match failed, an entry or journal is
// bad, or the usage was wrong.
#include <string>
#include <vector>

#include "tools/league/league_cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return k2::league::league_command(args);
}
