// The player selection screen run in-process over a scratch tree mapped as drive B: (the host's
// current directory and the current drive), driven by a key script whose dumps the tests read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/key_script.hpp"
#include "platform/host/snapshot.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"
#include "tests/ui/bot_fixture.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/selection.hpp"

namespace k2test {

// How the large font shows a text in a dump: every character followed by a blank.
inline std::string wide(const std::string& text) {
    std::string out;
    for (char c : text) out += std::string(1, c) + " ";
    out.pop_back();
    return out;
}

inline std::vector<std::string> dump_rows(const std::string& dump) {
    std::vector<std::string> rows;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    rows.resize(25);
    return rows;
}

// The 1-based text row of a dump, empty when it is not there.
inline std::string row_of(const std::string& dump, int row) { return dump_rows(dump)[static_cast<size_t>(row - 1)]; }

// The menu column (columns 2-25) and the list window (columns 30-73) of a dump row.
inline std::string menu_part(const std::string& dump, int row) { return row_of(dump, row).substr(0, 26); }
inline std::string list_part(const std::string& dump, int row) {
    const std::string line = row_of(dump, row);
    return line.size() > 29 ? line.substr(29, 44) : std::string();
}

struct SelectionFixture : testing::Test {
    ScratchDir tree;
    std::unique_ptr<k2::Context> ctx;

    // A fresh context whose browsing starts in `cwd` of drive B:, with the settings changed by
    // `adjust` before the sides make their first choice.
    template <typename Adjust>
    void make_context(const std::string& cwd, Adjust adjust) {
        ctx = context_on(tree, cwd);
        k2::select_drive(ctx->files, 1);  // browsing starts on B:
        k2::install_retrace_handler(ctx->machine);
        adjust(ctx->settings);
        k2::init_player_selection(*ctx);
    }
    void make_context(const std::string& cwd = "") {
        make_context(cwd, [](k2::Settings&) {});
    }

    // The dump file of a script's "dump NAME" line.
    std::string dump_path(const std::string& name) const { return tree / ("dump_" + name + ".txt"); }
    std::string dump(const std::string& name) const { return read_file(dump_path(name)); }

    // The key script of the keys; "dump @name" in it writes dump `name`.
    void set_script(std::string keys) {
        for (size_t at = keys.find("dump @"); at != std::string::npos; at = keys.find("dump @", at)) {
            const size_t end = keys.find('\n', at);
            const std::string name = keys.substr(at + 6, end - at - 6);
            keys.replace(at, end - at, "dump " + dump_path(name));
        }
        ctx->machine.script = k2::parse_key_script(keys, "test");
    }

    // Runs the screen on the keys (after the first round's key release). The screen ends when
    // the keys are spent (ESC held from then on).
    void run_screen(const std::string& keys) {
        set_script("wait 20\n" + keys);
        k2::selection_screen(*ctx);
    }
};

}  // namespace k2test
