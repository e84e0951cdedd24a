// korvel2_ladder: the campaign opponents against each other, every pair in both seats, with the
// ladder's checks; the same as "korvel2_league ladder" with the same options.
#include <string>
#include <vector>

#include "tools/league/league_cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args = {"ladder"};
    args.insert(args.end(), argv + 1, argv + argc);
    return k2::league::league_command(args);
}
