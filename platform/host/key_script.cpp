/*
 * Turns a text of key commands into a flat list of simple steps and plays them against the
 * machine's retrace count. The parser builds the whole list before handing it over, so a bad line
 * stops a script before its first step. run_key_script is meant to be called repeatedly: it goes
 * on from `next` and pauses at a wait until the count reaches `resume_at`. m.script must be set by
 * then.
 */
#include "platform/host/key_script.hpp"

#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/host/ending.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/key_table.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/machine.hpp"

namespace k2 {

namespace {

constexpr int kTapHold = 2;  // retraces a tapped or typed key stays down

std::string lower(std::string_view word) {
    std::string out;
    // tolower takes unsigned char values or EOF, so a byte from 80h up, negative where char is
    // signed, needs the cast.
    for (char c : word) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

[[noreturn]] void bad_line(std::string_view source, int line, const std::string& what) {
    fatal_error({"KORVEL2_KEYS ", source, ", line ", std::to_string(line), ": ", what});
}

// A script that has run out holds no key but ESC: a key it left down is let go (as a tap, where
// no read has looked at it yet), so a wait for the keys to be released ends. ESC stays: held, it
// is the key the platform presses for good once a wait finds nothing more to come. The locks are
// no keys held but states, and stay as the script left them.
void let_go_of_script_keys(Machine& m) {
    m.script->keys_let_go = true;
    for (int scan = 0; scan < 0x80; ++scan) {
        const auto key = static_cast<uint8_t>(scan);
        if (key != kScanEsc && is_held(m, key)) release_key(m, key);
    }
}

}  // namespace

std::shared_ptr<KeyScript> parse_key_script(std::string_view text, std::string_view source) {
    auto script = std::make_shared<KeyScript>();
    auto& steps = script->steps;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Script files are read in binary, so CR LF arrives whole; a CR left on would fail the
        // number check of "wait 5".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#') continue;
        command = lower(command);
        std::string rest;
        // Blanks before the argument are dropped, those after it are kept. Without an argument
        // `rest` stays empty.
        std::getline(words >> std::ws, rest);
        if (command == "wait") {
            char* end = nullptr;
            long n = std::strtol(rest.c_str(), &end, 10);
            // The argument must be a number to its end: "5x" stops strtol at the x and is refused.
            // An overflowing number comes back as LONG_MAX or LONG_MIN, outside the range.
            if (rest.empty() || *end != '\0' || n < 0 || n > 100'000'000)
                bad_line(source, number, "wait needs a number of frames");
            steps.push_back({KeyScript::Op::wait, static_cast<int>(n), {}});
        } else if (command == "press" || command == "release" || command == "tap") {
            std::istringstream names(rest);
            std::vector<uint8_t> scans;
            for (std::string name; names >> name;) {
                auto scan = scan_of_key_name(name);
                if (!scan) bad_line(source, number, "unknown key " + name);
                scans.push_back(*scan);
            }
            if (scans.empty()) bad_line(source, number, command + " needs a key");
            // A tap goes through all three parts: "tap A B" becomes press A, press B, wait 2,
            // release A, release B, so its keys are down together.
            if (command != "release")
                for (uint8_t s : scans) steps.push_back({KeyScript::Op::press, s, {}});
            if (command == "tap") steps.push_back({KeyScript::Op::wait, kTapHold, {}});
            if (command != "press")
                for (uint8_t s : scans) steps.push_back({KeyScript::Op::release, s, {}});
        } else if (command == "type") {
            // Looked up byte by byte. A shifted character becomes press SHIFT, press key, wait 2,
            // release key, release SHIFT; with no wait after it, the next character goes down in
            // the pass that released this one.
            for (char c : rest) {
                auto key = key_for_character(static_cast<uint8_t>(c));
                if (!key) bad_line(source, number, std::string("no key types ") + c);
                if (key->second) steps.push_back({KeyScript::Op::press, kScanShift, {}});
                steps.push_back({KeyScript::Op::press, key->first, {}});
                steps.push_back({KeyScript::Op::wait, kTapHold, {}});
                steps.push_back({KeyScript::Op::release, key->first, {}});
                if (key->second) steps.push_back({KeyScript::Op::release, kScanShift, {}});
            }
        } else if (command == "snapshot" || command == "dump") {
            if (rest.empty()) bad_line(source, number, command + " needs a file name");
            steps.push_back({command == "dump" ? KeyScript::Op::dump : KeyScript::Op::snapshot, 0, rest});
        } else if (command == "quit") {
            steps.push_back({KeyScript::Op::quit, 0, {}});
        } else {
            bad_line(source, number, "unknown command " + command);
        }
    }
    return script;
}

std::shared_ptr<KeyScript> load_key_script(const std::string& name) {
    std::string text;
    if (name == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(name, std::ios::binary);
        if (!in) fatal_error({"KORVEL2_KEYS: cannot open ", name});
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return parse_key_script(text, name);
}

void run_key_script(Machine& m) {
    KeyScript& script = *m.script;
    const uint64_t now = m.retraces.load();
    // `now` stays fixed for the pass, and steps run back to back until a wait moves resume_at
    // beyond it. A wait of 2 met at retrace 10 sets resume_at to 12, so the steps after it run
    // from retrace 12 on.
    while (script.next < script.steps.size() && now >= script.resume_at) {
        const KeyScript::Step& step = script.steps[script.next++];
        switch (step.op) {
            // From the retrace this step runs at: a snapshot before it may have taken frames.
            case KeyScript::Op::wait: script.resume_at = m.retraces.load() + static_cast<uint64_t>(step.value); break;
            case KeyScript::Op::press: press_key(m, static_cast<uint8_t>(step.value)); break;
            case KeyScript::Op::release: release_key(m, static_cast<uint8_t>(step.value)); break;
            case KeyScript::Op::snapshot: write_snapshot_png(m, step.path); break;
            case KeyScript::Op::dump: write_text_dump(m, step.path); break;
            case KeyScript::Op::quit: orderly_exit(0);
        }
    }
    if (!script.keys_let_go && key_script_done(m)) let_go_of_script_keys(m);
}

// Both tests are needed: a script whose last step is a wait of 60, run at retrace 100, has no
// steps left at once but is done at 160.
bool key_script_done(const Machine& m) {
    const KeyScript& script = *m.script;
    return script.next >= script.steps.size() && m.retraces.load() >= script.resume_at;
}

}  // namespace k2
