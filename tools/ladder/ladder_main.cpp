// korvel2_ladder: plays every pair of the campaign opponents in both seats over a fixed number of
// seeded headless matches, in parallel worker processes, and prints the win rates, an Elo
// rating per opponent, the inversions of the intended order and the ladder's checks.
//
//   korvel2_ladder [--matches N] [--jobs J] [--seed S] [--opponents DIR] [--only a,b,...]
//                  [--no-mirror] [--matrix] [--markdown]
//
// Exit code: 0 every check holds, 1 a check fails, 2 a match failed or the usage was wrong.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kordal/loader.hpp"
#include "tools/ladder/ladder_match.hpp"
#include "tools/ladder/ladder_pool.hpp"
#include "tools/ladder/ladder_report.hpp"
#include "tools/ladder/ladder_stats.hpp"

#ifndef KORVEL2_LADDER_OPPONENTS
#define KORVEL2_LADDER_OPPONENTS "assets/opponents"
#endif

namespace {

using namespace k2::ladder;

struct Options {
    int matches = 50;     // per pair and seat: enough that the rates hold to a few percent
    int jobs = 0;         // 0: one per processor
    uint32_t seed = 1;
    std::string dir = KORVEL2_LADDER_OPPONENTS;
    std::vector<std::string> only;
    bool mirror = true;
    bool matrix = false;
    bool markdown = false;
};

const char* const kUsage =
    "usage: korvel2_ladder [--matches N] [--jobs J] [--seed S] [--opponents DIR] [--only a,b,...]\n"
    "                      [--no-mirror] [--matrix] [--markdown]\n"
    "  --matches N     matches per pair of opponents and seat (default 50)\n"
    "  --jobs J        worker processes (default: one per processor)\n"
    "  --seed S        base of the match seeds (default 1)\n"
    "  --opponents DIR where easy_1.kdl .. hard_a.kdl are (default " KORVEL2_LADDER_OPPONENTS ")\n"
    "  --only a,b,...  play only these opponents, in the order of the campaign\n"
    "  --no-mirror     leave out the \"@\" program that only mirrors its opponent\n"
    "  --matrix        also print every pair's win rate\n"
    "  --markdown      print the table in Markdown\n";

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "korvel2_ladder: " << a << " needs " << what << "\n";
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](const char* text, long low, long high, long& out) {
            char* end = nullptr;
            out = std::strtol(text, &end, 10);
            if (end == text || *end != '\0' || out < low || out > high) {
                std::cerr << "korvel2_ladder: " << a << " wants a number from " << low << " to " << high << "\n";
                return false;
            }
            return true;
        };
        long n = 0;
        if (a == "--matches") {
            const char* v = value("a number");
            if (!v || !number(v, 1, 1000, n)) return false;
            o.matches = static_cast<int>(n);
        } else if (a == "--jobs") {
            const char* v = value("a number");
            if (!v || !number(v, 1, 256, n)) return false;
            o.jobs = static_cast<int>(n);
        } else if (a == "--seed") {
            const char* v = value("a number");
            if (!v || !number(v, 0, 2147483647L, n)) return false;
            o.seed = static_cast<uint32_t>(n);
        } else if (a == "--opponents") {
            const char* v = value("a directory");
            if (!v) return false;
            o.dir = v;
        } else if (a == "--only") {
            const char* v = value("a list of names");
            if (!v) return false;
            std::stringstream list(v);
            for (std::string name; std::getline(list, name, ',');)
                if (!name.empty()) o.only.push_back(name);
        } else if (a == "--no-mirror") {
            o.mirror = false;
        } else if (a == "--matrix") {
            o.matrix = true;
        } else if (a == "--markdown") {
            o.markdown = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            std::cerr << "korvel2_ladder: unknown argument " << a << "\n" << kUsage;
            return false;
        }
    }
    return true;
}

// The player name a program file's first line gives.
std::string player_name(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return k2::read_header_field(line, "player");
}

// The "@" program, written to a private temporary file; removed at the end.
std::string write_mirror() {
    char name[] = "/tmp/korvel2_ladder_mirror_XXXXXX.kdl";
    const int fd = ::mkstemps(name, 4);
    if (fd < 0) return {};
    const char text[] = ";player = Mirror\n;composer = ladder\n@\n";
    const bool ok = ::write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
    ::close(fd);
    if (!ok) {
        ::unlink(name);
        return {};
    }
    return name;
}

// A match seed from the base seed, both seats' names and the match number: the same for the
// same pairing whatever else is played and however many workers play it.
uint32_t match_seed(uint32_t base, const std::string& right, const std::string& left, int k) {
    uint32_t h = 2166136261u ^ base;
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 16777619u;
        h = (h ^ 0xFFu) * 16777619u;
    };
    mix(right);
    mix(left);
    mix(std::to_string(k));
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) return 2;
    ::setenv("KORVEL2_VIDEO", "none", 1);

    std::vector<Entrant> entrants;
    for (const std::string& name : campaign_names()) {
        bool wanted = opt.only.empty();
        for (const std::string& o : opt.only) wanted = wanted || o == name;
        if (!wanted) continue;
        const std::string path = opt.dir + "/" + name + ".kdl";
        if (!std::ifstream(path)) {
            std::cerr << "korvel2_ladder: cannot read " << path << "\n";
            return 2;
        }
        entrants.push_back({name, player_name(path), path});
    }
    if (entrants.size() < 2) {
        std::cerr << "korvel2_ladder: fewer than two opponents to play\n";
        return 2;
    }
    std::vector<int> order;
    for (size_t i = 0; i < entrants.size(); ++i) order.push_back(static_cast<int>(i));
    int mirror = -1;
    std::string mirror_path;
    if (opt.mirror) {
        mirror_path = write_mirror();
        if (mirror_path.empty()) {
            std::cerr << "korvel2_ladder: cannot write the \"@\" program\n";
            return 2;
        }
        mirror = static_cast<int>(entrants.size());
        entrants.push_back({"@", "Mirror", mirror_path});
    }

    std::vector<Job> jobs;
    const int n = static_cast<int>(entrants.size());
    for (int k = 0; k < opt.matches; ++k)
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                if (a != b) jobs.push_back({a, b, match_seed(opt.seed, entrants[static_cast<size_t>(a)].name, entrants[static_cast<size_t>(b)].name, k)});

    const int workers = opt.jobs > 0 ? opt.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const auto start = std::chrono::steady_clock::now();
    // Progress on a terminal only, so that a redirected run keeps its error stream clean.
    const bool show_progress = ::isatty(2) != 0;
    size_t next_report = 0;
    const std::vector<JobResult> results = run_jobs(
        jobs, workers,
        [&](const Job& j) { return play_ladder_match(entrants[static_cast<size_t>(j.right)].path, entrants[static_cast<size_t>(j.left)].path, j.seed); },
        [&](size_t done, size_t total) {
            if (show_progress && (done >= next_report || done == total)) {
                std::cerr << "\r" << done << " / " << total << " matches" << std::flush;
                next_report = done + total / 50 + 1;
            }
        });
    if (show_progress) std::cerr << "\n";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!mirror_path.empty()) ::unlink(mirror_path.c_str());

    Tally tally(n);
    std::vector<std::string> failures;
    for (const JobResult& r : results) {
        const Job& j = jobs[static_cast<size_t>(r.job)];
        switch (r.result.outcome) {
            case Outcome::right_won: tally.add_win(j.right, j.left); break;
            case Outcome::left_won: tally.add_win(j.left, j.right); break;
            case Outcome::round_limit: tally.add_draw(j.right, j.left); break;
            case Outcome::failed:
                failures.push_back(entrants[static_cast<size_t>(j.right)].name + " (right) against " + entrants[static_cast<size_t>(j.left)].name +
                                   " (left), seed " + std::to_string(j.seed) + ": exit code " + std::to_string(r.result.exit_code));
                break;
        }
    }

    Report report{entrants, order, mirror, tally, elo_ratings(tally), {}, opt.matches, results.size(), workers, seconds};
    std::vector<std::string> names;
    for (const Entrant& e : entrants) names.push_back(e.name);
    report.checks = ladder_checks(tally, report.ratings, order, names, mirror);
    std::cout << (opt.markdown ? markdown_report(report) : text_report(report));
    if (opt.matrix) std::cout << "\n" << matrix_report(report);
    for (const std::string& f : failures) std::cout << "failed: " << f << "\n";
    if (!failures.empty()) return 2;
    for (const Check& c : report.checks)
        if (!c.passed) return 1;
    return 0;
}
