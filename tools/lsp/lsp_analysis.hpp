// What the server knows of one version of a document: the bytes the game reads, the weight of
// each line, what the loader says of it, the loaded text and its outline.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kordal/program_slot.hpp"
#include "kordal/source_map.hpp"
#include "tools/lsp/kordal_outline.hpp"
#include "tools/lsp/lsp_text.hpp"

namespace k2 {
struct Context;
}

namespace k2::lsp {

struct LoadFault {
    KordalMessage message;
    uint32_t source_offset;   // in the game's bytes
};

struct Analysis {
    GameBytes game;
    std::vector<int32_t> line_weights;   // [line] what the line's significant bytes weigh
    int32_t weight = 0;                  // the program's weight: the measure, with no limit
    bool too_heavy = false;              // the game's measure is -1: the program cannot load
    std::optional<LoadFault> fault;      // what the loader stopped at
    std::vector<uint8_t> text;           // the loaded text (linked when there is no fault)
    std::vector<SourcePoint> points;     // per loaded byte, where it came from
    Outline outline;

    // The source offset (game bytes) of a loaded position; the end of the source past the text.
    uint32_t source_offset(uint32_t loaded) const;
    // The loaded position whose byte came from a source offset at or after `offset`.
    uint32_t loaded_position(uint32_t offset) const;
    // What the loaded bytes [from, to) weigh in the game's measure.
    int32_t weight_of(uint32_t from, uint32_t to) const;
};

// Loads the text as the game loads a program file, with ctx's program slots as the loader's
// record (player 0): a load that fails is recorded, never reported.
Analysis analyse(Context& ctx, std::string_view utf8, GameEncoding encoding);

}  // namespace k2::lsp
