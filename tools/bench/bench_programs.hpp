#pragma once
// Loading a benchmark's kordal source into a side, as the data file would hand it over.
#include <cstdint>
#include <span>
#include <string>

#include "datafile/scramble.hpp"
#include "kordal/loader.hpp"
#include "shell/context.hpp"

namespace k2::bench {

// Loads `source` (program text) as player `player`'s program in `ctx`.
inline void load_source(Context& ctx, int player, const std::string& source) {
    const std::string stored = scramble_text(source);
    load_program(ctx, player, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()));
}

}  // namespace k2::bench
