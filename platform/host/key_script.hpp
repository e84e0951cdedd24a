// Scripted input (KORVEL2_KEYS): a text of one command a line, obeyed by every backend, timed
// in retraces. Blank lines and lines starting with # are skipped; commands and key names are
// case-insensitive.
//   wait N          let N retraces pass before the next command
//   press KEY...    press and hold keys          release KEY...  let them go
//   tap KEY...      press, hold for 2 retraces, release
//   type TEXT       type the text (rest of the line), one character each 2 retraces
//   snapshot FILE   write the composed screen as a PNG
//   dump FILE       write the text layer as UTF-8 text
//   quit            end the program (exit code 0)
// A script that has run out lets go of every key it left held but ESC.
// Key names are those of the PC-9801 (docs/keys.md): ESC, RETURN, SPACE, A, 1, F5, VF1, KP8,
// UP, ROLLUP, HOME, HELP, SHIFT, CAPS, KANA, GRPH, CTRL, ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace k2 {

struct Machine;

class KeyScript {
public:
    enum class Op { wait, press, release, snapshot, dump, quit };
    struct Step {
        Op op;
        int value = 0;       // retraces for wait, scan code for press and release
        std::string path;    // snapshot and dump
    };

    std::vector<Step> steps;
    size_t next = 0;               // the next step to run
    uint64_t resume_at = 0;        // the retrace a wait lets the script go on at
    bool keys_let_go = false;      // run out, and the keys it left held let go
};

// Parses a script; a bad line is a fatal error naming the source and the line.
std::shared_ptr<KeyScript> parse_key_script(std::string_view text, std::string_view source);
// Reads and parses the script file named (or standard input for "-").
std::shared_ptr<KeyScript> load_key_script(const std::string& name);

// Runs every step that is due now.
void run_key_script(Machine& m);
// Whether every step has run and its last wait is over.
bool key_script_done(const Machine& m);

}  // namespace k2
