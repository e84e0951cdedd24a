// The exploration of `check`: the program run in match states, in both seats, with a watcher
// that keeps every error a run reaches (once per place and message), the statements each run
// executed, and the runs that left a direction the physics refuses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kordal/program_slot.hpp"
#include "tools/check/program_check.hpp"

namespace k2::check {

// What the runs of the checked program met at one place of its loaded text.
struct Met {
    FindingKind kind = FindingKind::run_error;
    std::optional<KordalMessage> message;
    uint32_t position = 0;               // in the loaded text
    int seats = 0;                       // bit 0 right, bit 1 left
    std::string state;                   // the first state that met it
    std::string reproduce;               // its debug command line, when it was a match's
};

struct Exploration {
    std::vector<Met> met;                // in the order first met
    std::vector<bool> statements;        // per position of the loaded text: a run began a statement there
    int32_t runs = 0;
    int32_t heaviest_run = 0;            // statements of the longest run
};

// Runs the program of `source` (which loads) in the states of the options: every match against
// each opponent in both seats, then the edges of every system variable and random states.
Exploration explore(std::span<const uint8_t> source, const std::string& file_name, const CheckOptions& options);

}  // namespace k2::check
