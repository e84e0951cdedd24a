/*
 * Gives the subcommands their common steps: taking options out of the arguments, reading and
 * writing match files, finding and loading a side's program, and wording results. A subcommand
 * first takes its options by name and calls rest last, since rest refuses a double-dash option
 * still in the list. Bad input and tool file errors become a LabError with code 2. Sides are
 * indexed 0 for right and 1 for left, while the match summary puts the left side first.
 */
#include "tools/lab/lab_options.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kordal/messages.hpp"
#include "kordal/source_reader.hpp"
#include "match/match_file.hpp"
#include "platform/host/ending.hpp"
#include "match/match_tape.hpp"
#include "shell/context.hpp"
#include "tools/common/program_output.hpp"
#include "tools/common/tool_files.hpp"
#include "ui/match_table.hpp"
#include "datafile/builtin_names.hpp"
#include "ui/builtin_program.hpp"

namespace k2::lab {

// Takes the first match only, with the argument after it whatever that looks like: in --save
// --seed 5, the value of --save is --seed. A second --save stays in the list, and rest then
// reports it as unknown. The copy in v is made before erase shifts the list.
std::optional<std::string> Arguments::value(const std::string& name) {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] != name) continue;
        if (i + 1 >= args_.size()) throw LabError{2, name + " needs a value"};
        std::string v = args_[i + 1];
        args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i), args_.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return v;
    }
    return std::nullopt;
}

std::optional<int> Arguments::number(const std::string& name, int low, int high) {
    const std::optional<std::string> text = value(name);
    if (!text) return std::nullopt;
    int v = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), v);
    // from_chars stops at the first character that is no digit, so 12x leaves v at 12 with end
    // short of the text's end, and the comparison of end refuses it. An empty text or one too
    // large for an int sets error.
    if (error != std::errc() || end != text->data() + text->size() || v < low || v > high)
        throw LabError{2, name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high)};
    return v;
}

bool Arguments::flag(const std::string& name) {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] == name) {
            args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// Only a double dash followed by something is refused, so single-dash game options such as -m5
// pass through for record_match to check, and a lone - stays usable as a file name.
std::vector<std::string> Arguments::rest(const std::string& command) {
    for (const std::string& a : args_) {
        if (a.size() > 2 && a.substr(0, 2) == "--") throw LabError{2, command + ": unknown option " + a};
    }
    return args_;
}

uint32_t match_seed(const std::optional<std::string>& text, const std::string& command) {
    if (!text) return static_cast<uint32_t>(std::time(nullptr)) & 0xFFFF;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text->c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value round, hence the test of the first
    // character. errno was cleared above because a successful call leaves it as it was.
    if (text->empty() || *end != '\0' || errno != 0 || v > 0xFFFFFFFFull || (*text)[0] == '-')
        throw LabError{2, command + ": --seed takes a number from 0 to 4294967295"};
    return static_cast<uint32_t>(v);
}

std::string read_text_file(const std::string& path, std::size_t limit, std::string_view what) {
    try {
        return tools::read_input(path, limit, what);
    } catch (const tools::ToolError& e) {
        throw LabError{2, e.what()};
    }
}

void write_text_file(const std::string& path, const std::string& text) {
    try {
        tools::write_output(path, text);
    } catch (const tools::ToolError& e) {
        throw LabError{2, e.what()};
    }
}

// The record is taken by value, so rewriting its program paths for the new folder leaves the
// caller's record as it was.
void save_match(const std::string& path, MatchRecord record) {
    keep_program_paths(record, std::filesystem::path(path).parent_path().string());
    write_text_file(path, write_match_file(record));
}

MatchRecord load_match(const std::string& path) {
    return checked_match(read_text_file(path, kMatchFileLimit, "a match file"), tools::file_label(path, false));
}

MatchRecord checked_match(std::string_view text, const std::string& label) {
    MatchRecord m;
    try {
        m = read_match_file(text);
    } catch (const MatchFileError& e) {
        throw LabError{2, label + ": " + e.what()};
    }
    // Played on from its start, such a match would never end: only a break, which a stored
    // round holds, ends it.
    if (m.rounds.empty() && m.settings.game_type != 1)
        throw LabError{2, label + ": a never-ending match (game_type 0) that stores no round"};
    return m;
}

void route_program_lines(Context& ctx) { ctx.programs.output = tools::program_output_sink; }

std::string ending_words(const ProgramExit& ending, const Context* ctx, const std::string& when) {
    tools::end_program_output_lines();
    std::string words = "the match ended with exit code " + std::to_string(ending.code) + when;
    const std::string english = ctx != nullptr ? tools::english_kordal_error(*ctx) : std::string();
    return english.empty() ? words : words + " (" + english + ")";
}

std::string side_name(const MatchRecord& m, int side) {
    const PlayerInfo& p = m.sides[static_cast<size_t>(side)].info;
    return p.is_human ? std::string("*Human*") : p.player_name;
}

std::string match_summary(const MatchRecord& m) {
    std::string text = side_name(m, 1) + " ";
    // The score after the last round that ended (a round an error broke off has none).
    const size_t ended = m.rounds.size() - (m.error && !m.rounds.empty() ? 1 : 0);
    // With three rounds stored and an error in the third, ended is 2 and the score comes from
    // rounds[1].
    if (ended > 0) {
        const RoundRecord& last = m.rounds[ended - 1];
        text += std::to_string(last.score[1]) + " - " + std::to_string(last.score[0]);
    } else {
        text += "0 - 0";
    }
    text += " " + side_name(m, 0) + ", ";
    if (m.error) {
        text += std::string("the ") + (m.error->side == 1 ? "left" : "right") + " program's error in round " +
                std::to_string(m.error->round);
    } else switch (m.outcome) {
        case round_left_scored: text += "left won"; break;
        case round_right_scored: text += "right won"; break;
        case round_max_round: text += "round limit"; break;
        case round_suspended: text += "suspended"; break;
        default: text += "outcome " + std::to_string(m.outcome); break;
    }
    int counted = 0;
    // Suspended rounds and rounds still in play are left out of the number, though they are in the
    // list.
    for (const RoundRecord& r : m.rounds) counted += r.result != round_suspended && r.result != round_in_play ? 1 : 0;
    return text + ", " + std::to_string(counted) + (counted == 1 ? " round" : " rounds");
}

std::string error_text(const ProgramError& e) {
    std::string text = std::string("the ") + (e.side == 1 ? "left" : "right") + " program, round " + std::to_string(e.round) +
                       " tick " + std::to_string(e.tick);
    if (e.line > 0) text += ", line " + std::to_string(e.line);
    return text + ": " + message_text_both(e.message);
}

std::optional<std::string> find_program(const std::string& name, const std::string& match_file,
                                        const std::optional<std::string>& path_dir, bool kept) {
    namespace fs = std::filesystem;
    if (name.size() > 2 && name.substr(0, 2) == "@:") return name;
    if (name == "-") return name;   // the standard input
    std::error_code e;
    std::vector<fs::path> places;
    if (!kept || fs::path(name).is_absolute()) places.push_back(fs::path(name));
    if (fs::path(name).is_relative()) places.push_back(fs::path(match_file).parent_path() / name);
    if (path_dir) {
        places.push_back(fs::path(*path_dir) / name);
        // An absolute name replaces the folder in the join above, so only the bare file name can
        // find such a program in path_dir.
        places.push_back(fs::path(*path_dir) / fs::path(name).filename());
    }
    for (const fs::path& p : places)
        if (fs::is_regular_file(p, e)) return p.string();
    return std::nullopt;
}

SideRecord program_for_match(const std::string& name, const std::string& match_file, const std::optional<std::string>& path_dir) {
    const std::optional<std::string> found = find_program(name, match_file, path_dir);
    if (!found) throw LabError{2, name + ": no such program here, beside " + match_file + (path_dir ? " or in " + *path_dir : "")};
    return program_from_argument(*found);
}

SideRecord program_from_argument(const std::string& argument) {
    SideRecord side;
    if (argument.size() > 2 && argument.substr(0, 2) == "@:") {
        const int k = builtin_number(argument.substr(2));
        if (k < 0) throw LabError{2, argument + ": no such built-in opponent"};
        // The context is needed just to read the data file and goes when this branch returns.
        auto ctx = std::make_unique<Context>();
        ctx->files = host_files_from_process();
        const std::vector<uint8_t> block = read_builtin_block(*ctx, k);
        side.builtin = true;
        side.program_name = builtin_name(k);
        // The source ends before the first byte that ends_source accepts; with no such byte the
        // whole block is taken.
        const auto end = std::find_if(block.begin(), block.end(), ends_source);
        side.source.assign(block.begin(), end);
        return side;
    }
    const std::string text = read_text_file(argument, tools::kProgramFileLimit, "a program file");
    side.program_name = argument;
    side.source.assign(text.begin(), text.end());
    return side;
}

}  // namespace k2::lab
