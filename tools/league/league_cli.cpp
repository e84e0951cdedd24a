/*
 * Turns the words of a command line into a league that is played or merged, then into a printed
 * report and an exit code. The words go through parse, which fills one Options by way of the
 * option table, and the subcommand table picks the function that receives it. The run and ladder
 * commands meet in play_and_report, merge gathers journals instead, and both paths end in finish,
 * which prints and decides the code. A result of 0 means success, 1 a failed ladder check or a
 * league that --complete found short, 2 a fault or failed matches. Faults travel as UsageError or
 * LeagueError up to league_command_unguarded, which turns them into messages.
 */
#include "tools/league/league_cli.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "tools/common/program_output.hpp"
#include "tools/common/tool_files.hpp"
#include "tools/common/tool_main.hpp"
#include "tools/league/league_entries.hpp"
#include "tools/league/league_gather.hpp"
#include "tools/league/league_journal.hpp"
#include "platform/host/install_layout.hpp"
#include "tools/league/league_plan.hpp"
#include "tools/league/league_plot.hpp"
#include "tools/league/league_report.hpp"
#include "tools/league/league_run.hpp"
#include "tools/league/league_table.hpp"

namespace k2::league {

// Declared ahead because league_command calls it before its definition.
int league_command_unguarded(const std::vector<std::string>& args);

namespace {

// The built-in opponents' sources: the folder "opponents" beside the program (in a build tree a
// link to assets/opponents), else the installed one (install_layout.hpp); "opponents" in the
// current directory when neither exists, so that the error names a path.
std::string default_opponents_dir() {
    // The directory found is joined without a separator, so it has to end in a slash already.
    const std::optional<std::string> dir = shipped_dir(executable_dir(), "opponents");
    return dir ? *dir + "opponents" : "opponents";
}

enum class Format { text, csv, json, markdown };

// The default values are the settings of a bare command line. parse accepts every option for every
// subcommand, so one that a subcommand does not read, such as --only under run, simply has no
// effect there.
struct Options {
    std::vector<std::string> words;        // entries, or journals for merge
    std::vector<std::string> challengers;  // --gauntlet
    int matches = 50;
    int jobs = 0;                          // 0: one per processor
    uint32_t seed = 1;
    MatchRules rules;
    std::string journal, plot;
    std::string opponents = default_opponents_dir();
    // Part 1 of 1: the whole job list.
    int shard_k = 1, shard_n = 1;
    Format format = Format::text;
    bool matrix = false;
    bool ladder = false;                   // print the ladder's table and checks
    std::vector<std::string> only;         // ladder: these opponents only
    bool mirror = true;                    // ladder: with the "@" program
    bool timing = false;                   // say how busy the workers were
    std::string program_output;            // the programs' output to this file ("": stderr)
    bool quiet = false;                    // the programs' output dropped
    bool complete = false;                 // merge: a league with matches missing is a failure
    bool leagues = false;                  // merge: journals of several leagues, rated together
};

// A fault in the command line: reported with the usage, exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a whole decimal number within low..high or throws. A rest such as the "x" of "12x" leaves
// end short of the terminator, and a value too large for long comes back as the limit of its type,
// which the range test then rejects. Callers narrow the result to int or uint32_t, so their bounds
// must fit those types.
long number(const std::string& option, const std::string& text, long low, long high) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // An empty text converts to 0 with end on the terminator, so it needs a test of its own:
    // --seed, whose range starts at 0, would otherwise accept it.
    if (text.empty() || *end != '\0' || n < low || n > high)
        throw UsageError(option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high));
    return n;
}

// One option: its name, whether it takes a value, what it means, and how it sets the options.
struct OptionRow {
    const char* name;
    const char* value;   // nullptr: a switch
    const char* help;
    // A switch is called with an empty string, which its row ignores.
    std::function<void(Options&, const std::string&)> set;
};

// The one table behind both parse and usage_text, built on the first call: a new option needs only
// a row here and its field in Options. Names start with two dashes, which keeps them apart from
// the game options such as -m5 that parse tests first.
const std::vector<OptionRow>& option_rows() {
    static const std::vector<OptionRow> rows = {
        {"--matches", "N", "matches per pair and seat (default 50)",
         [](Options& o, const std::string& v) { o.matches = static_cast<int>(number("--matches", v, 1, kMostMatches)); }},
        {"--jobs", "J", "worker processes (default one per processor)",
         [](Options& o, const std::string& v) { o.jobs = static_cast<int>(number("--jobs", v, 1, 256)); }},
        {"--seed", "S", "base of the match seeds (default 1)",
         [](Options& o, const std::string& v) { o.seed = static_cast<uint32_t>(number("--seed", v, 0, 4294967295L)); }},
        {"--gauntlet", "FILE", "a challenger: plays every other entry, which do not play each other (repeatable)",
         [](Options& o, const std::string& v) { o.challengers.push_back(v); }},
        {"--journal", "FILE", "append every finished match; a rerun skips what it holds",
         [](Options& o, const std::string& v) { o.journal = v; }},
        {"--shard", "K/N", "play only the K-th of N disjoint parts of the job list",
         [](Options& o, const std::string& v) {
             std::string error;
             if (!parse_shard(v, o.shard_k, o.shard_n, error)) throw UsageError(error);
         }},
        {"--opponents", "DIR", "where easy_1.kdl .. hard_a.kdl are (default: the opponents beside the program, or installed)",
         [](Options& o, const std::string& v) { o.opponents = v; }},
        {"--csv", nullptr, "print the table as CSV", [](Options& o, const std::string&) { o.format = Format::csv; }},
        {"--json", nullptr, "print the report as JSON", [](Options& o, const std::string&) { o.format = Format::json; }},
        {"--markdown", nullptr, "print the table in Markdown", [](Options& o, const std::string&) { o.format = Format::markdown; }},
        {"--matrix", nullptr, "also print every pair's wins, draws and losses", [](Options& o, const std::string&) { o.matrix = true; }},
        {"--plot", "FILE.png", "draw the ratings with their intervals", [](Options& o, const std::string& v) { o.plot = v; }},
        {"--ladder", nullptr, "print the built-in ladder's table and checks", [](Options& o, const std::string&) { o.ladder = true; }},
        {"--only", "a,b,...", "ladder: play only these opponents", [](Options& o, const std::string& v) {
             // Splits at the commas and drops empty pieces, so "a,,b" gives a and b. For
             // "easy_1,normal_a" the first comma is at 6, which yields characters 0 to 5; the
             // search goes on at 7, finds none, takes the rest up to 15 and ends with start at 16.
             // A second --only adds to the same list.
             size_t start = 0;
             while (start <= v.size()) {
                 size_t end = v.find(',', start);
                 if (end == std::string::npos) end = v.size();
                 if (end > start) o.only.push_back(v.substr(start, end - start));
                 start = end + 1;
             }
             if (o.only.empty()) throw UsageError("--only wants the opponents' names, such as easy_1,normal_a");
         }},
        {"--no-mirror", nullptr, "ladder: leave out the \"@\" program", [](Options& o, const std::string&) { o.mirror = false; }},
        {"--timing", nullptr, "say how busy the workers were (on stderr)", [](Options& o, const std::string&) { o.timing = true; }},
        {"--program-output", "FILE", "the programs' output (their ? statements) to FILE, not the standard error stream",
         [](Options& o, const std::string& v) { o.program_output = v; }},
        {"--quiet", nullptr, "drop the programs' output", [](Options& o, const std::string&) { o.quiet = true; }},
        {"--complete", nullptr, "merge: exit 1 when matches of the league are missing",
         [](Options& o, const std::string&) { o.complete = true; }},
        {"--leagues", nullptr, "merge: rate journals of several leagues (same rules) together",
         [](Options& o, const std::string&) { o.leagues = true; }},
    };
    return rows;
}

// Takes the words after the subcommand's name. Options and entries may be mixed in any order;
// whatever is not an option is kept in words in the order given. The rules are checked together
// only after the loop, since -n and -m may come either way round.
Options parse(std::span<const std::string> args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Game options carry their value in the same word, so they need at least three characters.
        // "--matches" passes by because its second character is a dash, and a bare "-m" falls
        // through to the table, where it is unknown.
        if (a.size() >= 3 && a[0] == '-' && (a[1] == 'm' || a[1] == 'l' || a[1] == 'd' || a[1] == 'n')) {
            std::string error;
            if (!apply_rule_option(a, o.rules, error)) throw UsageError(error);
            continue;
        }
        // A lone "-" is not an option and lands among the words.
        if (a.size() > 1 && a[0] == '-' && a != "-") {
            const OptionRow* row = nullptr;
            for (const OptionRow& r : option_rows())
                if (a == r.name) row = &r;
            if (!row) throw UsageError("unknown option " + a);
            // Tested before the value is fetched, since the next line steps to args[i + 1] without
            // looking.
            if (row->value && i + 1 >= args.size()) throw UsageError(a + " needs " + row->value);
            // The following word is taken as the value whatever it looks like, even when it starts
            // with a dash, and the increment keeps the loop from reading it again.
            row->set(o, row->value ? args[++i] : std::string());
            continue;
        }
        o.words.push_back(a);
    }
    // A never-ending match starts every round at 0-0: of more than one point it never ends.
    if (o.rules.game_type == 0 && o.rules.max_score > 1)
        throw UsageError("a never-ending match (-n-) of more than one point (-m1) never ends");
    return o;
}

// hardware_concurrency may return 0 when the number is unknown, hence the floor of one worker. A
// jobs value of 0 can only be the default, as --jobs starts at 1.
int worker_count(const Options& o) { return o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Prints the report of a set of records in the chosen form, draws the plot, lists the failed
// matches; the exit code.
int finish(const Options& o, const LeagueTable& table) {
    const Report report = make_report(table);
    // Without --ladder the view keeps its default state and checks stays null, by which the CSV
    // branch knows to print no checks; json_report gets the same pointer.
    LadderView view;
    if (o.ladder) view = ladder_view(report);
    const std::vector<Check>* checks = o.ladder ? &view.checks : nullptr;
    switch (o.format) {
        case Format::text:
            std::cout << (o.ladder ? ladder_text(report, view) : text_table(report));
            if (o.matrix) std::cout << "\n" << matrix_text(report);
            break;
        case Format::markdown:
            std::cout << (o.ladder ? ladder_markdown(report, view) : markdown_table(report));
            // The matrix is laid out as plain text, so a code fence keeps Markdown from running
            // its lines together.
            if (o.matrix) std::cout << "\n```\n" << matrix_text(report) << "```\n";
            break;
        case Format::csv:
            std::cout << csv_table(report);
            if (o.matrix) std::cout << "\n" << matrix_csv(report);
            if (checks) std::cout << "\n" << checks_csv(*checks);
            break;
        case Format::json: std::cout << json_report(report, o.matrix, checks); break;
    }
    if (!o.plot.empty()) write_rating_plot(report, o.plot);
    // JSON output has to stay a single document, so these lines are left out there; the exit code
    // still tells of failed matches.
    if (o.format != Format::json) std::cout << failure_lines(table);
    // Flushed before the test, because an error such as a full disk may only show once the buffer
    // is written.
    std::cout << std::flush;
    if (!std::cout) throw LeagueError("cannot write the report on the standard output");
    // Failed matches outrank failed checks: a run with both returns 2, not 1.
    if (!table.failures.empty()) return 2;
    for (const Check& c : view.checks)
        if (!c.passed()) return 1;
    return 0;
}

// The "@" program in a private temporary file, removed when the run ends.
class MirrorFile {
public:
    MirrorFile() {
        // mkstemps replaces the X characters in place, so this must be a writable array; the 4 is
        // the length of ".kdl", the suffix it leaves alone.
        char name[] = "/tmp/korvel2_league_mirror_XXXXXX.kdl";
        const int fd = ::mkstemps(name, 4);
        if (fd < 0) throw LeagueError("cannot write the \"@\" program");
        const std::string text = mirror_program();
        // A short write counts as a failure too, since half a program would be a different entry.
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        path_ = name;
        if (!ok) throw LeagueError("cannot write the \"@\" program");
    }
    ~MirrorFile() { ::unlink(path_.c_str()); }
    // Not copyable: two objects with one path would each unlink it, the first while the other
    // still needs the file.
    MirrorFile(const MirrorFile&) = delete;
    MirrorFile& operator=(const MirrorFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Plays the entries (and the challengers of a gauntlet) and prints the report.
int play_and_report(const Options& o, const std::vector<std::string>& words) {
    // Lives until this function returns, because an "@" entry only holds the path while the league
    // is played. It is made even when no word asks for the mirror.
    MirrorFile mirror;
    // Challengers go first, so that their flags are simply the first n entries below.
    std::vector<std::string> all = o.challengers;
    all.insert(all.end(), words.begin(), words.end());
    const std::vector<Entry> entries = resolve_entries(all, o.opponents, mirror.path());
    if (entries.size() < 2) throw LeagueError("a league needs at least two entries");
    std::vector<bool> challengers(entries.size(), false);
    if (!o.challengers.empty()) {
        // One word can stand for many entries (a folder, or @:all for 30), so the challengers are
        // resolved once more on their own just to count them. A folder of 3 programs against 5
        // other entries gives 8 flags, of which the first 3 are set.
        const size_t n = resolve_entries(o.challengers, o.opponents, mirror.path()).size();
        if (n == entries.size()) throw LeagueError("a gauntlet needs at least one entry besides its challengers");
        std::fill(challengers.begin(), challengers.begin() + static_cast<long>(n), true);
    }
    // A program that does not even load fails every match it would play: say so before any.
    for (const Entry& e : entries)
        if (const int code = load_check(e.path); code != 0)
            throw LeagueError(e.given + ": the program does not load (exit code " + std::to_string(code) + ")");

    // Filled by position, so the order here must follow the fields of RunSettings. The last value
    // says whether stderr is a terminal.
    const RunSettings s{o.rules, o.seed, o.matches, o.shard_k, o.shard_n, worker_count(o), o.journal, ::isatty(2) != 0};
    // The programs' output: each line behind its match and side, never in the report.
    if (o.quiet && !o.program_output.empty()) throw UsageError("--quiet and --program-output exclude each other");
    // Declared outside the condition so that the file outlives the run: the routing below only
    // holds its descriptor. Without a file, descriptor 2 is stderr.
    std::optional<tools::OutputFile> program_output;
    if (!o.program_output.empty()) program_output.emplace(o.program_output);
    tools::route_program_output(o.quiet ? tools::ProgramOutputMode::quiet : tools::ProgramOutputMode::prefixed,
                                program_output ? program_output->fd() : 2);
    const RunOutcome run = run_league(entries, challengers, s);
    // Committed only after the run has returned, with the error state of the output handed over;
    // an exception from run_league skips this.
    if (program_output) program_output->commit(tools::program_output_error());
    // Goes to stderr, so that stdout holds the report alone and can be piped as CSV or JSON.
    std::fprintf(stderr, "korvel2_league: %llu matches played in %.1f s on %d workers, %llu from the journal\n",
                 static_cast<unsigned long long>(run.played), run.seconds, s.workers, static_cast<unsigned long long>(run.from_journal));
    // Skipped when every match came from the journal, as no worker then had anything to time.
    if (o.timing && run.played > 0) std::fprintf(stderr, "korvel2_league: %s\n", timing_text(run.timing, run.played).c_str());
    return finish(o, run.table);
}

// Challengers are kept apart from words, so a gauntlet also needs at least one plain entry here.
int cmd_run(const Options& o) {
    if (o.words.empty()) throw UsageError("run needs entries");
    return play_and_report(o, o.words);
}

// Takes a copy of the options because it switches the ladder report on.
int cmd_ladder(Options o) {
    if (!o.words.empty()) throw UsageError("ladder takes no entries (see --only)");
    // Walks the campaign names rather than --only, so the entries come out weakest first whatever
    // order the user typed, and a name given twice is played once.
    std::vector<std::string> words;
    for (const std::string& n : campaign_names())
        if (o.only.empty() || std::find(o.only.begin(), o.only.end(), n) != o.only.end()) words.push_back("@:" + n);
    // builtin_of lowers the case, so comparing its answer with n also rejects "Easy_1", which the
    // exact search above would have passed over silently. Standing before the count, this reports
    // a typing error as such and not as too few opponents.
    for (const std::string& n : o.only)
        if (builtin_of("@:" + n) != n) throw LeagueError("unknown opponent in --only: " + n + " (easy_1 .. hard_a)");
    // Counted before "@" is added, so the mirror does not make up for a missing opponent.
    if (words.size() < 3) throw LeagueError("the ladder needs at least three opponents");
    if (o.mirror) words.push_back("@");
    o.ladder = true;
    return play_and_report(o, words);
}

// The journals of one league: read, checked and gathered (see league_gather.hpp).
struct MergedLeague {
    // Held by pointer, so a gather keeps its address when the vector of leagues grows.
    std::unique_ptr<LeagueGather> gather;
    std::vector<std::string> paths;
};

// Says on stderr what a league's journals leave out; true when they hold all of it.
bool report_missing(const LeagueGather::Missing& m, const std::vector<std::string>& paths, bool several) {
    if (m.count == 0) return true;
    std::string where;
    for (const std::string& s : m.shards) where += (where.empty() ? "" : ", ") + s;
    // With several leagues the count alone would not say whose matches are missing, so the message
    // names the league by its first journal. paths must therefore not be empty; cmd_merge adds a
    // path as soon as it creates a league.
    std::cerr << "korvel2_league: " << m.count << " of the league's " << m.of << " matches are missing"
              << (several ? " (the league of " + paths.front() + ")" : std::string()) << (where.empty() ? "" : ": " + where)
              << "; the first: " << m.first << "\n";
    return false;
}

// Groups the journals by league, feeds all their records into one table and reports on it. Each
// journal is opened twice: once for its header, to find its league, and once by that league's
// gather for the matches.
int cmd_merge(const Options& o) {
    if (o.words.empty()) throw UsageError("merge needs journals");
    std::vector<MergedLeague> leagues;
    TableBuilder table;
    for (const std::string& path : o.words) {
        std::optional<JournalHeader> header;
        // No callbacks are passed, as only the header is wanted here.
        header = read_journal(path, false, nullptr, nullptr);
        if (!header) throw LeagueError("the journal " + path + " holds no league: it is empty");
        MergedLeague* mine = nullptr;
        for (MergedLeague& l : leagues)
            if (l.gather->league().same_league(header->league)) mine = &l;
        if (!mine && !leagues.empty() && !o.leagues)
            leagues.front().gather->add_header(path, *header);   // throws, saying how the leagues differ
        if (!mine) {
            leagues.push_back({std::make_unique<LeagueGather>(*header), {}});
            // Taken after push_back, which may move the elements; the pointer is looked up afresh
            // for each journal.
            mine = &leagues.back();
        }
        mine->paths.push_back(path);
        // All leagues share this one table, which is what rates them together.
        mine->gather->read(path, false, [&](const MatchRecord& r) { table.add(r); });
    }
    bool complete = true;
    uint64_t of = 0;
    for (const MergedLeague& l : leagues) {
        // Runs once every journal has been read, since a repeat can lie in two different files.
        l.gather->check_repeats();
        table.add_league(l.gather->league());
        const LeagueGather::Missing m = l.gather->missing();
        // report_missing stands on the left of && so that it is called for each league, even after
        // an earlier one was found short.
        complete = report_missing(m, l.paths, leagues.size() > 1) && complete;
        of += m.of;
    }
    LeagueTable t = table.build();
    t.league_matches = of;
    const int code = finish(o, t);
    // The code from finish comes first, so failed matches still give 2. Only a result of 0 can
    // become 1, and only with --complete; the report is printed either way.
    return code != 0 ? code : o.complete && !complete ? 1 : 0;
}

// Declared ahead to break a circle: the table below holds cmd_help, which prints usage_text, which
// reads the table.
int cmd_help(const Options&);

// The subcommands.
struct Subcommand {
    const char* name;
    const char* usage;
    const char* help;
    std::function<int(const Options&)> run;
};

// Serves both the dispatch in league_command_unguarded and the usage text, so a row added here
// appears in both.
const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> rows = {
        {"run", "run [options] ENTRY...", "a round robin of the entries, or a gauntlet with --gauntlet", cmd_run},
        {"ladder", "ladder [options]", "the 30 built-in opponents and \"@\", with the ladder's checks", cmd_ladder},
        {"merge", "merge [options] JOURNAL...", "rate the union of journals (of shards, of resumed runs)", cmd_merge},
        {"help", "help", "this text", cmd_help},
    };
    return rows;
}

std::string usage_text() {
    std::string s = "usage: korvel2_league SUBCOMMAND [options] ...\n";
    for (const Subcommand& c : subcommands()) {
        char line[160];
        // snprintf cuts a row at 159 characters and would lose its line break, so usage and help
        // texts have to stay short.
        std::snprintf(line, sizeof line, "  %-28s %s\n", c.usage, c.help);
        s += line;
    }
    s += "entries: program files, folders (every .kdl inside), @:easy_1 .. @:hard_a, @:all, @ (the mirror)\n"
         "game options: -mN (max score), -lN (max rounds), -d+/-d- (deuce), -n+/-n- (normal game)\n" +
         std::string(tools::kDashHelp) + "\noptions:\n";
    for (const OptionRow& r : option_rows()) {
        char line[200];
        // Name and value share one column of 20. A longer pair such as "--program-output FILE",
        // with 21 characters, is not cut but pushes its help text to the right.
        std::snprintf(line, sizeof line, "  %-20s %s\n", (std::string(r.name) + (r.value ? std::string(" ") + r.value : "")).c_str(), r.help);
        s += line;
    }
    return s;
}

int cmd_help(const Options&) {
    std::cout << usage_text();
    return 0;
}

}  // namespace

// The inner function catches UsageError and LeagueError only; any other exception passes through
// to guarded_command.
int league_command(const std::vector<std::string>& args) {
    return tools::guarded_command("korvel2_league", [&] { return league_command_unguarded(args); });
}

// Sets KORVEL2_VIDEO before anything else and overwrites a value from the user's environment.
int league_command_unguarded(const std::vector<std::string>& args) {
    ::setenv("KORVEL2_VIDEO", "none", 1);
    // Usage that was asked for goes to stdout with code 0; an empty command line is a mistake and
    // gets the same text on stderr with code 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? std::cerr : std::cout) << usage_text();
        return args.empty() ? 2 : 0;
    }
    const Subcommand* command = nullptr;
    for (const Subcommand& c : subcommands())
        if (args[0] == c.name) command = &c;
    try {
        // Thrown inside the try block, so an unknown subcommand is reported by the same handler as
        // a bad option.
        if (!command) throw UsageError("unknown subcommand " + args[0]);
        return command->run(parse(std::span(args).subspan(1)));
    } catch (const UsageError& e) {
        // Only a fault in the command line brings the usage with it; a LeagueError concerns files
        // or entries, where the long text would bury the message.
        std::cerr << "korvel2_league: " << e.what() << "\n" << usage_text();
    } catch (const LeagueError& e) {
        std::cerr << "korvel2_league: " << e.what() << "\n";
    }
    return 2;
}

}  // namespace k2::league
